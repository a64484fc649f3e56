#pragma once
// The normal appearance the program draws for each kind of annotation, in
// the annotation's own space (origin at the lower left of its rectangle as
// displayed, y upwards as displayed, W x H its size), finished into a
// generated ("/QVAP") form XObject. Object level, engine thread; never fails.

#include <optional>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/annotate/annotation_info.h"
#include "pdf/forms/appearance_builder.h"
#include "pdf/objects/matrix.h"
#include "pdf/rewrite/object_document.h"

// A new indirect appearance stream for the model on a page whose view-to-PDF
// matrix is to_pdf. image is the XObject an image stamp draws over its box.
QPDFObjectHandle build_annotation_appearance(ObjectDocument& document, const AnnotationInfo& info,
                                             const AffineMatrix& to_pdf, std::optional<QPDFObjectHandle> image);

// A graphics state "GS<n>" with /CA and /ca the opacity limited to 0..1 and
// /BM the blend mode, and the line "/GS<n> gs"; nothing when the opacity is
// at least 0.999 and there is no blend mode.
void push_ext_gstate(AppearanceBuilder& builder, std::optional<std::string_view> blend_mode, float opacity);

// The path through the points (no painting operator): straight segments, or
// with smooth and three points or more, quadratic curves through the
// midpoints. One point gives a dot 0.01 long.
void stroke_path(AppearanceBuilder& builder, const std::vector<AnnotationPoint>& points, bool smooth);
