#pragma once
// Copying a page inside its own document, at the object level, so that the
// copy can be changed, annotated, filled and deleted independently of the
// page it was made from.

#include <qpdf/QPDF.hh>

#include "lib/command_error.h"

// A new page object (indirect, on no page tree yet; the caller places it and
// sets its "/Parent") that shows what page shows:
// - the page dictionary is copied with the attributes the page inherits;
//   objects it refers to (resources, fonts, images, thumbnails) are shared;
// - its content streams are copied, so that editing one page's content does
//   not change the other's;
// - every annotation is copied with its appearance streams; references among
//   the page's annotations ("/Popup", a pop-up's "/Parent", a reply's
//   "/IRT") lead to the copies, "/P" to the new page; a pop-up the page does
//   not list is copied with its annotation;
// - a form widget becomes a further widget of the same field, so that both
//   pages show and set one value: it joins the "/Kids" of its field; a widget
//   that is itself a top-level field is first split into a new field
//   dictionary (which takes its place in the AcroForm's "/Fields" and "/CO")
//   and the widget as its kid.
// Errors: qpdf's exceptions, for the caller's object_layer_call.
QPDFObjectHandle copy_page(QPDF& qpdf, QPDFObjectHandle page);
