#pragma once
// What a tagged document's structure tree says about removed content: the
// alternate description ("/Alt"), replacement text ("/ActualText"),
// expansion ("/E") and title ("/T") of a structure element speak the words
// of its content to assistive technology, so a redaction must not leave
// them on the elements whose content it removed. Object-level; callers run
// this inside object_layer_call.

#include <cstdint>
#include <map>
#include <set>

#include <qpdf/QPDF.hh>

#include "pdf/redact/scrub/scrub_types.h"

// What a redaction removed from one page, as the structure tree names it.
struct RemovedFromPage {
  // The page's content was replaced whole (rasterised): every element with
  // content on the page lost it.
  bool whole_page = false;
  // The marked content in which something was removed.
  std::set<MarkedContentRef> content;
};

// Clears the four texts of every structure element one of whose marked
// content references (an MCID of the element's page, or a marked-content
// reference with its page and stream) names removed content, or whose
// object reference names an object that no longer exists (a removed
// annotation), and of all the elements above it, whose texts span their
// descendants. Answers the number of elements changed. A document without
// a structure tree is left as it is; cycles in the tree are walked once.
// Object references are judged on every call, whatever the pages. A
// marked-content or object reference of one of the pages that names one of
// the replaced originals (a form, image or pattern the page now draws as a
// redacted copy), or that names a stream on a rasterised page, is taken
// out of its element, so the unredacted original
// is not kept in the file through the tree; the element loses its texts.
uint32_t clear_structure_texts(QPDF& document, const std::map<QPDFObjGen, RemovedFromPage>& pages,
                               const std::set<QPDFObjGen>& replaced = {});
