#include "pdf/pages/insert_commands.h"

#include "lib/guarded.h"
#include "pdf/engine/engine_call.h"
#include "pdf/pages/insert_pages.h"
#include "pdf/pages/text_list_arg.h"

void cmd_pdf_pages_insert_blank(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto at = args.required<uint32_t>("at");
  auto width = args.required<float>("width");
  auto height = args.required<float>("height");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand, [=](Engine& engine) {
    return guarded([&] { return insert_blank_page(engine, doc, at, width, height); });
  });
}

void cmd_pdf_pages_insert_files(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto at = args.required<uint32_t>("at");
  auto paths = required_text_list(args, "paths");
  auto password = args.optional<std::string>("password");
  if (!args.ok()) return args.reject(std::move(reply));
  reply_from_engine(*engine, std::move(reply), kPriorityCommand,
                    [doc, at, paths = std::move(paths), password = std::move(password)](Engine& engine) {
                      return guarded([&] { return insert_pages(engine, doc, at, paths, password); });
                    });
}

std::span<const CommandRow> insert_commands() {
  static constexpr CommandRow kRows[] = {
      {"pdf_pages_insert_blank", CommandKind::async, cmd_pdf_pages_insert_blank},
      {"pdf_pages_insert_files", CommandKind::async, cmd_pdf_pages_insert_files},
  };
  return kRows;
}
