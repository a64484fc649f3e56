#include "pdf/convert/export_document.h"

#include <future>

#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/convert/export_paths.h"
#include "pdf/engine/engine_call.h"
#include "pdf/render/page_selection.h"

namespace {

using Outputs = std::vector<std::filesystem::path>;

// Queues the render of one page and returns at once; the answer arrives on
// the future ("CANCELLED" when the engine drops the job unrun).
std::future<Result<PageImage>> queue_render(EngineQueue& queue, DocumentId doc, uint32_t page, float scale) {
  std::promise<Result<PageImage>> promise;
  auto answer = promise.get_future();
  submit_engine_task<PageImage>(
      queue, kPriorityBackground, std::nullopt,
      [doc, page, scale](Engine& engine) { return render_page_rgba(engine, doc, page, scale); },
      [promise = std::move(promise)](Result<PageImage> image) mutable { promise.set_value(std::move(image)); });
  return answer;
}

Result<Outputs> export_images(JobContext& job, const ExportRequest& request, const std::vector<uint32_t>& pages,
                              uint32_t page_count, const std::filesystem::path& export_path) {
  const ImageSettings settings = resolve_image_settings(request.dpi, request.quality);
  const float scale = static_cast<float>(settings.dpi) / 72.0f;
  const int width = page_number_width(page_count);
  const auto total = static_cast<uint32_t>(pages.size());
  const std::string_view extension = export_extension(request.kind);

  Outputs outputs;
  std::optional<std::future<Result<PageImage>>> next;
  for (uint32_t k = 0; k < total; ++k) {
    if (job.cancel_requested()) {
      remove_outputs(outputs);
      return fail(command_error("CANCELLED"));
    }
    if (!next) next = queue_render(job.queue(), request.doc, pages[k], scale);
    Result<PageImage> image = next->get();
    next.reset();
    if (!image) return fail(std::move(image.error()));
    // The engine draws the following page while this one is encoded.
    if (k + 1 < total && !job.cancel_requested()) {
      next = queue_render(job.queue(), request.doc, pages[k + 1], scale);
    }
    auto file = encode_page_image(request.kind, *image, settings);
    image->pixels = {};
    if (!file) return fail(std::move(file.error()));
    const auto path = page_image_path(export_path, pages.size(), pages[k], width, extension);
    if (auto written = write_error(write_file_atomic(path, (*file)->span())); !written) {
      remove_outputs(outputs);
      return fail(std::move(written.error()));
    }
    outputs.push_back(path);
    job.progress(k + 1, total);
  }
  return outputs;
}

Result<Outputs> export_text(JobContext& job, const ExportRequest& request, const std::vector<uint32_t>& pages,
                            const std::filesystem::path& export_path) {
  const auto total = static_cast<uint32_t>(pages.size());
  std::string text;
  for (uint32_t k = 0; k < total; ++k) {
    if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
    const DocumentId doc = request.doc;
    const uint32_t page = pages[k];
    auto page_text = run_on_engine(job.queue(), kPriorityBackground,
                                   [doc, page](Engine& engine) { return export_page_text(engine, doc, page); });
    if (!page_text) return fail(std::move(page_text.error()));
    append_page_text(text, *page_text, k == 0);
    job.progress(k + 1, total);
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (auto written = write_error(write_file_atomic(export_path, {bytes, text.size()})); !written) {
    return fail(std::move(written.error()));
  }
  return Outputs{export_path};
}

}  // namespace

void remove_outputs(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

Result<std::vector<std::filesystem::path>> export_document(JobContext& job, const ExportRequest& request) {
  auto page_count = worker_page_count(job.queue(), request.doc);
  if (!page_count) return fail(std::move(page_count.error()));
  auto pages = select_pages(request.pages, *page_count);
  if (!pages) return fail(std::move(pages.error()));
  const auto export_path = ensure_extension(request.path, export_extension(request.kind));
  job.progress(0, static_cast<uint32_t>(pages->size()));

  if (is_image_kind(request.kind)) return export_images(job, request, *pages, *page_count, export_path);
  if (request.kind == ExportKind::txt) return export_text(job, request, *pages, export_path);
  // DOCX, Markdown and HTML rebuild the page layout first; not offered yet.
  return fail(error_with_message("UNSUPPORTED_EXPORT", "this export kind is not available yet"));
}

Result<Json> export_job(JobContext& job, const ExportRequest& request) {
  auto outputs = export_document(job, request);
  if (!outputs) return fail(std::move(outputs.error()));
  FileOutcome outcome;
  for (const auto& path : *outputs) outcome.outputs.push_back(path_text(path));
  return file_outcome_json(outcome);
}
