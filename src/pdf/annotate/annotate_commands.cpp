#include "pdf/annotate/annotate_commands.h"

#include "commands/engine_command.h"
#include "pdf/annotate/annotation_listing.h"

namespace {

void cmd_pdf_annotate_list(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return list_annotations_job(engine, doc); });
}

constexpr CommandRow kRows[] = {
    {"pdf_annotate_list", CommandKind::async, cmd_pdf_annotate_list},
};

}  // namespace

std::span<const CommandRow> annotate_commands() { return kRows; }
