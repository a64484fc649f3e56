#pragma once
// The one shape of a command that runs on the engine: the body reads its
// arguments, then hands a single piece of engine work to answer_on_engine.
//
//   void cmd_pdf_state(CommandContext&, ArgReader& args, ReplyHandle reply) {
//     auto doc = args.required<DocumentId>("doc");
//     answer_on_engine(args, std::move(reply), kPriorityCommand,
//                      [doc](Engine& engine) { return document_state(engine, doc); });
//   }
//
// answer_on_engine reads the engine handle (shared state "state"), answers
// the first argument failure if there was one, and otherwise queues work at
// the priority (renders pass their ticket). The work returns Result<Json> or
// Result<SharedBytes>; an exception it throws becomes "INTERNAL" with the
// exception's text, and a job withdrawn before it ran answers "CANCELLED".

#include <optional>
#include <type_traits>
#include <utility>

#include "commands/arg_reader.h"
#include "commands/reply.h"
#include "lib/guarded.h"
#include "pdf/engine/engine_call.h"

// Answers the call with the outcome of work run on the engine. For bodies
// that already hold the engine handle (a blocking step before the engine
// step, as opening a file does).
template <class Work>
void reply_from_engine(EngineHandle& handle, ReplyHandle reply, uint8_t priority, Work work,
                       std::optional<RenderTicket> ticket = std::nullopt) {
  using Outcome = std::invoke_result_t<Work&, Engine&>;
  using Value = typename Outcome::value_type;
  submit_engine_task<Value>(
      *handle.queue, priority, ticket,
      [work = std::move(work)](Engine& engine) mutable { return guarded([&] { return work(engine); }); },
      [reply = std::move(reply)](Outcome outcome) mutable { reply.result(std::move(outcome)); });
}

template <class Work>
void answer_on_engine(ArgReader& args, ReplyHandle reply, uint8_t priority, Work work,
                      std::optional<RenderTicket> ticket = std::nullopt) {
  auto engine = args.state<EngineHandle>("state");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), priority, std::move(work), ticket);
}
