/*
 * Gathers PDF paths from two folder trees into one sorted list, then narrows that list to the
 * files that a single driver run answers with "ok". A path's position in the sorted list doubles
 * as its request id, so replies are matched to files by index alone.
 */
#include "support/corpus.h"

#include <algorithm>
#include <cstdlib>

#include "files/pdf_file.h"

namespace fs = std::filesystem;

namespace {

void add_pdfs_under(const fs::path& root, std::vector<fs::path>& files) {
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (entry.is_regular_file() && is_pdf_path(entry.path().string())) files.push_back(entry.path());
  }
}

}  // namespace

std::vector<fs::path> corpus_pdfs() {
  std::vector<fs::path> files;
  std::error_code error;
  // QV_CORPUS_DIR in the environment names another place for it (a
  // checkout that does not sit beside the shared folder).
  const char* from_environment = std::getenv("QV_CORPUS_DIR");
  const fs::path root(from_environment && *from_environment ? from_environment : QV_CORPUS_DIR);
  // Returning before the own files are added keeps a missing main folder from producing a partial
  // corpus.
  if (!fs::is_directory(root, error)) return files;
  add_pdfs_under(root, files);
  add_pdfs_under(QV_OWN_CORPUS_DIR, files);
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> corpus_pdfs_that_open(const DriverOptions& options) {
  const std::vector<fs::path> files = corpus_pdfs();
  std::vector<DriverJson> opens;
  for (size_t k = 0; k < files.size(); ++k) opens.push_back(request(k, "pdf_open", {{"path", files[k].string()}}));
  const DriverRun run = run_driver(opens, options);
  std::vector<fs::path> opened;
  for (size_t k = 0; k < files.size(); ++k) {
    // reply throws when an id has no line, so a driver that stops midway raises an error here
    // instead of shortening the list.
    if (run.reply(k).contains("ok")) opened.push_back(files[k]);
  }
  return opened;
}
