#pragma once
// The stamp commands: "pdf_stamp_text", "pdf_stamp_watermark",
// "pdf_stamp_background", "pdf_stamp_list", "pdf_stamp_remove".

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> stamp_commands();
