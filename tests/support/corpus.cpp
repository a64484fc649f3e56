#include "support/corpus.h"

#include <algorithm>

#include "files/pdf_file.h"

namespace fs = std::filesystem;

std::vector<fs::path> corpus_pdfs() {
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path root(QV_CORPUS_DIR);
  if (!fs::is_directory(root, error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (entry.is_regular_file() && is_pdf_path(entry.path().string())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}
