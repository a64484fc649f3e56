/*
 * Turns a finished list of changes into a report file on disk. The summary pages are laid out
 * first, then each distinct page pair is rendered, encoded and laid out in turn, and at the end
 * the whole PDF is built in memory and written. Layout items refer to page images by their index
 * in one vector, so images must be appended in the same order as the indices handed to the layout.
 * Pages are rendered on the engine queue, while JPEG encoding runs in the calling thread. A
 * failure or cancellation returns before the write step is reached.
 */
#include "pdf/compare/report/compare_report.h"

#include "files/pdf_file.h"
#include "pdf/compare/report/report_pdf.h"
#include "pdf/convert/page_export.h"
#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/images/jpeg_codec.h"

namespace {

struct RenderedPage {
  PageImage image;  // R, G, B, A
  PageSize size;
};

Result<RenderedPage> render_report_page(Engine& engine, DocumentId doc, uint32_t page) {
  auto document = get_document(engine, doc);
  if (!document) return fail(std::move(document.error()));
  // This check must come before page_sizes is indexed with the caller's page number.
  if (page >= (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  const PageSize size = (*document)->page_sizes[page];
  auto image = render_page_rgba(engine, doc, page, kReportRenderScale);
  if (!image) return fail(std::move(image.error()));
  return RenderedPage{std::move(*image), size};
}

}  // namespace

std::expected<ReportLabels, std::string> read_report_labels(const Json& value) {
  if (!value.is_object()) return std::unexpected("expected a labels object");
  ReportLabels labels;
  // The table ties each key to the field it fills. The first key in this order that is missing or
  // of the wrong type ends the read, and its name goes into the message.
  const std::pair<const char*, std::string*> texts[] = {
      {"title", &labels.title}, {"original", &labels.original}, {"revised", &labels.revised},
      {"summary", &labels.summary}, {"page", &labels.page}, {"nameA", &labels.name_a}, {"nameB", &labels.name_b}};
  for (const auto& [key, target] : texts) {
    if (!value.contains(key)) return std::unexpected(std::string("missing field `") + key + "`");
    auto text = json_to<std::string>(value[key]);
    if (!text) return std::unexpected(std::string(key) + ": " + text.error());
    *target = std::move(*text);
  }
  // Absent and null are treated alike and leave the map empty. The layout then prints each kind's
  // own name.
  if (value.contains("kinds") && !value["kinds"].is_null()) {
    const Json& kinds = value["kinds"];
    if (!kinds.is_object()) return std::unexpected("kinds: expected an object");
    for (const auto& [kind, label] : kinds.items()) {
      auto text = json_to<std::string>(label);
      if (!text) return std::unexpected("kinds." + kind + ": " + text.error());
      labels.kinds[kind] = std::move(*text);
    }
  }
  return labels;
}

Result<ReportImage> report_page_image(EngineQueue& queue, DocumentId doc, uint32_t page) {
  auto rendered = run_on_engine(queue, kPriorityBackground,
                                [doc, page](Engine& engine) { return render_report_page(engine, doc, page); });
  if (!rendered) return fail(std::move(rendered.error()));
  // A point is 1/72 inch, so 1.25 pixels per point is 72 * 1.25 = 90 dots per inch.
  const JpegSettings settings{.quality = kReportJpegQuality,
                              .dots_per_inch = static_cast<uint16_t>(72 * kReportRenderScale)};
  auto jpeg = encode_jpeg(rendered->image.pixels, rendered->image.width, rendered->image.height, JpegInput::rgbx,
                          settings);
  if (!jpeg) return fail(error_with_message("WRITE_FAILED", jpeg.error().message));
  ReportImage image;
  image.jpeg = std::make_shared<ByteBuffer>(ByteBuffer::copy_of(*jpeg));
  image.pixel_width = rendered->image.width;
  image.pixel_height = rendered->image.height;
  // Both sizes are kept because they serve different ends: the layout scales by points, while the
  // pixel size describes the JPEG in the PDF's image object.
  image.page_width = rendered->size.width;
  image.page_height = rendered->size.height;
  return image;
}

Result<Json> compare_report_job(JobContext& job, const ReportRequest& request) {
  std::vector<ReportPage> pages = layout_summary_pages(request.changes, request.labels);
  const auto pairs = report_page_pairs(request.changes);
  const uint32_t total = static_cast<uint32_t>(pairs.size());
  job.progress(0, total);
  std::vector<ReportImage> images;
  // k counts from 1 so that it doubles as the number of finished pairs. Pair k owns images 2k - 2
  // and 2k - 1, so the third pair has 4 and 5. Without pairs the loop is skipped and the report is
  // its summary pages alone.
  for (uint32_t k = 1; k <= total; ++k) {
    if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
    const auto [page_a, page_b] = pairs[k - 1];
    auto image_a = report_page_image(job.queue(), request.a, page_a);
    if (!image_a) return fail(std::move(image_a.error()));
    auto image_b = report_page_image(job.queue(), request.b, page_b);
    if (!image_b) return fail(std::move(image_b.error()));
    images.push_back(std::move(*image_a));
    images.push_back(std::move(*image_b));
    // Both images must be in the vector already, since the layout takes references to them there.
    pages.push_back(layout_pair_page(pairs[k - 1], images[2 * k - 2], images[2 * k - 1], 2 * k - 2, 2 * k - 1,
                                     request.changes, request.labels));
    job.progress(k, total);
  }
  if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
  auto bytes = build_report_pdf(pages, images);
  if (!bytes) return fail(std::move(bytes.error()));
  if (auto written = write_file_atomic(request.path, (*bytes)->span()); !written) {
    return fail(error_with_message("WRITE_FAILED", written.error().message));
  }
  Json outcome = Json::object();
  outcome["result"] = request.path;
  return outcome;
}
