#include "commands/dispatcher.h"
#include "commands/document_commands.h"
#include "commands/navigation_commands.h"

namespace {

using enum CommandKind;

// Every command the program answers. Names are matched exactly.
constexpr CommandRow kCommands[] = {
    {"pdf_open", async, cmd_pdf_open},
    {"pdf_close", async, cmd_pdf_close},
    {"pdf_state", async, cmd_pdf_state},
    {"pdf_info", async, cmd_pdf_info},
    {"pdf_outline", async, cmd_pdf_outline},
    {"pdf_links", async, cmd_pdf_links},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }
