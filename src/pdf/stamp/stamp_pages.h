#pragma once
// The page list stamp operations address, at the object level.

#include <cstdint>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/engine/engine.h"

// The open document's page count as PDFium reads it; "DOCUMENT_NOT_FOUND".
Result<uint32_t> open_page_count(Engine& engine, DocumentId id);

// The pages of the object-level document in page order. Their number must be
// expected (PDFium's count), or a stamp would land on another page than the
// user chose: "PDF_REWRITE_FAILED" otherwise.
Result<std::vector<QPDFObjectHandle>> stamp_page_list(QPDF& qpdf, uint32_t expected);

// The pages at the indices (all valid), in the indices' order.
std::vector<QPDFObjectHandle> pages_at(const std::vector<QPDFObjectHandle>& pages,
                                       const std::vector<uint32_t>& indices);
