#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <string_view>
#include <thread>

#include "pdf/engine/engine.h"
#include "pdf/engine/engine_handle.h"
#include "pdf/engine/system_font_info.h"

namespace {

[[noreturn]] void run_engine(PdfiumSearch search, EngineWarmUp warm_up, std::shared_ptr<EngineQueue> queue) {
  pthread_setname_np(pthread_self(), "pdf-engine");
  Engine engine;
  // Written while PDFium loads and the first document opens.
  if (warm_up.render_memory) engine.render_cache.warm = WarmBuffer::start();
  const PdfiumLoad& load = load_pdfium_once(search);
  engine.pdfium = load.api;
  engine.pdfium_error = load.error;
  if (engine.pdfium) {
    // Before any document: PDFium enumerates the system fonts once, from
    // the list stored between runs rather than by walking the folders.
    // QV_SYSTEM_FONT_LIST=off keeps PDFium's own source (a way out should
    // the stored list ever be wrong, and the reference the tests compare to).
    const char* choice = std::getenv("QV_SYSTEM_FONT_LIST");
    if (!choice || std::string_view(choice) != "off") {
      install_system_font_list(*engine.pdfium, default_system_font_source());
    }
  }
  for (;;) {
    EngineJob job = queue->take_next();
    try {
      job.job(engine);
    } catch (...) {
      // A job that throws is dropped like a withdrawn one: its reply answers
      // "CANCELLED" when the closure is destroyed, and the engine goes on
      // with every document it holds.
    }
  }
}

}  // namespace

std::shared_ptr<EngineHandle> start_engine(PdfiumSearch search, EngineWarmUp warm_up) {
  auto handle = std::make_shared<EngineHandle>();
  handle->queue = std::make_shared<EngineQueue>();
  try {
    std::thread(run_engine, std::move(search), warm_up, handle->queue).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return handle;
}
