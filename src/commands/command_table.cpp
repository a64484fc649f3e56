/*
 * Binds each command name to its body in a constant array that dispatch_command walks from the
 * top. The first equal name wins, so a second row with the same name would not be reached. The
 * kind column records what a body promises about blocking; dispatch_command does not read it, so
 * changing it here does not move a body to another thread. Bodies receive no state from the table:
 * they fetch it by type through the context or the ArgReader when they run.
 */
#include "commands/dispatcher.h"
#include "commands/app_commands.h"
#include "commands/document_commands.h"
#include "commands/navigation_commands.h"
#include "commands/history_commands.h"
#include "commands/page_edit_commands.h"
#include "commands/save_commands.h"
#include "commands/library_commands.h"
#include "commands/print_command.h"
#include "pdf/jobs/job_commands.h"
#include "pdf/pages/geometry_commands.h"
#include "pdf/pages/insert_commands.h"
#include "pdf/pages/split_merge_commands.h"
#include "pdf/search/search_commands.h"
#include "pdf/text/text_commands.h"
#include "commands/render_commands.h"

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
    {"pdf_undo", async, cmd_pdf_undo},
    {"pdf_redo", async, cmd_pdf_redo},
    {"pdf_save", async, cmd_pdf_save},
    {"pdf_save_as", async, cmd_pdf_save_as},
    {"pdf_pages_rotate", async, cmd_pdf_pages_rotate},
    {"pdf_pages_delete", async, cmd_pdf_pages_delete},
    {"pdf_pages_duplicate", async, cmd_pdf_pages_duplicate},
    {"pdf_pages_reorder", async, cmd_pdf_pages_reorder},
    {"pdf_pages_insert_blank", async, cmd_pdf_pages_insert_blank},
    {"pdf_pages_insert_files", async, cmd_pdf_pages_insert_files},
    {"pdf_pages_resize", async, cmd_pdf_pages_resize},
    {"pdf_pages_crop", async, cmd_pdf_pages_crop},
    {"pdf_pages_extract", async, cmd_pdf_pages_extract},
    {"pdf_pages_split", async, cmd_pdf_pages_split},
    {"pdf_merge_files", async, cmd_pdf_merge_files},
    {"opened_files_take", sync, cmd_opened_files_take},
    {"app_info", sync, cmd_app_info},
    {"app_licenses", sync, cmd_app_licenses},
    {"print_window", sync, cmd_print_window},
    {"library_recent", sync, cmd_library_recent},
    {"library_touch", sync, cmd_library_touch},
    {"library_last_page", sync, cmd_library_last_page},
    {"library_forget", sync, cmd_library_forget},
    {"library_clear_recent", sync, cmd_library_clear_recent},
    {"bookmarks_get", sync, cmd_bookmarks_get},
    {"bookmarks_toggle", sync, cmd_bookmarks_toggle},
    {"pdf_page_text", async, cmd_pdf_page_text},
    {"pdf_page_plain_text", async, cmd_pdf_page_plain_text},
    {"pdf_search_start", sync, cmd_pdf_search_start},
    {"pdf_search_cancel", sync, cmd_pdf_search_cancel},
    {"pdf_job_cancel", sync, cmd_pdf_job_cancel},
    {"pdf_render", async, cmd_pdf_render},
    {"pdf_render_cancel", sync, cmd_pdf_render_cancel},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run and needs no lock. It
// carries the array's length, so a new row needs no count elsewhere.
std::span<const CommandRow> command_table() { return kCommands; }
