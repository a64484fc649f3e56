#pragma once
// What a redaction must change in a form besides the widgets it removes:
// the fields it reached keep no redacted text in their tooltips and values,
// and the form's XFA, which describes pages the redaction has changed (and
// repeats their texts), goes.

#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/redact/apply/redacted_terms.h"
#include "pdf/rewrite/object_document.h"

// The fields a page's redaction reached: `fields` already holds those whose
// widgets were removed under a mark; this adds those with a widget on the
// page whose tooltip (the field's label, as assistive technology reads it)
// holds one of the page's redacted terms.
void add_fields_labelled_with(QPDFObjectHandle page, const RedactedTerms& page_terms, std::set<QPDFObjGen>& fields);

// Takes the redacted terms out of the tooltip ("/TU"), value ("/V"),
// default value ("/DV") and options ("/Opt") of each field and of the fields
// above it, and draws
// the appearances of a field whose value changed again (a field whose
// appearances cannot be drawn loses them, so the old value is not shown).
// Fields that no longer exist are passed over.
void clear_redacted_field_texts(ObjectDocument& document, const std::set<QPDFObjGen>& fields,
                                const RedactedTerms& terms);

// Removes the catalog's "/AcroForm" "/XFA" and "/NeedsRendering".
void drop_xfa(QPDF& qpdf);
