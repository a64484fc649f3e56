/*
 * Runs an export in two phases. The first loop reads each page on the engine and rebuilds it on
 * the calling worker, keeping the finished layouts in memory. Only when all pages are there is the
 * body size computed and handed with the layouts to the writer for the requested kind. An error at
 * any step ends the export and is passed up.
 */
#include "pdf/convert/layout_export.h"

#include <system_error>

#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/convert/export_paths.h"
#include "pdf/convert/layout/build_page_layout.h"
#include "pdf/convert/layout/layout_rules.h"
#include "pdf/convert/layout/page_content_extraction.h"
#include "pdf/convert/markup/docx_writer.h"
#include "pdf/convert/markup/html_writer.h"
#include "pdf/convert/markup/markdown_writer.h"
#include "pdf/engine/engine_call.h"

namespace {

using Outputs = std::vector<std::filesystem::path>;

// A view, not a copy: the text must outlive the returned span.
std::span<const uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Status write_output(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  return write_error(write_file_atomic(path, bytes));
}

Result<Outputs> write_markdown_files(const std::vector<PageLayout>& layouts, float body,
                                     const std::filesystem::path& export_path) {
  // The folder's bare name goes into the text, while its full path is used for writing, so the
  // links stay relative to the Markdown file.
  const std::filesystem::path folder = images_folder_name(export_path);
  const MarkdownExport markdown = write_markdown(layouts, path_text(folder.filename()), body);
  Outputs outputs;
  // An export without pictures creates no folder.
  if (!markdown.pictures.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(error_with_message("WRITE_FAILED", error.message()));
    for (const MarkdownPicture& picture : markdown.pictures) {
      const std::filesystem::path path = folder / picture.name;
      const std::span<const uint8_t> bytes = picture.png ? picture.png->span() : std::span<const uint8_t>();
      if (auto written = write_output(path, bytes); !written) return fail(std::move(written.error()));
      outputs.push_back(path);
    }
  }
  // The text follows the pictures, so when a picture fails to write, this run writes no text that
  // refers to it.
  if (auto written = write_output(export_path, text_bytes(markdown.text)); !written) {
    return fail(std::move(written.error()));
  }
  outputs.push_back(export_path);
  return outputs;
}

}  // namespace

Result<Outputs> export_layout(JobContext& job, const ExportRequest& request, const std::vector<uint32_t>& pages,
                              const std::filesystem::path& export_path) {
  const auto total = static_cast<uint32_t>(pages.size());
  std::vector<PageLayout> layouts;
  layouts.reserve(pages.size());
  for (uint32_t k = 0; k < total; ++k) {
    if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
    // Copied into locals so that the engine task holds its own values and no reference to the
    // request.
    const DocumentId doc = request.doc;
    const uint32_t page = pages[k];
    auto content = run_on_engine(job.queue(), kPriorityBackground,
                                 [doc, page](Engine& engine) { return extract_page_content(engine, doc, page); });
    if (!content) return fail(std::move(content.error()));
    // The layout owns its texts and bytes, so the raw glyphs can be released at the end of each
    // round.
    layouts.push_back(build_page_layout(*content));
    job.progress(k + 1, total);
  }
  // The last look at cancellation: the writing below runs to its end or to an error.
  if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
  // Needs every page, since one body size must serve the whole export for headings to be ranked
  // alike throughout.
  const float body = body_font_size(layouts);

  switch (request.kind) {
    case ExportKind::docx: {
      auto package = write_docx(layouts, body);
      if (!package) return fail(std::move(package.error()));
      if (auto written = write_output(export_path, *package); !written) return fail(std::move(written.error()));
      return Outputs{export_path};
    }
    case ExportKind::html: {
      const std::string html = write_html(layouts, export_title(export_path), body);
      if (auto written = write_output(export_path, text_bytes(html)); !written) {
        return fail(std::move(written.error()));
      }
      return Outputs{export_path};
    }
    case ExportKind::md: return write_markdown_files(layouts, body, export_path);
    default: return fail(error_with_message("INTERNAL", "not a layout export kind"));
  }
}
