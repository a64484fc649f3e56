/*
 * Builds the application's fixed settings and answers the checks that depend on them.
 * build_app_context fills in names, window, icons, the two content policies and the list of
 * permitted shell operations; content_security_policy turns a policy into header text, and
 * shell_operation_allowed looks an operation up in the list. The two URL checks keep no state and
 * work on the text alone, without decoding or normalising it.
 */
#include "shell/app_context.h"

#include <algorithm>
#include <cctype>

#include "lib/app_paths.h"
#include "shell/window_icon.inc"

namespace {

// Resource kinds not named here fall back to default-src. base-uri and form-action have no such
// fallback, so leaving them out would allow everything for them.
std::vector<CspDirective> release_policy() {
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:"}},
      {"img-src", {"'self'", "data:", "blob:"}},
      {"connect-src", {"'self'"}},
      {"frame-src", {"'none'"}},
      {"object-src", {"'none'"}},
      // The page has no use for a base element or form submission; both stay
      // closed so that injected markup cannot redirect relative loads or posts.
      {"base-uri", {"'none'"}},
      {"form-action", {"'none'"}},
  };
}

std::vector<CspDirective> development_policy(const std::string& server) {
  // Everything before the first colon is replaced, so an http origin becomes the ws origin with
  // the same host and port. The server text must contain a colon, or substr throws.
  std::string websocket = "ws" + server.substr(server.find(':'));
  auto policy = release_policy();
  for (auto& directive : policy) {
    // The source list is replaced, not extended: a source added to script-src or connect-src in
    // release_policy has to be added here too. The other directives carry over unchanged.
    if (directive.name == "script-src") directive.sources = {"'self'", "'unsafe-inline'", server};
    if (directive.name == "connect-src") directive.sources = {"'self'", server, websocket};
  }
  return policy;
}

// Names are compared exactly, and whatever is missing here is refused. Keep each group in a single
// entry, because the lookup stops at the first entry with a matching group.
std::vector<PermissionGroup> permission_list() {
  return {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
        "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
        "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
      {"opener", {"open_url"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position",
        "destroy", "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "minimize", "monitor_from_point", "outer_position",
        "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "set_fullscreen",
        "set_title", "start_dragging", "theme", "title", "toggle_maximize"}},
      {"window-state", {"filename", "restore_state", "save_window_state"}},
  };
}

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace

AppContext build_app_context() {
  AppContext context;
  context.product_name = kAppName;
  context.version = kAppVersion;
  context.identifier = kAppIdentifier;
  context.main_window = {"main", kAppName, 1320, 880, 720, 480};
  context.window_icons = {{32, kWindowIcon32}, {64, kWindowIcon64}};
  context.release_policy = release_policy();
  context.development_server_origin = "http://127.0.0.1:3044";
  // Reads the origin assigned just above, so the two assignments must stay in this order.
  context.development_policy = development_policy(context.development_server_origin);
  context.permissions = permission_list();
  // Must match the label of the window that calls the shell; from a window with another label
  // every operation is refused.
  context.permission_window = "main";
  return context;
}

// Joins sources with spaces and directives with "; ", as in "default-src 'self'; script-src
// 'self'". No separator trails the last directive.
std::string content_security_policy(const std::vector<CspDirective>& directives) {
  std::string text;
  for (const auto& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) text += " " + source;
  }
  return text;
}

// Expects "plugin:group|command". From the permitted window, "plugin:opener|open_url" splits into
// "opener" and "open_url" and is allowed, while "plugin:opener|close" is refused because "close"
// is listed only under other groups.
bool shell_operation_allowed(const AppContext& context, std::string_view operation,
                             std::string_view window_label) {
  if (window_label != context.permission_window) return false;
  constexpr std::string_view prefix = "plugin:";
  if (!operation.starts_with(prefix)) return false;
  operation.remove_prefix(prefix.size());
  // Splits at the first bar; a further bar stays in the command, which then matches no listed
  // name.
  const auto bar = operation.find('|');
  if (bar == std::string_view::npos) return false;
  const std::string_view group = operation.substr(0, bar);
  const std::string_view command = operation.substr(bar + 1);
  for (const auto& entry : context.permissions) {
    if (entry.group != group) continue;
    return std::find(entry.commands.begin(), entry.commands.end(), command) != entry.commands.end();
  }
  return false;
}

bool is_openable_url(std::string_view url) {
  for (unsigned char c : url) {
    // Blanks and control characters are refused anywhere in the text. Reading bytes as unsigned
    // keeps those from 0x80 up from counting as negative and being refused here.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower_ascii(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") return rest.starts_with("//") && rest.size() > 2;
  if (scheme == "mailto") return !rest.empty();
  return false;
}

bool is_url_in_origin(std::string_view url, std::string_view origin) {
  if (url.size() < origin.size()) return false;
  if (lower_ascii(url.substr(0, origin.size())) != lower_ascii(origin)) return false;
  // The prefix must end at the end of the URL or at a slash. Otherwise an origin ending in port
  // 3044 would also match port 30445, where the next character is "5". For the same reason the
  // origin is given without a trailing slash.
  return url.size() == origin.size() || url[origin.size()] == '/';
}
