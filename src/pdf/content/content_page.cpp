/*
 * Wraps the PDFium page and object calls of a content edit, turning the failures they report into
 * command errors, and does the affine arithmetic for placing things on a page. check_content_page
 * comes first and yields the document, load_content_page then gives an owning page handle, and the
 * object functions work on raw handles that are valid only while that page stays loaded.
 * view_to_page_matrix supplies the matrix that view_box_matrix sends its corners through.
 */
#include "pdf/content/content_page.h"

#include <string>

#include "pdf/document/documents.h"

Result<OpenDocument*> check_content_page(Engine& engine, DocumentId id, uint32_t page) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  if (page >= (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  return *document;
}

CommandError pdfium_step_error(std::string_view what) {
  return error_from_pdfium("PDFIUM_ERROR", "PDFium could not " + std::string(what));
}

Result<PdfiumPage> load_content_page(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page) {
  PdfiumPage loaded(api, api.FPDF_LoadPage(document, static_cast<int>(page)));
  if (!loaded) return fail(pdfium_step_error("load page " + std::to_string(page)));
  return loaded;
}

Result<FPDF_PAGEOBJECT> page_object_at(const PdfiumApi& api, FPDF_PAGE page, uint32_t index) {
  const int count = api.FPDFPage_CountObjects(page);
  // The sign is tested before the cast: a count of -1 would become 4294967295 and let almost any
  // index through.
  if (count < 0 || index >= static_cast<uint32_t>(count)) return fail(command_error("OBJECT_NOT_FOUND"));
  FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, static_cast<int>(index));
  if (!object) return fail(command_error("OBJECT_NOT_FOUND"));
  return object;
}

Status generate_page_content(const PdfiumApi& api, FPDF_PAGE page) {
  if (!api.FPDFPage_GenerateContent(page)) return fail(pdfium_step_error("regenerate the page content"));
  return {};
}

Result<AffineMatrix> page_object_matrix(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  FS_MATRIX m{};
  if (!api.FPDFPageObj_GetMatrix(object, &m)) return fail(pdfium_step_error("read the matrix of the page object"));
  return AffineMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
}

void transform_page_object(const PdfiumApi& api, FPDF_PAGEOBJECT object, const AffineMatrix& m) {
  api.FPDFPageObj_Transform(object, m.a, m.b, m.c, m.d, m.e, m.f);
}

AffineMatrix as_affine(const PageMatrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

// The matrix {2, 0, 0, 3, 10, 20} takes (1, 1) to (12, 23).
PointF apply_matrix(const AffineMatrix& m, PointF p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

Result<AffineMatrix> view_to_page_matrix(const PdfiumApi& api, FPDF_PAGE page) {
  return invert_matrix(as_affine(page_view_matrix(api, page)));
}

AffineMatrix view_box_matrix(const AffineMatrix& to_page, PointF lower_left, PointF lower_right, PointF upper_left) {
  const PointF p0 = apply_matrix(to_page, lower_left);
  const PointF p1 = apply_matrix(to_page, lower_right);
  const PointF p2 = apply_matrix(to_page, upper_left);
  // The edges from p0 become the images of the unit vectors: p0 (10, 20), p1 (30, 20) and p2 (10,
  // 25) give {20, 0, 0, 5, 10, 20}.
  return {p1.x - p0.x, p1.y - p0.y, p2.x - p0.x, p2.y - p0.y, p0.x, p0.y};
}
