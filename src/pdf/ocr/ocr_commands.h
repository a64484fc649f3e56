#pragma once
// Text recognition's commands: "pdf_ocr_info" and "pdf_ocr_start".

#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> ocr_commands();
