#include "support/test_engine.h"

#include <stdexcept>

#include "pdf/document/documents.h"

EngineHandle& test_engine() {
  static std::shared_ptr<EngineHandle> engine = [] {
    auto started = start_engine(default_pdfium_search());
    if (!started) throw std::runtime_error("the test engine could not start");
    return started;
  }();
  return *engine;
}

DocumentId open_test_document(const std::string& pdf, const std::string& name) {
  auto bytes = std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}));
  auto opened = on_test_engine([bytes, name](Engine& engine) {
    return open_document(engine, bytes, std::nullopt, name, std::nullopt);
  });
  if (!opened) throw std::runtime_error("opening a test document failed: " + opened.error().message);
  return (*opened)["id"].get<DocumentId>();
}
