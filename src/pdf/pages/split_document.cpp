/*
 * Splits an open document into several new PDF files in an existing folder. The folder is checked
 * before the document is looked up, then the mode is turned into a list of parts. Each part is
 * exported and written before the next one starts, so at most one part's bytes are held at a time.
 * The answer lists the paths actually used, which can differ from the planned names when those
 * were taken.
 */
#include <sys/stat.h>

#include <filesystem>

#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/document/documents.h"
#include "pdf/pages/new_documents.h"
#include "pdf/view/outline.h"

namespace fs = std::filesystem;

namespace {

// The error_code overload keeps a missing or unreadable path from throwing; it reads as false.
bool is_folder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Any failure of stat counts as free. That is only a first guess, because write_new_file_atomic
// still reports a file that exists.
bool name_taken(const fs::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

std::vector<BookmarkMark> top_level_marks(const PdfiumDocument& pdf) {
  uint32_t budget = kOutlineNodeBudget;
  FPDF_BOOKMARK first = pdf.api().FPDFBookmark_GetFirstChild(pdf.get(), nullptr);
  std::vector<BookmarkMark> marks;
  // Only the top level is used; walking one level deep keeps the children out.
  for (auto& item : walk_outline(pdf, first, kOutlineMaxDepth, budget)) {
    // Bookmarks that lead to no page cannot start a part and are dropped.
    if (item.page) marks.push_back({*item.page, std::move(item.title)});
  }
  return marks;
}

// Bookmarks are the remaining case once the other two are ruled out, so a new alternative in
// SplitMode needs its own test before the last line.
Result<std::vector<SplitPart>> plan_parts(const OpenDocument& document, const SplitMode& mode) {
  const uint32_t count = document.page_count();
  if (const auto* every = std::get_if<SplitEvery>(&mode)) return split_every(count, every->pages);
  if (const auto* ranges = std::get_if<SplitByRanges>(&mode)) return split_by_ranges(count, ranges->ranges);
  return split_by_bookmarks(count, top_level_marks(document.pdf));
}

// Writes bytes under base + ".pdf" in folder, or the first of
// base + " (2).pdf", " (3).pdf", ... that is free; answers the path written.
Result<fs::path> write_under_free_name(const fs::path& folder, const std::string& base,
                                       std::span<const uint8_t> bytes) {
  // k = 1 is the plain name and numbering starts at 2: with "a-1.pdf" and "a-1 (2).pdf" present,
  // "a-1 (3).pdf" is written. Errors other than FILE_EXISTS end the loop, since another name would
  // not help.
  for (uint64_t k = 1;; ++k) {
    const fs::path candidate = folder / (k == 1 ? base + ".pdf" : base + " (" + std::to_string(k) + ").pdf");
    if (name_taken(candidate)) continue;
    auto written = write_new_file_atomic(candidate, bytes);
    if (written) return candidate;
    // Someone created it after the test: it stays, and the next name is tried.
    if (written.error().code != "FILE_EXISTS") return fail(std::move(written.error()));
  }
}

}  // namespace

Result<Json> split_document(Engine& engine, DocumentId id, const SplitMode& mode, const std::string& folder) {
  if (auto named = require_output_folder(folder); !named) return fail(std::move(named.error()));
  if (!is_folder(folder)) return fail(command_error("FOLDER_NOT_FOUND"));
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  auto parts = plan_parts(**document, mode);
  if (!parts) return fail(std::move(parts.error()));
  const std::string stem = split_file_stem((*document)->name);

  Json written = Json::array();
  for (size_t i = 0; i < parts->size(); ++i) {
    const SplitPart& part = (*parts)[i];
    if (part.pages.empty()) continue;
    // A failure here or in the write below ends the split; files written for earlier parts stay in
    // the folder.
    auto bytes = export_pages(engine, id, part.pages);
    if (!bytes) return fail(std::move(bytes.error()));
    // The number is the part's place in the plan, so a skipped empty part leaves a gap in the
    // numbering.
    auto path = write_under_free_name(folder, split_part_name(stem, i + 1, part.title), (*bytes)->span());
    if (!path) return fail(std::move(path.error()));
    written.push_back(path->string());
  }
  return written;
}
