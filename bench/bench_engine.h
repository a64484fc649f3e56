// What the engine benchmarks share: opening a document from bytes in
// memory, timing an edit on fresh copies, and the machine's load, printed
// beside each figure.

#pragma once

#include <functional>
#include <string>

#include "pdf/document/documents.h"

// An engine with PDFium loaded; ends the benchmark when PDFium does not load.
Engine start_bench_engine();

// Opens the PDF on the engine; ends the benchmark when it does not open.
DocumentId open_bench_document(Engine& engine, const std::string& pdf);

using BenchEdit = std::function<Result<Json>(Engine&, DocumentId)>;

// The median time in milliseconds of edit over rounds, each on the PDF
// opened afresh (the opening not timed); ends the benchmark when an edit
// fails.
double median_edit_ms(Engine& engine, const std::string& pdf, int rounds, const BenchEdit& edit);

// The one-minute load average of this machine.
double load_average();

// The peak resident memory of a step over the memory at its start: made
// when the step starts (memory the allocator holds free is handed back
// first, and the process's peak is reset), read when it ends.
class StepMemory {
 public:
  StepMemory();
  double peak_mb() const;

 private:
  long start_kb_ = 0;
};

