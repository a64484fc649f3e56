/*
 * Connects the updater's commands to the dispatcher and runs each on a named thread. A handler
 * only passes its work function to run_update_command, which starts the thread and returns without
 * waiting. The environment and the reply are shared with the thread, so they stay alive after the
 * handler has returned. The reply is answered by the thread, or by run_update_command itself when
 * there is no state or no thread.
 */
#include "updater/update_commands.h"

#include <memory>

#include "commands/host.h"
#include "pdf/jobs/worker_thread.h"
#include "updater/update_check.h"
#include "updater/update_download.h"
#include "updater/update_install.h"

namespace {

using UpdateWork = UpdateResult<Json> (*)(UpdaterState&, UpdateEnvironment&);

// Answers with the work's value, or its failure as a plain text.
void answer(ReplyHandle& reply, UpdateResult<Json> outcome) {
  if (outcome) reply.ok(std::move(*outcome));
  else reply.text_error(std::move(outcome.error()));
}

// Runs one update command on a thread of its own: a download may take long
// and must not hold a thread of the blocking pool meanwhile.
void run_update_command(CommandContext& context, ReplyHandle reply, const char* thread_name, UpdateWork work) {
  auto state = context.states.get<UpdaterState>();
  if (!state) return reply.text_error("the updater is not available");
  auto environment = std::make_shared<SystemUpdateEnvironment>(context.host);
  // Shared because both the thread and the failure branch below need it; moved into the lambda
  // alone, it would be lost when no thread starts.
  auto shared_reply = std::make_shared<ReplyHandle>(std::move(reply));
  const bool started = start_named_thread(thread_name, [state, environment, shared_reply, work] {
    UpdateResult<Json> outcome;
    // An exception leaving a thread's function would end the whole process, so it becomes an
    // answer instead.
    try {
      outcome = work(*state, *environment);
    } catch (const std::exception& error) {
      outcome = std::unexpected(std::string("INTERNAL: ") + error.what());
    }
    answer(*shared_reply, std::move(outcome));
  });
  if (!started) shared_reply->text_error("INTERNAL: no thread could be started for the update");
}

void cmd_update_check(CommandContext& context, ArgReader&, ReplyHandle reply) {
  run_update_command(context, std::move(reply), "pdf-update-chk", update_check);
}

void cmd_update_download(CommandContext& context, ArgReader&, ReplyHandle reply) {
  run_update_command(context, std::move(reply), "pdf-update-get", update_download);
}

void cmd_update_install(CommandContext& context, ArgReader&, ReplyHandle reply) {
  // Linux limits thread names to 15 characters, which this one uses in full.
  run_update_command(context, std::move(reply), "pdf-update-inst", update_install);
}

constexpr CommandRow kRows[] = {
    {"update_check", CommandKind::async, cmd_update_check},
    {"update_download", CommandKind::async, cmd_update_download},
    {"update_install", CommandKind::async, cmd_update_install},
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const CommandRow> update_commands() { return kRows; }
