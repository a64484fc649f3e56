#pragma once
// The shared corpus of PDF files written by other projects (many damaged).

#include <filesystem>
#include <vector>

#include "support/driver.h"

// Every .pdf file under the corpus folder (the environment's QV_CORPUS_DIR
// when set, else the one beside the checkout) and under this project's own
// robustness files (tests/corpus, files no outside corpus has, such as one
// with an object numbered 2147483647), sorted; empty when the corpus folder
// is not there.
std::vector<std::filesystem::path> corpus_pdfs();

// The corpus files the driver opens, found by one run that opens them all,
// in corpus order: a later run that opens them one at a time, closing each
// before the next, gives the k-th of them document id k + 1.
std::vector<std::filesystem::path> corpus_pdfs_that_open(const DriverOptions& options);
