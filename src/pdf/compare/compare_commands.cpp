/*
 * Checks the arguments of the comparison commands and hands the work to a background job or to the
 * engine. The comparison and the report start jobs on the engine's queue, pass them the channel
 * taken from onEvent and reply at once with the job id. The overlay instead replies with what the
 * engine work returns. Bad arguments are recorded in the reader and rejected at one args.ok()
 * test, before anything is queued.
 */
#include "pdf/compare/compare_commands.h"

#include "commands/engine_command.h"
#include "files/output_path.h"
#include "pdf/compare/compare_documents.h"
#include "pdf/compare/page_reads.h"
#include "pdf/compare/report/compare_report.h"
#include "pdf/engine/engine_handle.h"

namespace {

// A job that could not be started is answered with its error, so the reply is used exactly once
// either way.
void answer_job(Result<JobId> job, ReplyHandle reply) {
  if (job) reply.ok(*job);
  else reply.error(std::move(job.error()));
}

// "options": absent, null or without "visual" means visual on.
bool read_visual_option(ArgReader& args) {
  const Json* options = args.raw("options");
  if (!options || options->is_null()) return true;
  if (!options->is_object()) {
    // The value returned after a failure is a filler: the caller's args.ok() test rejects the
    // command before it is used.
    args.fail("options", "invalid type: expected struct CompareOptions");
    return true;
  }
  const auto found = options->find("visual");
  if (found == options->end() || found->is_null()) return true;
  auto visual = json_to<bool>(*found);
  if (!visual) {
    args.fail("options", visual.error());
    return true;
  }
  return *visual;
}

void cmd_pdf_compare_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto a = args.required<DocumentId>("a");
  auto b = args.required<DocumentId>("b");
  const bool visual = read_visual_option(args);
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  // Tested after args.ok(), since ids that failed to read say nothing about being the same
  // document.
  if (a == b) return reply.error(command_error("SAME_DOCUMENT"));
  answer_job(start_background_job("pdf-compare", engine->queue, std::move(channel),
                                  [a, b, visual](JobContext& job) { return compare_job(job, a, b, visual); }),
             std::move(reply));
}

void cmd_pdf_compare_overlay(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto a = args.required<DocumentId>("a");
  auto page_a = args.required<uint32_t>("pageA");
  auto b = args.required<DocumentId>("b");
  auto page_b = args.required<uint32_t>("pageB");
  auto scale = args.required<float>("scale");
  if (!args.ok()) return args.reject(std::move(reply));
  // A bad scale is refused here, before any work is queued for the engine.
  if (!valid_overlay_scale(scale)) return reply.error(command_error("INVALID_SCALE"));
  reply_from_engine(*engine, std::move(reply), kPriorityVisible, [a, page_a, b, page_b, scale](Engine& engine) {
    return compare_overlay(engine, a, page_a, b, page_b, scale);
  });
}

void cmd_pdf_compare_report_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  ReportRequest request;
  request.a = args.required<DocumentId>("a");
  request.b = args.required<DocumentId>("b");
  auto result = args.required<Json>("result");
  // Parsed only while all arguments so far are good, because after a failure result need not hold
  // what was sent. The labels below follow the same rule.
  if (args.ok()) {
    if (auto read = read_compare_result(result)) request.changes = std::move(read->changes);
    else args.fail("result", read.error());
  }
  auto labels = args.required<Json>("labels");
  if (args.ok()) {
    if (auto read = read_report_labels(labels)) request.labels = std::move(*read);
    else args.fail("labels", read.error());
  }
  request.path = args.required<std::string>("path");
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  // The path is checked before the job starts, so a bad one is answered directly and no job id is
  // given out.
  if (auto named = require_output_path(request.path); !named) return reply.error(std::move(named.error()));
  answer_job(start_background_job("pdf-compare-report", engine->queue, std::move(channel),
                                  [request = std::move(request)](JobContext& job) {
                                    // The job can outlive this handler, so the closure owns the
                                    // request with its changes, labels and path.
                                    return compare_report_job(job, request);
                                  }),
             std::move(reply));
}

constexpr CommandRow kRows[] = {
    {"pdf_compare_start", CommandKind::sync, cmd_pdf_compare_start},
    {"pdf_compare_overlay", CommandKind::async, cmd_pdf_compare_overlay},
    {"pdf_compare_report_start", CommandKind::sync, cmd_pdf_compare_report_start},
};

}  // namespace

std::span<const CommandRow> compare_commands() { return kRows; }
