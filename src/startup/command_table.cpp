// The dispatcher's table: every subsystem's own rows, gathered once.
// A subsystem adds a command to its own "<topic>_commands.cpp"; a new
// command file adds one line here.

#include <vector>

#include "app/app_commands.h"
#include "commands/dispatcher.h"
#include "files/library_commands.h"
#include "files/opened_files_commands.h"
#include "pdf/annotate/annotate_commands.h"
#include "pdf/annotate/signatures/signature_commands.h"
#include "pdf/compare/compare_commands.h"
#include "pdf/content/content_commands.h"
#include "pdf/convert/convert_commands.h"
#include "pdf/document/document_commands.h"
#include "pdf/document/save_commands.h"
#include "pdf/forms/form_commands.h"
#include "pdf/history/history_commands.h"
#include "pdf/jobs/job_commands.h"
#include "pdf/ocr/ocr_commands.h"
#include "pdf/pages/geometry_commands.h"
#include "pdf/pages/insert_commands.h"
#include "pdf/pages/page_commands.h"
#include "pdf/pages/split_merge_commands.h"
#include "pdf/redact/redact_commands.h"
#include "pdf/redact/sanitize_commands.h"
#include "pdf/render/render_commands.h"
#include "pdf/search/search_commands.h"
#include "pdf/optimize/optimize_commands.h"
#include "pdf/security/security_commands.h"
#include "pdf/stamp/stamp_commands.h"
#include "pdf/text/text_commands.h"
#include "pdf/view/view_commands.h"
#include "updater/update_commands.h"

namespace {

using CommandList = std::span<const CommandRow> (*)();

// Holds functions rather than rows, so nothing is gathered until gather_rows calls them. The order
// here is the order of the rows in the table, and the commands of a subsystem left out of this
// list do not reach it.
constexpr CommandList kCommandLists[] = {
    document_commands, view_commands,   history_commands, save_commands,   page_commands,
    opened_files_commands, app_commands, library_commands, text_commands, search_commands,
    job_commands,      render_commands, security_commands, sanitize_commands, insert_commands,
    geometry_commands, split_merge_commands, ocr_commands, update_commands, stamp_commands,
    convert_commands, signature_commands, compare_commands, optimize_commands, form_commands,
    annotate_commands, content_commands, redact_commands,
};

// Appends the lists one after another: lists of 2 and 3 rows give 5, the first list's rows in
// front. Rows are copied as they come, without a check for duplicates, and an empty list adds
// nothing.
std::vector<CommandRow> gather_rows() {
  std::vector<CommandRow> rows;
  for (CommandList list : kCommandLists) {
    auto part = list();
    rows.insert(rows.end(), part.begin(), part.end());
  }
  return rows;
}

}  // namespace

std::span<const CommandRow> command_table() {
  // Built on the first call and kept until the program exits, with C++ guaranteeing a single
  // initialisation even when threads call at once. The returned span points into this vector, so
  // it must stay static and unchanged; an ordinary local would leave the caller with a dangling
  // span.
  static const std::vector<CommandRow> rows = gather_rows();
  return rows;
}
