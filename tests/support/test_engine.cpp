/*
 * Keeps one engine for the whole process and opens PDF bytes on it, either handing back the
 * failure or throwing it.
 */
#include "support/test_engine.h"

#include <stdexcept>

#include "pdf/document/documents.h"

EngineHandle& test_engine() {
  // The initializer runs once, even with concurrent first calls; if it throws, the next call tries
  // again.
  static std::shared_ptr<EngineHandle> engine = [] {
    auto started = start_engine(default_pdfium_search());
    if (!started) throw std::runtime_error("the test engine could not start");
    return started;
  }();
  return *engine;
}

Result<DocumentId> try_open_test_document(const std::string& pdf, const std::string& name,
                                          std::optional<std::string> password) {
  // The lambda shares ownership of a copy, so the bytes do not depend on the caller's string.
  auto bytes = std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}));
  auto opened = on_test_engine([bytes, name, password](Engine& engine) {
    return open_document(engine, bytes, std::nullopt, name, password);
  });
  if (!opened) return fail(std::move(opened.error()));
  return (*opened)["id"].get<DocumentId>();
}

DocumentId open_test_document(const std::string& pdf, const std::string& name) {
  auto opened = try_open_test_document(pdf, name);
  if (!opened) throw std::runtime_error("opening a test document failed: " + opened.error().message);
  return *opened;
}
