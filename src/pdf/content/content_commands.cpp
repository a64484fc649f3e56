/*
 * Reads the arguments of the page content commands by name and hands the work, as a job taking the
 * Engine, to answer_on_engine together with the reply handle. The handlers change nothing
 * themselves: listing is done by list_content_objects, the changes by the functions of
 * content_edits.h. Jobs capture their values by copy, because a handler's locals are gone once it
 * returns. kRows ties the command names to the handlers, and content_commands hands out that
 * table.
 */
#include "pdf/content/content_commands.h"

#include "commands/engine_command.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/object_list.h"

namespace {

// Neither this handler nor those below test what they read: args itself goes on to
// answer_on_engine with the job. Listing runs at the same priority as the edits.
void cmd_pdf_content_objects(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, page](Engine& engine) { return list_content_objects(engine, doc, page); });
}

void cmd_pdf_content_add_text(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  // Callers send this argument as "spec". The job keeps its own NewText, so the reference add_text
  // receives stays valid while the job runs.
  auto new_text = args.required<NewText>("spec");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, page, new_text](Engine& engine) { return add_text(engine, doc, page, new_text); });
}

void cmd_pdf_content_edit_text(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto index = args.required<uint32_t>("index");
  auto change = args.required<TextChange>("change");
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, page, index, change](Engine& engine) {
    return edit_text(engine, doc, page, index, change);
  });
}

void cmd_pdf_content_transform(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto index = args.required<uint32_t>("index");
  // The rectangle is where the object shall end up, not a distance or a matrix; move_object works
  // out the matrix from it.
  auto rect = args.required<InRect>("rect");
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, page, index, rect](Engine& engine) {
    return move_object(engine, doc, page, index, rect);
  });
}

void cmd_pdf_content_delete(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto index = args.required<uint32_t>("index");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, page, index](Engine& engine) { return delete_object(engine, doc, page, index); });
}

void cmd_pdf_content_add_image(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto path = args.required<std::string>("path");
  // A rect that is left out travels on as an empty optional, so the default placement is chosen in
  // add_image, not here.
  auto rect = args.optional<InRect>("rect");
  // The path is carried as a string and becomes a std::filesystem::path at the call, so the file
  // is first opened inside the job.
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, page, path, rect](Engine& engine) {
    return add_image(engine, doc, page, path, rect);
  });
}

void cmd_pdf_content_replace_image(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto index = args.required<uint32_t>("index");
  auto path = args.required<std::string>("path");
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, page, index, path](Engine& engine) {
    return replace_image(engine, doc, page, index, path);
  });
}

void cmd_pdf_content_whiteout(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto rect = args.required<InRect>("rect");
  // The colour stays plain text here; whiteout interprets it, and refuses it with "INVALID_COLOR".
  auto color = args.optional<std::string>("color");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, page, rect, color](Engine& engine) { return whiteout(engine, doc, page, rect, color); });
}

void cmd_pdf_content_add_link(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  // The link arrives as one value. What add_link refuses in it, such as its rectangle or URI,
  // comes back as the job's result.
  auto link = args.required<NewLink>("link");
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, page, link](Engine& engine) { return add_link(engine, doc, page, link); });
}

// The handlers have internal linkage and are reached through these rows, so a new command needs
// both a handler and a row. The string is the name callers use, and changing it breaks them even
// though the code still compiles.
constexpr CommandRow kRows[] = {
    {"pdf_content_objects", CommandKind::async, cmd_pdf_content_objects},
    {"pdf_content_add_text", CommandKind::async, cmd_pdf_content_add_text},
    {"pdf_content_edit_text", CommandKind::async, cmd_pdf_content_edit_text},
    {"pdf_content_transform", CommandKind::async, cmd_pdf_content_transform},
    {"pdf_content_delete", CommandKind::async, cmd_pdf_content_delete},
    {"pdf_content_add_image", CommandKind::async, cmd_pdf_content_add_image},
    {"pdf_content_replace_image", CommandKind::async, cmd_pdf_content_replace_image},
    {"pdf_content_whiteout", CommandKind::async, cmd_pdf_content_whiteout},
    {"pdf_content_add_link", CommandKind::async, cmd_pdf_content_add_link},
};

}  // namespace

// The span views kRows without copying it; the array has static storage, so the view stays valid
// after the call.
std::span<const CommandRow> content_commands() { return kRows; }
