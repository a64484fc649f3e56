#pragma once
// The engine as command bodies see it: the shared queue, registered with the
// shell under the key "state". Starting the engine starts its thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "pdf/engine/engine_queue.h"
#include "pdf/engine/pdfium_loader.h"
#include "pdf/search/search_registry.h"

struct EngineHandle {
  std::shared_ptr<EngineQueue> queue;
  // Running text searches, and the last search id given out (the first is 1).
  SearchRegistry searches;
  std::atomic<uint64_t> next_search{0};
};

// Work the engine may do ahead, while it waits for its first document. The
// window wants it: it starts once and shows pages soon after. A short run of
// the headless driver may never render, and writing 16 MiB ahead would
// double its time to the first answer; without it the first page pays for
// the memory when drawn. (The system fonts need no work ahead: PDFium reads
// the stored font list, about 1 ms, when a page first needs a font.)
struct EngineWarmUp {
  // Memory for the first page bitmap, written on a thread of its own.
  bool render_memory = true;
};

// Starts the "pdf-engine" thread, which loads PDFium (once per process) and
// then serves the queue forever. Returns null when the thread cannot start.
std::shared_ptr<EngineHandle> start_engine(PdfiumSearch search, EngineWarmUp warm_up = {});
