/*
 * Runs one command through dispatch_command and blocks until its reply arrives, which
 * PromiseResponder turns into a JSON object whose single key tells the outcome.
 */
#include "support/in_process.h"

namespace {

class PromiseResponder : public Responder {
 public:
  std::promise<Json> promise;
  void resolve_json(Json value) override { promise.set_value({{"ok", std::move(value)}}); }
  void resolve_bytes(SharedBytes bytes) override { promise.set_value({{"bytes", bytes->size()}}); }
  void reject(Json value) override { promise.set_value({{"err", std::move(value)}}); }
};

}  // namespace

Json call_in_process(CommandContext& context, const std::string& name, const Json& args) {
  auto responder = std::make_shared<PromiseResponder>();
  auto future = responder->promise.get_future();
  ReplyHandle reply(responder);
  // An unknown name has to be answered here, since get() below returns only once the promise is
  // set.
  if (!dispatch_command(context, name, &args, reply)) reply.text_error(command_not_found_text(name));
  return future.get();
}
