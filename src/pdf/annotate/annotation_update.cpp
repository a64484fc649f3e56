/*
 * Changes an annotation by reading it into an AnnotationInfo, applying the Spec to that and
 * building a new dictionary from the result. edit_annotation checks the id and that PDFium is
 * there, then passes rewrite_annotation as the change to apply_annotation_edit. Geometry is in
 * view space from read_annotation until build_annotation_dict, which gets the matrix back to PDF
 * space. The stamp's picture is not part of AnnotationInfo, so it is carried over separately as an
 * object handle.
 */
#include "pdf/annotate/annotation_update.h"

#include "pdf/annotate/annotation_add.h"
#include "pdf/annotate/annotation_changes.h"
#include "pdf/annotate/annotation_dict.h"
#include "pdf/annotate/annotation_listing.h"
#include "pdf/annotate/find_annotation.h"
#include "pdf/forms/appearance_builder.h"
#include "pdf/document/documents.h"
#include "pdf/annotate/annotation_edit_protocol.h"
#include "pdf/forms/page_view_transform.h"
#include "pdf/objects/object_id.h"
#include "pdf/objects/object_readers.h"

namespace {

// The image an image stamp's generated appearance draws ("/Im0"), when the
// appearance is the program's own; none otherwise.
std::optional<QPDFObjectHandle> generated_stamp_image(QPDFObjectHandle annotation) {
  auto ap = dict_get_dict(annotation, "/AP");
  if (!ap) return std::nullopt;
  QPDFObjectHandle normal = ap->getKey("/N");
  // The marker key sits in the stream's own dictionary; without it the appearance came from
  // elsewhere and its resources are not relied on.
  if (!normal.isStream() || !normal.getDict().hasKey(kGeneratedAppearanceKey)) return std::nullopt;
  auto resources = dict_get_dict(normal.getDict(), "/Resources");
  if (!resources) return std::nullopt;
  auto x_objects = dict_get_dict(*resources, "/XObject");
  if (!x_objects) return std::nullopt;
  QPDFObjectHandle image = x_objects->getKey("/Im0");
  // A missing "/Im0" comes back as a direct null, so this test covers absence as well as an image
  // without an object number.
  if (!image.isIndirect()) return std::nullopt;
  return image;
}

Status rewrite_annotation(ObjectDocument& document, ObjectId id, const Spec& spec) {
  QPDF& qpdf = document.qpdf();
  auto found = find_annotation(qpdf, id);
  if (!found) return fail(command_error("ANNOTATION_NOT_FOUND"));
  auto annotation = exact_object_by_id(qpdf, id);
  if (!annotation || !annotation->isDictionary()) return fail(command_error("ANNOTATION_NOT_FOUND"));
  auto page = exact_object_by_id(qpdf, found->page_id);
  if (!page) return fail(command_error("ANNOTATION_NOT_FOUND"));
  auto info = read_annotation(found->page, page_view_transform(*page), id, *annotation);
  if (!info) return fail(command_error("ANNOTATION_NOT_FOUND"));
  if (!info->editable) return fail(command_error("ANNOTATION_READ_ONLY"));
  // Decided from the annotation as it was read, before apply_spec_changes can alter info.
  const std::optional<QPDFObjectHandle> image =
      info->kind == AnnotationKind::stamp && info->image ? generated_stamp_image(*annotation) : std::nullopt;

  apply_spec_changes(*info, spec);
  // Checked after the changes, since the rectangle depends on both the old annotation and the
  // Spec.
  if (!is_valid_rect(info->rect)) return fail(command_error("INVALID_ANNOTATION"));

  auto again = find_annotation(qpdf, id);
  if (!again) return fail(command_error("ANNOTATION_NOT_FOUND"));
  auto page_again = exact_object_by_id(qpdf, again->page_id);
  if (!page_again) return fail(command_error("ANNOTATION_NOT_FOUND"));
  const AffineMatrix to_pdf = view_to_pdf_matrix(page_view_transform(*page_again));
  AnnotationDictTarget target{*page_again, *annotation, image,
                              info->kind == AnnotationKind::stamp && info->image && !image};
  QPDFObjectHandle rewritten = build_annotation_dict(document, *info, to_pdf, target);
  // Keeping the object number and generation means the references in /Annots and elsewhere still
  // lead to the annotation.
  qpdf.replaceObject(annotation->getObjGen(), rewritten);
  return {};
}

}  // namespace

Result<Json> edit_annotation(Engine& engine, DocumentId doc, const std::string& id_text, const Spec& spec) {
  auto id = parse_object_id(id_text);
  if (!id) return fail(std::move(id.error()));
  if (auto api = require_pdfium(engine); !api) return fail(std::move(api.error()));
  // The lambda holds its own copies of the id and the Spec, so it does not depend on the caller's
  // objects.
  return apply_annotation_edit(engine, doc, "edit_annotation",
                         [id = *id, spec](ObjectDocument& document) { return rewrite_annotation(document, id, spec); });
}
