#include "commands/dispatcher.h"
#include "commands/document_commands.h"
#include "pdf/jobs/job_commands.h"
#include "pdf/search/search_commands.h"
#include "pdf/text/text_commands.h"

namespace {

using enum CommandKind;

// Every command the program answers. Names are matched exactly.
constexpr CommandRow kCommands[] = {
    {"pdf_open", async, cmd_pdf_open},
    {"pdf_close", async, cmd_pdf_close},
    {"pdf_state", async, cmd_pdf_state},
    {"pdf_page_text", async, cmd_pdf_page_text},
    {"pdf_page_plain_text", async, cmd_pdf_page_plain_text},
    {"pdf_search_start", sync, cmd_pdf_search_start},
    {"pdf_search_cancel", sync, cmd_pdf_search_cancel},
    {"pdf_job_cancel", sync, cmd_pdf_job_cancel},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }
