#pragma once
#include "commands/dispatcher.h"

// "pdf_job_cancel" {"job"}: true when the job is running (its cancel flag is
// now set), false for an unknown or finished id.
void cmd_pdf_job_cancel(CommandContext& context, ArgReader& args, ReplyHandle reply);
