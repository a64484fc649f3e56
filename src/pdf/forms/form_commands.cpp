/*
 * Connects the four form commands to the engine: each handler reads its arguments and passes
 * answer_on_engine a closure that calls the matching function of form_edits.h. The closures
 * capture copies, so they hold no reference to a handler's locals after it returns. All four run
 * at kPriorityCommand.
 */
#include "pdf/forms/form_commands.h"

#include "commands/engine_command.h"
#include "pdf/forms/form_edits.h"

namespace {

void cmd_pdf_forms_list(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return list_form_fields(engine, doc); });
}

void cmd_pdf_forms_set(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto field = args.required<std::string>("field");
  auto input = args.required<FieldInput>("input");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, field, input](Engine& engine) { return fill_form(engine, doc, field, input); });
}

void cmd_pdf_forms_reset(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc](Engine& engine) { return reset_form(engine, doc); });
}

void cmd_pdf_forms_flatten(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  // Becomes the all parameter of flatten_form: false takes widgets, true also takes the other
  // annotations except links.
  auto annotations = args.required<bool>("annotations");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, annotations](Engine& engine) { return flatten_form(engine, doc, annotations); });
}

// A handler is reachable through form_commands only if it has a row here.
constexpr CommandRow kRows[] = {
    {"pdf_forms_list", CommandKind::async, cmd_pdf_forms_list},
    {"pdf_forms_set", CommandKind::async, cmd_pdf_forms_set},
    {"pdf_forms_reset", CommandKind::async, cmd_pdf_forms_reset},
    {"pdf_forms_flatten", CommandKind::async, cmd_pdf_forms_flatten},
};

}  // namespace

// The span points at kRows, which has static storage, so callers may keep it.
std::span<const CommandRow> form_commands() { return kRows; }
