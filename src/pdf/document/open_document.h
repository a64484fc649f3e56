#pragma once
// One open document as the engine keeps it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/pdfium_document.h"
#include "pdf/history/history.h"
#include "pdf/text/page_text_cache.h"

using DocumentId = uint32_t;

struct PageSize {
  float width = 0;
  float height = 0;
};

// Bytes that are the document's content at one history state exactly as a
// save should write them.
struct KeptBytes {
  uint64_t state = 0;
  SharedBytes bytes;
};

struct OpenDocument {
  PdfiumDocument pdf;
  History history;
  // Shown for the document: its file name, or "document.pdf".
  std::string name;
  // Every open password known for the document, oldest first.
  std::vector<std::string> passwords;
  // One entry per page; its length is the page count.
  std::vector<PageSize> page_sizes;
  std::optional<std::string> path;
  // The open password the current PDFium document was loaded with.
  std::optional<std::string> password;
  // The file asks for a password to open: the empty password does not open
  // it (an owner password held for a file anyone can open does not count).
  bool open_password_required = false;
  // Extracted page texts, dropped whenever the document changes.
  PageTextCache text_cache;
  uint64_t file_size = 0;
  uint64_t revision = 1;
  // What a size reduction committed, as its writer laid it out (object
  // streams included): while the history is at that state, saving writes
  // these bytes, where PDFium's own save would write every object out again
  // uncompressed, larger than the reduction reported.
  std::optional<KeptBytes> kept_bytes;

  uint32_t page_count() const { return static_cast<uint32_t>(page_sizes.size()); }
};
