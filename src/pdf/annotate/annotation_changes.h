#pragma once
// Laying a Spec over an existing annotation's model for an update: only the
// given fields act, each with its own limits, and a new rectangle moves and
// scales the geometry that lies in it. Kind, quadrilaterals, ranges and the
// image are never changed.

#include "pdf/annotate/annotation_info.h"
#include "pdf/annotate/annotation_spec.h"

// Applies rect, line, ink, color, fill, opacity, width, contents, fontSize
// and stamp in that order, then derives the rectangle of the text markup
// kinds, ink, line and arrow from their geometry.
void apply_spec_changes(AnnotationInfo& info, const Spec& spec);
