/*
 * Answers the cancel command: reads the job id from the arguments and replies with what the job
 * registry says about setting that job's flag.
 */
#include "pdf/jobs/job_commands.h"

#include "pdf/jobs/job_registry.h"

namespace {

void cmd_pdf_job_cancel(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto job = args.required<JobId>("job");
  if (!args.ok()) return args.reject(std::move(reply));
  reply.ok(job_registry().cancel_job(job));
}

constexpr CommandRow kRows[] = {
    {"pdf_job_cancel", CommandKind::sync, cmd_pdf_job_cancel},
};

}  // namespace

std::span<const CommandRow> job_commands() { return kRows; }
