/*
 * Builds an Engine on the shared PDFium load and opens PDF bytes in it. Failures are recorded
 * without stopping the test, so both functions still return, with a null pdfium or with id 0, and
 * callers go on from there.
 */
#include "support/engine.h"

#include <gtest/gtest.h>

#include "pdf/document/documents.h"
#include "pdf/engine/pdfium_loader.h"

Engine make_test_engine() {
  Engine engine;
  const PdfiumLoad& load = load_pdfium_once(default_pdfium_search());
  engine.pdfium = load.api;
  engine.pdfium_error = load.error;
  EXPECT_NE(engine.pdfium, nullptr) << engine.pdfium_error;
  return engine;
}

DocumentId open_test_document(Engine& engine, const std::string& pdf) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(pdf.data());
  auto bytes = std::make_shared<ByteBuffer>(ByteBuffer::copy_of({data, pdf.size()}));
  auto state = open_document(engine, std::move(bytes), std::nullopt, "test.pdf", std::nullopt);
  if (!state) {
    ADD_FAILURE() << "the test document did not open: " << state.error().code << " " << state.error().message;
    return 0;
  }
  return (*state)["id"].get<DocumentId>();
}
