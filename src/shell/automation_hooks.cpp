/*
 * Lets tests exercise the bridge and drive open dialogs without a user. run_automation_hook wraps
 * the arguments in one reader and branches on the hook name; the dialog hooks look up what is open
 * over the window, reply with its description and only then close it, while the byte and event
 * hooks hand their sending to a worker. Argument faults are reported through the reader before a
 * hook acts.
 */
#include "shell/automation_hooks.h"


#include "commands/arg_reader.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"

namespace {

constexpr uint32_t kMaxPatternBytes = 256u * 1024 * 1024;

SharedBytes pattern_bytes(uint32_t size, uint8_t seed) {
  ByteBuffer bytes(size);
  uint8_t* data = bytes.data();
  // The product may wrap at 32 bits, which leaves the low byte right because 256 divides 2^32.
  // With seed 5, byte 2 is 262 + 5 = 267, stored as 11.
  for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 131u + seed);
  return std::make_shared<const ByteBuffer>(std::move(bytes));
}

void send_events(MainWindow& window, ArgReader& reader, ReplyHandle reply) {
  auto channel = reader.channel("onEvent");
  const auto count = reader.required<uint32_t>("count");
  if (!reader.ok()) return reader.reject(std::move(reply));
  // The null reply is issued before the worker starts, so the reply call comes ahead of the first
  // event. A count of 0 sends just the done event.
  reply.ok(nullptr);
  window.commands().runtime.spawn_blocking([channel = std::move(channel), count] {
    for (uint32_t i = 1; i <= count; ++i) channel->send({{"type", "progress"}, {"done", i}, {"total", count}});
    channel->send({{"type", "done"}});
  });
}

GtkDialog* open_message_box(GtkWindow* parent) {
  GtkDialog* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item && !found; item = item->next) {
    auto* candidate = GTK_WINDOW(item->data);
    if (GTK_IS_MESSAGE_DIALOG(candidate) && gtk_widget_get_visible(GTK_WIDGET(candidate)) &&
        gtk_window_get_transient_for(candidate) == parent) {
      found = GTK_DIALOG(candidate);
    }
  }
  g_list_free(toplevels);
  return found;
}

void answer_message_box(MainWindow& window, ArgReader& reader, ReplyHandle reply) {
  const auto answer = reader.optional<std::string>("answer");
  if (!reader.ok()) return reader.reject(std::move(reply));
  if (answer && *answer != "ok" && *answer != "cancel") return reply.text_error("answer must be \"ok\" or \"cancel\"");
  GtkDialog* box = open_message_box(window.window());
  if (!box) return reply.text_error("no message box is open");
  gchar* text = nullptr;
  g_object_get(box, "text", &text, nullptr);
  Json buttons = Json::array();
  // Labels are listed cancel first, then ok; a box without a cancel button yields one label.
  for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK}) {
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(box, response)) {
      buttons.push_back(gtk_button_get_label(GTK_BUTTON(button)));
    }
  }
  reply.ok({{"message", text ? text : ""}, {"buttons", std::move(buttons)}});
  g_free(text);
  // Comes last because the response handler in dialogs.cpp destroys the box; without an answer the
  // box stays open and has merely been described.
  if (answer) gtk_dialog_response(box, *answer == "ok" ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
}

void answer_file_dialog(MainWindow& window, ArgReader& reader, ReplyHandle reply) {
  const auto paths = reader.optional<std::vector<std::string>>("paths");
  const auto cancel = reader.optional<bool>("cancel").value_or(false);
  if (!reader.ok()) return reader.reject(std::move(reply));
  auto request = open_file_chooser_request(window.window());
  if (!request) return reply.text_error("no file dialog is open");
  reply.ok(std::move(*request));
  // paths wins over cancel when both are given. An empty list still counts as accepting: the
  // dialog's caller then gets [] with multiple selection and null without.
  if (paths) answer_file_chooser(window.window(), paths);
  else if (cancel) answer_file_chooser(window.window(), std::nullopt);
}

}  // namespace

void run_automation_hook(MainWindow& window, std::string_view hook, const Json& args, ReplyHandle reply,
                         const ArgumentFaults* faults) {
  ArgReader reader(hook, &args, window.commands(), faults);
  if (hook == "channel") return send_events(window, reader, std::move(reply));
  if (hook == "message_box") return answer_message_box(window, reader, std::move(reply));
  if (hook == "file_dialog") return answer_file_dialog(window, reader, std::move(reply));
  if (hook != "bytes") return reply.text_error("unknown automation hook " + std::string(hook));
  const auto size = reader.required<uint32_t>("size");
  const auto seed = reader.optional<uint8_t>("seed").value_or(0);
  if (!reader.ok()) return reader.reject(std::move(reply));
  // Checked before the pattern is allocated; exactly 256 MiB passes.
  if (size > kMaxPatternBytes) return reply.text_error("size above 256 MiB");
  // Repeated requests (benchmarks) measure the transfer, not the filling.
  SharedBytes bytes = window.cached_pattern(size, seed);
  if (!bytes) {
    bytes = pattern_bytes(size, seed);
    window.cache_pattern(size, seed, bytes);
  }
  window.commands().runtime.spawn_blocking(
      [bytes = std::move(bytes), reply = std::move(reply)]() mutable { reply.bytes(std::move(bytes)); });
}
