#pragma once
// Turning a LoadedImage into a PDFium image object. Engine thread only.

#include "lib/command_error.h"
#include "pdf/document/pdfium_document.h"
#include "pdf/images/loaded_image.h"

// A new image object of pdf holding the picture, with the identity matrix
// (its pixel size is the image's width and height; the caller sets the
// matrix and puts it on a page). A JPEG is stored unchanged (DCT-encoded);
// RGBA pixels go in as a BGRA bitmap. Error: "PDFIUM_ERROR"; nothing is left
// behind on failure.
Result<PdfiumPageObject> create_image_object(const PdfiumDocument& pdf, const LoadedImage& image);
