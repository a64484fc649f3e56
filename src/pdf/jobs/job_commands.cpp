#include "pdf/jobs/job_commands.h"

#include "pdf/jobs/job_registry.h"

void cmd_pdf_job_cancel(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto job = args.required<JobId>("job");
  if (!args.ok()) return args.reject(std::move(reply));
  reply.ok(job_registry().cancel_job(job));
}
