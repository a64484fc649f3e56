#pragma once
// What flattening draws of an annotation: the appearance stream it shows,
// and, for form fields that show no usable one, an appearance drawn from
// the value the field holds, so that flattening keeps what was filled in.
// Object-level; callers run it inside object_layer_call.

#include <optional>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/rewrite/object_document.h"

// The stream the annotation shows: /AP /N itself when that is a stream, or
// the entry of /AP /N named by /AS; none unless it is an indirect stream
// with a four-number /BBox on an annotation with a four-number /Rect.
std::optional<QPDFObjectHandle> shown_appearance(QPDFObjectHandle annot);

// Gives the placed fields the appearances their values need before they
// are drawn into the pages:
// - text, combo and list fields are drawn anew from their values
//   (rebuild_listed_field_appearances) when a widget shows no appearance,
//   and all of them when the form asks viewers to build appearances
//   (/AcroForm /NeedAppearances true: the file's own are out of date);
// - a check box or radio widget with states but no /AS takes the state its
//   field holds; one without any on appearance that is on (its /AS, or a
//   check box field's /V, names a state other than Off) gets a generated
//   tick or dot under that state.
// The file's own button appearances stay. "PDF_EDIT_FAILED" when a listed
// widget cannot be written.
Status complete_field_appearances(ObjectDocument& document);
