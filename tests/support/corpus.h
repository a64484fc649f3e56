#pragma once
// The shared corpus of PDF files written by other projects (many damaged).

#include <filesystem>
#include <vector>

#include "support/driver.h"

// Every .pdf file under the corpus folder (the environment's QV_CORPUS_DIR
// when set, else the one beside the checkout), sorted; empty when there is
// none.
std::vector<std::filesystem::path> corpus_pdfs();

// The corpus files the driver opens, found by one run that opens them all,
// in corpus order: a later run that opens them one at a time, closing each
// before the next, gives the k-th of them document id k + 1.
std::vector<std::filesystem::path> corpus_pdfs_that_open(const DriverOptions& options);
