#pragma once
// The fixed description of the desktop application that the shell needs
// before it opens a window: identity, the main window, the content security
// policies, the page origin and the permission list of shell operations.
// Built once at start-up; immutable afterwards. GTK-free.

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// A square window icon as straight RGBA pixels, rows from the top.
struct WindowIcon {
  int size = 0;
  std::span<const unsigned char> rgba;
};

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

// One group of shell operations the page may call: "plugin:<group>|<name>".
struct PermissionGroup {
  std::string group;
  std::vector<std::string> commands;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  // The window's icon: first the default 32 × 32 one, then larger sizes.
  std::vector<WindowIcon> window_icons;
  // Applied to every page served from the embedded files.
  std::vector<CspDirective> release_policy;
  // Applied when a debug build loads the interface from the development server.
  std::vector<CspDirective> development_policy;
  std::string development_server_origin;
  // Granted to the window named by permission_window only.
  std::vector<PermissionGroup> permissions;
  std::string permission_window;
};

// The page origin: the custom scheme that serves the embedded files and the
// one host under it. The start page is kAppStartUrl.
inline constexpr const char* kAppScheme = "quorvane";
inline constexpr const char* kAppOrigin = "quorvane://app";
inline constexpr const char* kAppStartUrl = "quorvane://app/index.html";

AppContext build_app_context();

// The policy as a header value: directives joined by "; ", sources by " ".
std::string content_security_policy(const std::vector<CspDirective>& directives);

// True when the operation ("plugin:window|minimize") is on the permission list
// and the calling window is the one the list is granted to. The URL opener's
// address check is separate (is_openable_url).
bool shell_operation_allowed(const AppContext& context, std::string_view operation,
                             std::string_view window_label);

// True for the addresses the URL opener may hand to the system: "http://",
// "https://" and "mailto:" URLs (scheme in any letter case) without blanks or
// control characters. Everything else ("tel:", "file:", "javascript:") is
// refused.
bool is_openable_url(std::string_view url);

// True when the URL lies in the origin ("quorvane://app", "http://127.0.0.1:3044"):
// the origin, in any letter case, followed by "/" or by nothing.
bool is_url_in_origin(std::string_view url, std::string_view origin);
