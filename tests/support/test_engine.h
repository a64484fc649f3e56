#pragma once
// One engine thread for every in-process test of this test binary (PDFium
// must only ever be used from one thread), and helpers to reach it.

#include <optional>
#include <string>

#include "pdf/engine/engine_call.h"

// Started on first use; lives until the process ends.
EngineHandle& test_engine();

// Opens PDF bytes on the test engine; the new document's id.
DocumentId open_test_document(const std::string& pdf, const std::string& name = "test.pdf");

// The same for bytes that may not open (corpus files, a wrong password): the
// engine's failure instead of an exception.
Result<DocumentId> try_open_test_document(const std::string& pdf, const std::string& name = "test.pdf",
                                          std::optional<std::string> password = std::nullopt);

// Runs work on the test engine and waits for its result.
template <class Work>
auto on_test_engine(Work work) {
  return run_on_engine(*test_engine().queue, kPriorityCommand, std::move(work));
}
