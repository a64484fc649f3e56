#pragma once
// Part of the content edit route that landed before, kept for the benchmark
// that compares it with the current one. PDFium drops inline images
// (BI ... EI) when it writes a page's content back, so that route first
// turned them into image XObjects at the object level, drawn at the same
// place in the same order. Engine thread only.

#include <cstdint>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/engine/engine.h"

// Inside a PDFium change of the edit protocol: when page (of the snapshot,
// the document's bytes from before the change) draws inline images, the
// converted document is reopened and put in place of document.pdf; the
// change then goes on with the new one. Undo returns to the snapshot, inline
// images included. Pages without inline images cost one object-level read
// and change nothing. Errors: "PDF_REWRITE_FAILED" and the reopening's errors.
Status keep_inline_images(Engine& engine, DocumentId id, OpenDocument& document, const SharedBytes& snapshot,
                          uint32_t page);
