#pragma once
// Turning a LoadedImage into a PDFium image object. Engine thread only.

#include "lib/command_error.h"
#include "pdf/document/pdfium_document.h"
#include "pdf/images/loaded_image.h"

// Owns an image object that is on no page yet; destroys it unless released
// (FPDFPage_InsertObject hands it to the page).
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

// A new image object of pdf holding the picture, with the identity matrix
// (its pixel size is the image's width and height; the caller sets the
// matrix and puts it on a page). A JPEG is stored unchanged (DCT-encoded);
// RGBA pixels go in as a BGRA bitmap. Error: "PDFIUM_ERROR"; nothing is left
// behind on failure.
Result<PdfiumPageObject> create_image_object(const PdfiumDocument& pdf, const LoadedImage& image);
