/*
 * Puts the signature store behind three commands. A handler takes the store and its arguments from
 * the reader, checks args.ok() once after the last of them, and passes a closure over the store
 * call to answer_from_store, which runs it on the blocking pool and replies from there. All three
 * answer with the whole list as it stands after the operation, so a caller needs no second
 * request.
 */
#include "pdf/annotate/signatures/signature_commands.h"

#include "pdf/annotate/signatures/signature_store.h"

namespace {

// Store operations touch only files: they run on the blocking pool, and a
// failure of the task itself answers failure_code with its text.
template <typename Operation>
void answer_from_store(CommandContext& context, ReplyHandle reply, const char* failure_code, Operation operation) {
  // The handler may have returned by the time this runs, so the task owns the reply and the
  // operation instead of referring to the handler's locals.
  context.runtime.spawn_blocking([reply = std::move(reply), failure_code, operation = std::move(operation)]() mutable {
    Result<std::vector<SignatureInfo>> outcome = fail(command_error(failure_code));
    try {
      // Errors that the store returns keep their own codes; failure_code is for an operation that
      // throws.
      outcome = operation();
    } catch (const std::exception& error) {
      outcome = fail(error_with_message(failure_code, error.what()));
    }
    if (!outcome) return reply.error(std::move(outcome.error()));
    reply.ok(write_signature_json(*outcome));
  });
}

void cmd_signatures_list(CommandContext& context, ArgReader& args, ReplyHandle reply) {
  auto store = args.state<SignatureStore>("app");
  if (!args.ok()) return args.reject(std::move(reply));
  answer_from_store(context, std::move(reply), "READ_FAILED",
                    [store]() -> Result<std::vector<SignatureInfo>> { return store->list(); });
}

void cmd_signatures_add(CommandContext& context, ArgReader& args, ReplyHandle reply) {
  auto store = args.state<SignatureStore>("app");
  auto kind = args.required<std::string>("kind");
  auto png = args.required<std::string>("png");
  if (!args.ok()) return args.reject(std::move(reply));
  answer_from_store(context, std::move(reply), "SAVE_FAILED",
                    [store, kind = std::move(kind), png = std::move(png)] { return store->add(kind, png); });
}

void cmd_signatures_remove(CommandContext& context, ArgReader& args, ReplyHandle reply) {
  auto store = args.state<SignatureStore>("app");
  auto id = args.required<std::string>("id");
  if (!args.ok()) return args.reject(std::move(reply));
  answer_from_store(context, std::move(reply), "SAVE_FAILED",
                    [store, id = std::move(id)] { return store->remove(id); });
}

constexpr CommandRow kRows[] = {
    {"signatures_list", CommandKind::async, cmd_signatures_list},
    {"signatures_add", CommandKind::async, cmd_signatures_add},
    {"signatures_remove", CommandKind::async, cmd_signatures_remove},
};

}  // namespace

std::span<const CommandRow> signature_commands() { return kRows; }
