/*
 * Answers three commands: two build their reply at once from the PDFium folder, looked up anew on
 * each call, and the third passes its reply on to the host. The table at the end ties names to
 * handlers.
 */
#include "app/app_commands.h"

#include "app/app_info.h"
#include "app/app_resources.h"
#include "commands/host.h"

namespace {

// The folder of the PDFium library as the engine would find it.
std::optional<std::filesystem::path> pdfium_dir(const CommandContext& context) {
  // Without registered resources the default search applies, so both information commands still
  // answer.
  auto resources = context.states.get<AppResources>();
  return find_pdfium_dir(resources ? resources->pdfium : default_pdfium_search());
}

void cmd_app_info(CommandContext& context, ArgReader&, ReplyHandle reply) {
  reply.ok(app_info_json(pdfium_dir(context)));
}

void cmd_app_licenses(CommandContext& context, ArgReader&, ReplyHandle reply) {
  reply.ok(app_licenses_text(pdfium_dir(context)));
}

void cmd_print_window(CommandContext& context, ArgReader&, ReplyHandle reply) {
  context.host.print_window(std::move(reply));
}

constexpr CommandRow kRows[] = {
    {"app_info", CommandKind::sync, cmd_app_info},
    {"app_licenses", CommandKind::sync, cmd_app_licenses},
    {"print_window", CommandKind::sync, cmd_print_window},
};

}  // namespace

std::span<const CommandRow> app_commands() { return kRows; }
