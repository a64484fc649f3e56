#pragma once
// Generated appearances of check boxes and radio buttons whose widgets
// carry none: a black tick or a black dot for the on state and an empty
// stream for "Off", both marked generated.

#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/forms/form_fields.h"

// Replaces the widget's whole /AP by << /N << /on_state tick-or-dot /Off
// empty >> >> for a box of w × h points (a tick for check boxes, a dot for
// radio buttons). The widget is the dictionary to change (a copy open for
// editing or the object itself); on_state is the name without its slash.
// Throws what the object level throws.
void add_button_appearances(QPDF& qpdf, QPDFObjectHandle widget, FieldKind kind, const std::string& on_state,
                            float w, float h);
