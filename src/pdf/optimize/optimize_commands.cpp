/*
 * Turns the start command into a background job: the arguments are read and checked first, then
 * optimize_document runs on the worker with its own copy of the options. The reply carries only
 * what start_background_job returned, so failures of the optimisation itself are not reported
 * through it.
 */
#include "pdf/optimize/optimize_commands.h"

#include "files/output_path.h"
#include "pdf/engine/engine_handle.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/optimize/optimize_job.h"

namespace {

void cmd_pdf_optimize_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto value = args.required<Json>("options");
  OptimizeOptions options;
  // Options are parsed only if the earlier arguments were read; a parse error is recorded in args
  // and rejected below with the others.
  if (args.ok()) {
    if (auto read = read_optimize_options(value); read) options = std::move(*read);
    else args.fail("options", read.error());
  }
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  // An unusable output path is refused before a job starts.
  if (options.path) {
    if (auto named = require_output_path(*options.path); !named) return reply.error(std::move(named.error()));
  }
  auto job = start_background_job("pdf-optimize", engine->queue, std::move(channel),
                                  [doc, options = std::move(options)](JobContext& context) {
                                    return optimize_document(context, doc, options);
                                  });
  if (job) reply.ok(*job);
  else reply.error(std::move(job.error()));
}

constexpr CommandRow kRows[] = {
    {"pdf_optimize_start", CommandKind::sync, cmd_pdf_optimize_start},
};

}  // namespace

std::span<const CommandRow> optimize_commands() { return kRows; }
