/*
 * Connects three command names to the functions that extract, split and merge pages. Each handler
 * reads its arguments on arrival and hands a job to answer_on_engine, which receives the argument
 * reader together with the reply handle. The work itself happens in the job, where the Engine is
 * available.
 */
#include "pdf/pages/split_merge_commands.h"

#include "commands/engine_command.h"
#include "pdf/pages/new_documents.h"
#include "pdf/pages/text_list_arg.h"

namespace {

void cmd_pdf_pages_extract(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto pages = args.required<std::vector<uint32_t>>("pages");
  auto path = args.required<std::string>("path");
  // The job owns its arguments by value, so it does not depend on locals of this function.
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, pages = std::move(pages), path = std::move(path)](Engine& engine) {
                     return extract_pages(engine, doc, pages, path);
                   });
}

void cmd_pdf_pages_split(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto mode_value = args.required<Json>("mode");
  // Starts as SplitByRanges with an empty text, the variant's first alternative, and stays so when
  // the parsing below is skipped or fails.
  SplitMode mode;
  // Parsing waits until doc and mode were both read without failure; otherwise mode_value would
  // not be what the caller sent.
  if (args.ok()) {
    auto read = split_mode_from_json(mode_value);
    if (read) mode = std::move(*read);
    else args.fail("mode", read.error());
  }
  auto dir = args.required<std::string>("dir");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, mode = std::move(mode), dir = std::move(dir)](Engine& engine) {
                     return split_document(engine, doc, mode, dir);
                   });
}

// The only handler here without a doc argument: its input is files named by path, not an open
// document.
void cmd_pdf_merge_files(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto paths = required_text_list(args, "paths");
  auto path = args.required<std::string>("path");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [paths = std::move(paths), path = std::move(path)](Engine& engine) {
                     return merge_files(engine, paths, path);
                   });
}

}  // namespace

std::span<const CommandRow> split_merge_commands() {
  // Static, because the returned span only points at the rows and they must outlive the call.
  static constexpr CommandRow kRows[] = {
      {"pdf_pages_extract", CommandKind::async, cmd_pdf_pages_extract},
      {"pdf_pages_split", CommandKind::async, cmd_pdf_pages_split},
      {"pdf_merge_files", CommandKind::async, cmd_pdf_merge_files},
  };
  return kRows;
}
