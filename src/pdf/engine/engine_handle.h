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

// Starts the "pdf-engine" thread, which loads PDFium (once per process) and
// then serves the queue forever. Returns null when the thread cannot start.
std::shared_ptr<EngineHandle> start_engine(PdfiumSearch search);
