#pragma once
// Owner of one PDFium text page (the characters PDFium extracted from a
// loaded page). The page it was loaded from must outlive it. Engine thread
// only.

#include <utility>

#include "pdf/engine/pdfium_api.h"

class PdfiumTextPage {
 public:
  PdfiumTextPage(const PdfiumApi& api, FPDF_TEXTPAGE text) : api_(&api), text_(text) {}
  PdfiumTextPage(PdfiumTextPage&& other) noexcept
      : api_(other.api_), text_(std::exchange(other.text_, nullptr)) {}
  PdfiumTextPage& operator=(PdfiumTextPage&&) = delete;
  PdfiumTextPage(const PdfiumTextPage&) = delete;
  PdfiumTextPage& operator=(const PdfiumTextPage&) = delete;
  ~PdfiumTextPage() {
    if (text_) api_->FPDFText_ClosePage(text_);
  }
  FPDF_TEXTPAGE get() const { return text_; }
  explicit operator bool() const { return text_ != nullptr; }

 private:
  const PdfiumApi* api_;
  FPDF_TEXTPAGE text_;
};
