/*
 * Turns the arguments of two commands into background jobs. Each handler reads its arguments,
 * rejects the call if one failed, checks the output path and only then starts the job, so a
 * refused call starts nothing. The work runs later on values the job owns, and the reply carries
 * just the job id or the error of starting it.
 */
#include "pdf/convert/convert_commands.h"

#include "files/output_path.h"
#include "pdf/convert/export_document.h"
#include "pdf/convert/export_options.h"
#include "pdf/convert/topdf/images_pdf.h"
#include "pdf/engine/engine_handle.h"
#include "pdf/pages/text_list_arg.h"

namespace {

void answer_job(Result<JobId> job, ReplyHandle reply) {
  if (job) reply.ok(*job);
  else reply.error(std::move(job.error()));
}

void cmd_pdf_export_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  ExportRequest request;
  request.doc = args.required<DocumentId>("doc");
  auto options = args.required<Json>("options");
  // The options are interpreted only if the arguments before them were read; their error is
  // reported under "options".
  if (args.ok()) {
    if (auto read = read_export_options(options, request); !read) args.fail("options", read.error());
  }
  request.path = args.required<std::string>("path");
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  if (auto named = require_output_path(request.path.native()); !named) return reply.error(std::move(named.error()));
  // The request moves into the job because this handler returns without waiting for it. The
  // engine's queue goes along, as the export draws its pages through it.
  answer_job(start_background_job("pdf-export", engine->queue, std::move(channel),
                                  [request = std::move(request)](JobContext& job) {
                                    return export_job(job, request);
                                  }),
             std::move(reply));
}

void cmd_pdf_images_to_pdf_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto images = required_text_list(args, "images");
  auto path = args.required<std::string>("path");
  auto size_text = args.optional<std::string>("pageSize");
  // A missing "pageSize" means A4; an unknown one, such as "a5", is an argument error and does not
  // fall back to it.
  PageSizeChoice size = PageSizeChoice::a4;
  if (args.ok() && size_text) {
    if (auto parsed = page_size_from_text(*size_text)) size = *parsed;
    else args.fail("pageSize", "unknown variant `" + *size_text + "`, expected one of `image`, `a4`, `letter`");
  }
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  if (auto named = require_output_path(path); !named) return reply.error(std::move(named.error()));
  // Checked after the path, so a call with both a bad path and no images reports the path.
  if (images.empty()) return reply.error(command_error("NO_IMAGES"));
  const auto output = ensure_extension(path, "pdf");
  // No engine queue is passed, so the job's code must not count on one.
  answer_job(start_background_job("pdf-images", nullptr, std::move(channel),
                                  [images = std::move(images), size, output](JobContext& job) {
                                    return images_to_pdf_job(job, images, size, output);
                                  }),
             std::move(reply));
}

constexpr CommandRow kRows[] = {
    {"pdf_export_start", CommandKind::sync, cmd_pdf_export_start},
    {"pdf_images_to_pdf_start", CommandKind::sync, cmd_pdf_images_to_pdf_start},
};

}  // namespace

// The span points into the static table, so it stays valid after the call.
std::span<const CommandRow> convert_commands() { return kRows; }
