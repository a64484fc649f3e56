#pragma once
#include <span>

#include "commands/dispatcher.h"

// "pdf_pages_resize" {doc, pages, width, height} and "pdf_pages_crop"
// {doc, pages, margins}: each answers the DocumentState.
void cmd_pdf_pages_resize(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_pdf_pages_crop(CommandContext& context, ArgReader& args, ReplyHandle reply);

std::span<const CommandRow> geometry_commands();
