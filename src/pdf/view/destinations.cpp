#include "pdf/view/destinations.h"

std::optional<uint32_t> destination_page(const PdfiumDocument& pdf, FPDF_DEST dest) {
  if (!dest) return std::nullopt;
  const int index = pdf.api().FPDFDest_GetDestPageIndex(pdf.get(), dest);
  if (index < 0) return std::nullopt;
  return static_cast<uint32_t>(index);
}

std::optional<uint32_t> target_page(const PdfiumDocument& pdf, FPDF_DEST dest, FPDF_ACTION action) {
  const PdfiumApi& api = pdf.api();
  const unsigned long type = action ? api.FPDFAction_GetType(action) : kPdfActionUnsupported;
  if (dest && (type == kPdfActionRemoteGoTo || type == kPdfActionEmbeddedGoTo)) {
    // The same destination object means it is the action's; when PDFium will
    // not hand out the action's destination, the two cannot be told apart.
    FPDF_DEST action_dest = api.FPDFAction_GetDest(pdf.get(), action);
    if (!action_dest || action_dest == dest) dest = nullptr;
  }
  if (auto page = destination_page(pdf, dest)) return page;
  if (action && type == kPdfActionGoTo) {
    return destination_page(pdf, api.FPDFAction_GetDest(pdf.get(), action));
  }
  return std::nullopt;
}
