#pragma once
// Owner of one PDFium document: the document handle, its form-fill handle
// when the document has a form, and the bytes PDFium reads from for the
// document's whole life. Closing releases the form handle, then the
// document, then the bytes. Engine thread only.

#include <memory>

#include "lib/bytes.h"
#include "pdf/document/saved_names.h"
#include "pdf/engine/pdfium_api.h"

class PdfiumDocument {
 public:
  PdfiumDocument() = default;
  // Takes ownership of an open document loaded from bytes.
  PdfiumDocument(const PdfiumApi& api, FPDF_DOCUMENT document, SharedBytes bytes);
  PdfiumDocument(PdfiumDocument&& other) noexcept;
  PdfiumDocument& operator=(PdfiumDocument&& other) noexcept;
  PdfiumDocument(const PdfiumDocument&) = delete;
  PdfiumDocument& operator=(const PdfiumDocument&) = delete;
  ~PdfiumDocument();

  FPDF_DOCUMENT get() const { return document_; }
  // Null when the document has no form.
  FPDF_FORMHANDLE form() const { return form_; }
  const PdfiumApi& api() const { return *api_; }
  // The bytes it was loaded from.
  const SharedBytes& bytes() const { return bytes_; }
  // What the names of the loaded bytes need when PDFium saves them
  // (saved_names.h), read from the bytes on first use.
  const SourceNames& source_names() const;
  // Whether it is still what bytes() holds: nothing changed it in memory
  // since it was loaded (see mark_changed_in_memory).
  bool as_loaded() const { return !changed_in_memory_; }
  // Called before anything changes the document through PDFium (pages,
  // page objects, annotations): its bytes then no longer hold what it shows.
  void mark_changed_in_memory() { changed_in_memory_ = true; }
  explicit operator bool() const { return document_ != nullptr; }
  // Releases the form-fill handle: the document is then treated as having no
  // form.
  void release_form();

 private:
  void set_up_form();
  void close();

  const PdfiumApi* api_ = nullptr;
  FPDF_DOCUMENT document_ = nullptr;
  FPDF_FORMHANDLE form_ = nullptr;
  // PDFium keeps a pointer to this block for as long as the form handle lives.
  std::unique_ptr<FPDF_FORMFILLINFO> form_info_;
  SharedBytes bytes_;
  mutable std::shared_ptr<const SourceNames> source_names_;
  bool changed_in_memory_ = false;
};

// Owner of one loaded page.
class PdfiumPage {
 public:
  PdfiumPage(const PdfiumApi& api, FPDF_PAGE page) : api_(&api), page_(page) {}
  PdfiumPage(PdfiumPage&& other) noexcept : api_(other.api_), page_(other.page_) { other.page_ = nullptr; }
  PdfiumPage& operator=(PdfiumPage&&) = delete;
  PdfiumPage(const PdfiumPage&) = delete;
  PdfiumPage& operator=(const PdfiumPage&) = delete;
  ~PdfiumPage() {
    if (page_) api_->FPDF_ClosePage(page_);
  }
  FPDF_PAGE get() const { return page_; }
  explicit operator bool() const { return page_ != nullptr; }

 private:
  const PdfiumApi* api_;
  FPDF_PAGE page_;
};

// Owns a page object that is on no page yet (a new image, say); destroys it
// unless released (FPDFPage_InsertObject hands it to the page).
class PdfiumPageObject {
 public:
  PdfiumPageObject(const PdfiumApi& api, FPDF_PAGEOBJECT object) : api_(&api), object_(object) {}
  PdfiumPageObject(PdfiumPageObject&& other) noexcept : api_(other.api_), object_(other.object_) {
    other.object_ = nullptr;
  }
  PdfiumPageObject& operator=(PdfiumPageObject&&) = delete;
  PdfiumPageObject(const PdfiumPageObject&) = delete;
  PdfiumPageObject& operator=(const PdfiumPageObject&) = delete;
  ~PdfiumPageObject() {
    if (object_) api_->FPDFPageObj_Destroy(object_);
  }
  FPDF_PAGEOBJECT get() const { return object_; }
  FPDF_PAGEOBJECT release() {
    FPDF_PAGEOBJECT object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  const PdfiumApi* api_;
  FPDF_PAGEOBJECT object_;
};
