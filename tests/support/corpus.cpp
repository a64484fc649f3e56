#include "support/corpus.h"

#include <algorithm>
#include <cstdlib>

#include "files/pdf_file.h"

namespace fs = std::filesystem;

std::vector<fs::path> corpus_pdfs() {
  std::vector<fs::path> files;
  std::error_code error;
  // A worktree beside the checkout can name the shared corpus itself.
  const char* chosen = std::getenv("QV_CORPUS_DIR");
  const fs::path root(chosen && *chosen ? chosen : QV_CORPUS_DIR);
  if (!fs::is_directory(root, error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (entry.is_regular_file() && is_pdf_path(entry.path().string())) files.push_back(entry.path());
  }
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
    if (run.reply(k).contains("ok")) opened.push_back(files[k]);
  }
  return opened;
}
