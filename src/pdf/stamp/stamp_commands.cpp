/*
 * Binds the stamp commands to the stamp operations. Every handler takes the same path: it reads
 * the named arguments from args, then passes args, the reply and a closure to answer_on_engine,
 * which supplies the Engine. The closures hold copies of the arguments, because the handler's
 * locals end when it returns.
 */
#include "pdf/stamp/stamp_commands.h"

#include "commands/engine_command.h"
#include "pdf/stamp/stamp_edits.h"

namespace {

void cmd_pdf_stamp_text(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto options = args.required<TextStamp>("options");
  // The undo label follows the kind, so this one command can leave differently named history
  // entries.
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, options](Engine& engine) {
    return add_text_stamp(engine, doc, options, text_stamp_label(options.kind));
  });
}

void cmd_pdf_stamp_watermark(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto options = args.required<Watermark>("options");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, options](Engine& engine) { return add_watermark(engine, doc, options); });
}

void cmd_pdf_stamp_background(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto color = args.required<std::string>("color");
  // Left out, this stays unset and select_stamp_pages picks every page; a list that is given but
  // empty is an error instead.
  auto pages = args.optional<std::vector<uint32_t>>("pages");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, color, pages](Engine& engine) { return add_background(engine, doc, color, pages); });
}

void cmd_pdf_stamp_list(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return list_stamps(engine, doc); });
}

void cmd_pdf_stamp_remove(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  // The argument must be present, but an empty list is accepted and means all kinds.
  auto kinds = args.required<std::vector<StampKind>>("kinds");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, kinds](Engine& engine) { return remove_stamps(engine, doc, kinds); });
}

// The rows have static storage, so the span from stamp_commands stays valid for the whole run.
constexpr CommandRow kRows[] = {
    {"pdf_stamp_text", CommandKind::async, cmd_pdf_stamp_text},
    {"pdf_stamp_watermark", CommandKind::async, cmd_pdf_stamp_watermark},
    {"pdf_stamp_background", CommandKind::async, cmd_pdf_stamp_background},
    {"pdf_stamp_list", CommandKind::async, cmd_pdf_stamp_list},
    {"pdf_stamp_remove", CommandKind::async, cmd_pdf_stamp_remove},
};

}  // namespace

std::span<const CommandRow> stamp_commands() { return kRows; }
