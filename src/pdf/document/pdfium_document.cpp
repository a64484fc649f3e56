/*
 * Ties the lifetimes of a PDFium document, its form-fill handle, the block that handle points to
 * and the source bytes together. Construction sets up the form at once; moving hands all of it
 * over and leaves the source without handles. Destruction and move assignment share one closing
 * routine, whose order matters because each resource depends on those released after it.
 */
#include "pdf/document/pdfium_document.h"

#include <utility>

PdfiumDocument::PdfiumDocument(const PdfiumApi& api, FPDF_DOCUMENT document, SharedBytes bytes)
    : api_(&api), document_(document), bytes_(std::move(bytes)) {
  set_up_form();
}

// The handles are nulled in the source so its destructor closes nothing. Moving the unique_ptr
// leaves the block at its address, so the pointer PDFium holds stays valid.
PdfiumDocument::PdfiumDocument(PdfiumDocument&& other) noexcept
    : api_(other.api_),
      document_(std::exchange(other.document_, nullptr)),
      form_(std::exchange(other.form_, nullptr)),
      form_info_(std::move(other.form_info_)),
      bytes_(std::move(other.bytes_)),
      source_names_(std::move(other.source_names_)),
      changed_in_memory_(other.changed_in_memory_) {}

PdfiumDocument& PdfiumDocument::operator=(PdfiumDocument&& other) noexcept {
  if (this != &other) {
    // Must come before api_ is replaced, since the old handles are closed through the old table.
    close();
    api_ = other.api_;
    document_ = std::exchange(other.document_, nullptr);
    form_ = std::exchange(other.form_, nullptr);
    form_info_ = std::move(other.form_info_);
    bytes_ = std::move(other.bytes_);
    source_names_ = std::move(other.source_names_);
    changed_in_memory_ = other.changed_in_memory_;
  }
  return *this;
}

PdfiumDocument::~PdfiumDocument() { close(); }

const SourceNames& PdfiumDocument::source_names() const {
  // Read once and cached until close. A document without bytes reads an empty view.
  if (!source_names_) {
    const std::string_view file =
        bytes_ ? std::string_view(reinterpret_cast<const char*>(bytes_->data()), bytes_->size()) : std::string_view();
    source_names_ = std::make_shared<const SourceNames>(read_source_names(file));
  }
  return *source_names_;
}

void PdfiumDocument::set_up_form() {
  form_info_ = std::make_unique<FPDF_FORMFILLINFO>();
  form_info_->version = 2;
  FPDF_FORMHANDLE handle = api_->FPDFDOC_InitFormFillEnvironment(document_, form_info_.get());
  if (!handle) {
    form_info_.reset();
    return;
  }
  const int form_type = api_->FPDF_GetFormType(document_);
  // Types 1 to 3 are kept as forms. For others, such as 0 for no form, the environment is left at
  // once and form() stays null.
  if (form_type >= 1 && form_type <= 3) {
    form_ = handle;
  } else {
    api_->FPDFDOC_ExitFormFillEnvironment(handle);
    form_info_.reset();
  }
}

void PdfiumDocument::release_form() {
  if (form_) api_->FPDFDOC_ExitFormFillEnvironment(form_);
  form_ = nullptr;
  form_info_.reset();
}

void PdfiumDocument::close() {
  // The form handle goes first, while its document and info block still exist. With both handles
  // null, as after a move, api_ is not touched, so a default-constructed object can be closed too.
  if (form_) api_->FPDFDOC_ExitFormFillEnvironment(form_);
  form_ = nullptr;
  form_info_.reset();
  if (document_) api_->FPDF_CloseDocument(document_);
  document_ = nullptr;
  bytes_.reset();
  source_names_.reset();
}
