// What the engine benchmarks share: opening a document from bytes in
// memory and the machine's load, printed beside each figure.

#pragma once

#include <string>

#include "pdf/document/documents.h"

// Opens the PDF on the engine; ends the benchmark when it does not open.
DocumentId open_bench_document(Engine& engine, const std::string& pdf);

// The one-minute load average of this machine.
double load_average();

