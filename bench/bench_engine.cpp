/*
 * Opens documents from memory, times edits on them and reads load and memory figures from Linux's
 * /proc. A failure to load, open or edit prints to stderr and exits with status 1, so a failed
 * edit yields no figure. StepMemory takes its baseline at construction and compares the peak with
 * it when asked.
 */
#include "bench_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <memory>
#include <vector>

#include "pdf/engine/pdfium_loader.h"

Engine start_bench_engine() {
  Engine engine;
  const PdfiumLoad& load = load_pdfium_once(default_pdfium_search());
  engine.pdfium = load.api;
  if (!engine.pdfium) {
    std::fprintf(stderr, "PDFium did not load: %s\n", load.error.c_str());
    std::exit(1);
  }
  return engine;
}

DocumentId open_bench_document(Engine& engine, const std::string& pdf) {
  auto bytes = std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}));
  auto state = open_document(engine, std::move(bytes), std::nullopt, "bench.pdf", std::nullopt);
  if (!state) {
    std::fprintf(stderr, "the document did not open: %s\n", state.error().message.c_str());
    std::exit(1);
  }
  return (*state)["id"].get<DocumentId>();
}

double median_edit_ms(Engine& engine, const std::string& pdf, int rounds, const BenchEdit& edit) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const DocumentId id = open_bench_document(engine, pdf);
    const auto start = std::chrono::steady_clock::now();
    auto done = edit(engine, id);
    // The clock stops before the result is checked and the document closed, so neither adds to the
    // time.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!done) {
      std::fprintf(stderr, "the edit failed: %s %s\n", done.error().code.c_str(), done.error().message.c_str());
      std::exit(1);
    }
    times.push_back(ms);
    close_document(engine, id);
  }
  std::sort(times.begin(), times.end());
  // Needs at least one round. Nine rounds give index 4, the middle; four give index 2, the upper
  // of the two middle times.
  return times[times.size() / 2];
}

double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}


namespace {

// A "VmRSS" or "VmHWM" line of /proc/self/status, in kB.
long status_kb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string name;
  long kb = 0;
  while (in >> name) {
    if (name == key + ":") {
      in >> kb;
      return kb;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

}  // namespace

StepMemory::StepMemory() {
  // Free heap pages still resident would raise the baseline and hide memory the step reuses.
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to VmRSS
  // The temporary stream above closes with its statement, so the reset is written before this
  // reading.
  start_kb_ = status_kb("VmRSS");
}

double StepMemory::peak_mb() const { return static_cast<double>(status_kb("VmHWM") - start_kb_) / 1024.0; }
