#pragma once
// The shared corpus of PDF files written by other projects (many damaged).

#include <filesystem>
#include <vector>

// Every .pdf file under the corpus folder, sorted; empty when the corpus is
// not beside the checkout.
std::vector<std::filesystem::path> corpus_pdfs();
