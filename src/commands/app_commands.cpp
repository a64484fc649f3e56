/*
 * Answers three calls before returning: the queued opened files, and the version and licence
 * texts, which both depend on where the PDFium folder is found.
 */
#include "commands/app_commands.h"

#include "files/opened_files.h"
#include "lib/app_info.h"
#include "lib/app_services.h"

namespace {

// The folder of the PDFium library as the engine would find it.
std::optional<std::filesystem::path> pdfium_dir(const CommandContext& context) {
  // With no AppResources registered the default search is used, so a missing state is not an error
  // for these commands.
  auto resources = context.states.get<AppResources>();
  return find_pdfium_dir(resources ? resources->pdfium : default_pdfium_search());
}

}  // namespace

void cmd_opened_files_take(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto queue = args.state<OpenedFilesQueue>("state");
  if (!args.ok()) return args.reject(std::move(reply));
  reply.ok(queue->take());
}

void cmd_app_info(CommandContext& context, ArgReader&, ReplyHandle reply) {
  reply.ok(app_info_json(pdfium_dir(context)));
}

void cmd_app_licenses(CommandContext& context, ArgReader&, ReplyHandle reply) {
  reply.ok(app_licenses_text(pdfium_dir(context)));
}
