/*
 * Takes one message from the page, parses it and routes it by its first usable key, tried in the
 * order cmd, shell, automation. The page's address is checked before the message is read, and from
 * then on the outcome travels through one ReplyHandle, passed to whichever handler is chosen.
 */
#include "shell/command_bridge.h"

#include "commands/command_request.h"
#include "commands/dispatcher.h"
#include "shell/automation_hooks.h"
#include "shell/main_window.h"
#include "shell/script_reply.h"
#include "shell/shell_app.h"
#include "shell/shell_operations.h"

void handle_bridge_message(MainWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  const char* uri = webkit_web_view_get_uri(window.view());
  if (!uri || !is_url_in_origin(uri, window.app().page_origin())) {
    webkit_script_message_reply_return_error_message(reply, "messages are accepted from the application only");
    return;
  }
  ReplyHandle handle(make_script_responder(window.page(), reply, jsc_value_get_context(message)));
  if (!jsc_value_is_string(message)) return handle.text_error("a bridge message must be a JSON text");

  char* text = jsc_value_to_string(message);
  auto request = parse_command_request(text ? text : "");
  g_free(text);
  if (!request || !request->message.is_object()) {
    return handle.text_error(request ? "a bridge message must be a JSON object" : request.error());
  }
  const Json* parsed = &request->message;
  // A missing "args" and an explicit null both become {}, so handlers get an object in either
  // case.
  Json args = parsed->value("args", Json::object());
  if (args.is_null()) args = Json::object();

  if (auto cmd = parsed->find("cmd"); cmd != parsed->end() && cmd->is_string()) {
    const std::string name = cmd->get<std::string>();
    // handle is passed without a move because it is needed again when no command has this name.
    if (!dispatch_command(window.commands(), name, &args, handle, &request->faults)) {
      handle.text_error(command_not_found_text(name));
    }
    return;
  }
  if (auto operation = parsed->find("shell"); operation != parsed->end() && operation->is_string()) {
    run_shell_operation(window, operation->get<std::string>(), args, std::move(handle), &request->faults);
    return;
  }
  // Without the automation option such a message drops through to the final text error, like one
  // with no known key.
  if (auto hook = parsed->find("automation");
      hook != parsed->end() && hook->is_string() && window.app().options().automation) {
    run_automation_hook(window, hook->get<std::string>(), args, std::move(handle), &request->faults);
    return;
  }
  handle.text_error("a bridge message needs \"cmd\" or \"shell\" as a string");
}
