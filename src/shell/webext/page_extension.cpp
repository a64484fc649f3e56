// The web-process extension: the fast path of raw-byte replies into the page.
//
// The UI process sends each raw reply as a user message "quorvane.bytes"
// (token, length, slot) whose fd list holds a read-only descriptor of a
// shared memory file of its pool. The extension keeps the descriptor until
// the page claims it with
//
//   __quorvaneNative.take(token, into?)
//
// which copies the bytes straight from the memory file into `into` (a
// Uint8Array the page reuses) and returns the number of bytes, or into a new
// Uint8Array when `into` is absent or too small, or returns null when the
// bytes have not arrived yet. On arrival of a token the extension calls the
// page's __quorvaneBytesArrived(token), when defined. The object exists only
// in main-frame documents of the application's origin. Once a reply's bytes
// have been copied (or dropped: unclaimed by a document that went away, or
// beyond the limit of unclaimed replies) the slot goes back to the UI process
// with "quorvane.release" (slot).

#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

namespace {

constexpr const char* kBytesMessageName = "quorvane.bytes";
constexpr const char* kReleaseMessageName = "quorvane.release";
// Bytes not claimed by the page are dropped beyond this many replies.
constexpr size_t kMaxUnclaimed = 64;

struct Unclaimed {
  guint64 token;
  guint64 length;
  guint64 slot;
  int fd;
};

// Gives a slot back to the UI process's pool.
void release_slot(WebKitWebPage* page, const Unclaimed& entry) {
  if (entry.fd >= 0) close(entry.fd);
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kReleaseMessageName, g_variant_new("(t)", entry.slot)), nullptr, nullptr,
      nullptr);
}

// One per web page (the application has one).
struct PageState {
  WebKitWebPage* page = nullptr;
  std::deque<Unclaimed> unclaimed;
  JSCContext* context = nullptr;

  void drop_all() {
    for (auto& entry : unclaimed) release_slot(page, entry);
    unclaimed.clear();
  }
  void set_context(JSCContext* next) {
    if (context) g_object_unref(context);
    context = next;
  }
};

// What the UI process tells the extension at start: the page origin.
struct ExtensionConfig {
  std::string app_origin;
};

bool is_app_document(const ExtensionConfig& config, const char* uri) {
  if (!uri) return false;
  const std::string_view text = uri;
  const std::string_view origin = config.app_origin;
  return text.size() >= origin.size() && text.substr(0, origin.size()) == origin &&
         (text.size() == origin.size() || text[origin.size()] == '/');
}

PageState* page_state(WebKitWebPage* page) {
  return static_cast<PageState*>(g_object_get_data(G_OBJECT(page), "quorvane-page-state"));
}

bool read_all(int fd, guint8* destination, guint64 length, int* error) {
  guint64 done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, destination + done, length - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<guint64>(n);
  }
  return true;
}

bool is_byte_array(JSCValue* value) {
  if (!value || !jsc_value_is_typed_array(value)) return false;
  const auto type = jsc_value_typed_array_get_type(value);
  return type == JSC_TYPED_ARRAY_UINT8 || type == JSC_TYPED_ARRAY_UINT8_CLAMPED;
}

// __quorvaneNative.take(token, into?)
JSCValue* take_bytes(GPtrArray* args, gpointer user_data) {
  auto* page = static_cast<WebKitWebPage*>(user_data);
  JSCContext* context = jsc_context_get_current();
  PageState* state = page_state(page);
  if (!state || args->len < 1 || !jsc_value_is_number(static_cast<JSCValue*>(args->pdata[0]))) {
    jsc_context_throw(context, "take(token, into?) needs a numeric token");
    return jsc_value_new_undefined(context);
  }
  const auto token = static_cast<guint64>(jsc_value_to_double(static_cast<JSCValue*>(args->pdata[0])));
  JSCValue* into = args->len > 1 ? static_cast<JSCValue*>(args->pdata[1]) : nullptr;

  auto found = state->unclaimed.begin();
  while (found != state->unclaimed.end() && found->token != token) ++found;
  if (found == state->unclaimed.end()) return jsc_value_new_null(context);
  const Unclaimed entry = *found;
  state->unclaimed.erase(found);

  JSCValue* result = nullptr;
  guint8* destination = nullptr;
  if (is_byte_array(into) && jsc_value_typed_array_get_length(into) >= entry.length) {
    gsize ignored = 0;
    destination = static_cast<guint8*>(jsc_value_typed_array_get_data(into, &ignored));
    result = jsc_value_new_number(context, static_cast<double>(entry.length));
  } else {
    result = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, entry.length);
    gsize ignored = 0;
    destination = static_cast<guint8*>(jsc_value_typed_array_get_data(result, &ignored));
  }
  int error = 0;
  const bool ok = entry.length == 0 || (destination && read_all(entry.fd, destination, entry.length, &error));
  release_slot(page, entry);
  if (!ok) {
    g_object_unref(result);
    const std::string text = std::string("reading the reply bytes failed: ") + std::strerror(error);
    jsc_context_throw(context, text.c_str());
    return jsc_value_new_undefined(context);
  }
  return result;
}

void install_native_object(WebKitWebPage* page, JSCContext* context) {
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* take = jsc_value_new_function_variadic(context, "take", G_CALLBACK(take_bytes), page,
                                                   nullptr, JSC_TYPE_VALUE);
  jsc_value_object_set_property(object, "take", take);
  jsc_context_set_value(context, "__quorvaneNative", object);
  g_object_unref(take);
  g_object_unref(object);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
  const auto& config = *static_cast<const ExtensionConfig*>(data);
  PageState* state = page_state(page);
  if (!state || !webkit_frame_is_main_frame(frame)) return;
  // A new document: replies meant for the old one are dropped.
  state->drop_all();
  state->set_context(nullptr);
  if (!is_app_document(config, webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  install_native_object(page, context);
  state->set_context(context);
}

void notify_arrival(PageState* state, guint64 token) {
  if (!state->context) return;
  JSCValue* callback = jsc_context_get_value(state->context, "__quorvaneBytesArrived");
  if (jsc_value_is_function(callback)) {
    JSCValue* result = jsc_value_function_call(callback, G_TYPE_DOUBLE, static_cast<double>(token), G_TYPE_NONE);
    if (result) g_object_unref(result);
    if (JSCException* exception = jsc_context_get_exception(state->context)) {
      (void)exception;
      jsc_context_clear_exception(state->context);
    }
  }
  g_object_unref(callback);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kBytesMessageName) != 0) return FALSE;
  PageState* state = page_state(page);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!state || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ttt)"))) return TRUE;
  guint64 token = 0;
  guint64 length = 0;
  guint64 slot = 0;
  g_variant_get(parameters, "(ttt)", &token, &length, &slot);
  const int fd = fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
  if (fd < 0) {
    // Without its file the reply cannot be read; the slot still goes back.
    release_slot(page, {token, length, slot, -1});
    return TRUE;
  }
  state->unclaimed.push_back({token, length, slot, fd});
  while (state->unclaimed.size() > kMaxUnclaimed) {
    release_slot(page, state->unclaimed.front());
    state->unclaimed.pop_front();
  }
  notify_arrival(state, token);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto* state = new PageState();
  state->page = page;
  g_object_set_data_full(G_OBJECT(page), "quorvane-page-state", state, [](gpointer data) {
    // The page is being finalized: its UI-side pool goes with the view.
    auto* dying = static_cast<PageState*>(data);
    for (auto& entry : dying->unclaimed) close(entry.fd);
    dying->set_context(nullptr);
    delete dying;
  });
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
  if (!user_data || !g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE_STRING)) return;
  // Lives as long as the web process.
  auto* config = new ExtensionConfig{g_variant_get_string(const_cast<GVariant*>(user_data), nullptr)};
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), config);
}
