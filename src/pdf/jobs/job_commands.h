#pragma once
// "pdf_job_cancel" {"job"}: true when the job is running (its cancel flag is
// now set), false for an unknown or finished id.
#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> job_commands();
