#include "pdf/engine/font_warmup.h"

#include <cstdio>
#include <string>

#include "pdf/document/pdfium_document.h"

namespace {

// A complete one-page file with a correct cross-reference table, so that
// PDFium parses it without repairing it.
std::string font_warmup_pdf() {
  const char* objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R "
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
      "/Encoding /WinAnsiEncoding >> >> >> >>",
      "<< /Length 22 >>\nstream\nBT /F1 12 Tf (a) Tj ET\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 5\n0000000000 65535 f \n";
  int number = 1;
  for (const char* object : objects) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    xref += entry;
    pdf += std::to_string(number++) + " 0 obj\n" + object + "\nendobj\n";
  }
  const size_t xref_at = pdf.size();
  pdf += xref + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

void warm_font_mapping(const PdfiumApi& api) {
  const std::string pdf = font_warmup_pdf();
  FPDF_DOCUMENT handle = api.FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
  if (!handle) return;
  // The document reads from pdf, which outlives it.
  PdfiumDocument document(api, handle, nullptr);
  // Parsing the page's content loads F1, which maps Helvetica to a system
  // font and so enumerates the installed fonts once for the process.
  PdfiumPage page(api, api.FPDF_LoadPage(document.get(), 0));
}
