#include "commands/dispatcher.h"
#include "commands/document_commands.h"
#include "commands/print_command.h"

namespace {

using enum CommandKind;

// Every command the program answers. Names are matched exactly.
constexpr CommandRow kCommands[] = {
    {"pdf_open", async, cmd_pdf_open},
    {"pdf_close", async, cmd_pdf_close},
    {"pdf_state", async, cmd_pdf_state},
    {"print_window", sync, cmd_print_window},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }
