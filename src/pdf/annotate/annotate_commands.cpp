/*
 * Binds the four annotation command names to handlers. Each handler reads its required arguments,
 * then passes the reply and a job to answer_on_engine; the job calls the list, add, update or
 * delete function with the Engine it is given. The handlers share no state, and the dispatcher
 * reaches them through the table returned at the end.
 */
#include "pdf/annotate/annotate_commands.h"

#include "commands/engine_command.h"
#include "pdf/annotate/annotation_add.h"
#include "pdf/annotate/annotation_listing.h"
#include "pdf/annotate/annotation_spec.h"
#include "pdf/annotate/annotation_update.h"
#include "pdf/annotate/delete_annotation.h"

namespace {

void cmd_pdf_annotate_list(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  // The lambda captures by value here and in the handlers below, so the job owns its arguments and
  // refers to no local of the handler. The reply is moved away and must not be used afterwards.
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return list_annotations_job(engine, doc); });
}

void cmd_pdf_annotate_add(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto spec = args.required<Spec>("spec");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, page, spec](Engine& engine) { return add_annotation_job(engine, doc, page, spec); });
}

void cmd_pdf_annotate_update(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto id = args.required<std::string>("id");
  auto spec = args.required<Spec>("spec");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, id, spec](Engine& engine) { return edit_annotation(engine, doc, id, spec); });
}

void cmd_pdf_annotate_delete(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto ids = args.required<std::vector<std::string>>("ids");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, ids](Engine& engine) { return delete_annotation(engine, doc, ids); });
}

constexpr CommandRow kRows[] = {
    {"pdf_annotate_list", CommandKind::async, cmd_pdf_annotate_list},
    {"pdf_annotate_add", CommandKind::async, cmd_pdf_annotate_add},
    {"pdf_annotate_update", CommandKind::async, cmd_pdf_annotate_update},
    {"pdf_annotate_delete", CommandKind::async, cmd_pdf_annotate_delete},
};

}  // namespace

// The span points into kRows, which has static storage, so it stays valid after the call.
std::span<const CommandRow> annotate_commands() { return kRows; }
