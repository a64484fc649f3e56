#pragma once
// "pdf_content_objects": the text and image objects of one page.

#include <cstdint>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// One entry per text or image object whose bounds PDFium can give, in the
// page's object order: {index, kind ("text" or "image"), rect (view space),
// text, fontSize, color, fontName}, the last four null for images. index
// counts every object of the page, listed or not. Changes nothing. Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR".
Result<Json> list_content_objects(Engine& engine, DocumentId id, uint32_t page);
