/*
 * Answers the two text recognition commands. The probe's answer is sent from a blocking task,
 * while the start command replies as soon as its job is launched. The job gets the event channel.
 */
#include "pdf/ocr/ocr_commands.h"

#include "pdf/engine/engine_handle.h"
#include "pdf/ocr/ocr_job.h"
#include "pdf/ocr/ocr_probe.h"

namespace {

// The probe may run tesseract: it goes to the blocking pool.
void cmd_pdf_ocr_info(CommandContext& context, ArgReader&, ReplyHandle reply) {
  // The reply moves into the task, which answers it on success and on both kinds of exception, so
  // the caller is not left waiting.
  context.runtime.spawn_blocking([reply = std::move(reply)]() mutable {
    try {
      reply.ok(ocr_info_json(probe_ocr()));
    } catch (const std::exception& error) {
      reply.error(error_from_framework("INTERNAL", error.what()));
    } catch (...) {
      reply.error(error_from_framework("INTERNAL", "the probe failed"));
    }
  });
}

// Checks only the arguments: the document and the language are the job's.
void cmd_pdf_ocr_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto raw = args.required<Json>("options");
  OcrOptions options;
  // The options are parsed only when the arguments so far are good; a parse error is recorded in
  // args and rejected below with the others.
  if (args.ok()) {
    auto read = read_ocr_options(raw);
    if (read) options = std::move(*read);
    else args.fail("options", read.error());
  }
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  // The document id and the options are captured by value because the job runs on after this
  // function returns.
  auto job = start_background_job("pdf-ocr", engine->queue, std::move(channel),
                                  [doc, options = std::move(options)](JobContext& context) {
                                    return ocr_document(context, doc, options);
                                  });
  if (!job) return reply.error(std::move(job.error()));
  reply.ok(*job);
}

constexpr CommandRow kRows[] = {
    {"pdf_ocr_info", CommandKind::async, cmd_pdf_ocr_info},
    {"pdf_ocr_start", CommandKind::sync, cmd_pdf_ocr_start},
};

}  // namespace

// The table has static storage, so the span stays valid.
std::span<const CommandRow> ocr_commands() { return kRows; }
