#pragma once
// Removing optional content that is hidden when the document opens, for
// good: hidden marked sections of page, form and tiling-pattern content,
// objects drawn inside them or hidden by their own "/OC", hidden
// annotations, and the XObjects that only hidden content drew.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdf/redact/optional_content.h"
#include "pdf/rewrite/content_operations.h"

// Content with its hidden parts taken out. A hidden section loses its
// "BDC", everything nested inside it and its matching "EMC" (a section that
// never closes loses everything to the end); a "Do" of an XObject hidden by
// its own "/OC" goes as well.
struct FilteredContent {
  std::vector<ContentOperation> kept;
  bool changed = false;
  // The XObject names of the "Do" operations that went and of those kept.
  std::set<std::string> dropped_xobjects;
  std::set<std::string> drawn_xobjects;
};

// Names in "BDC /OC /Name" are looked up in the resources' "/Properties";
// "Do" names in their "/XObject".
FilteredContent filter_hidden_content(const std::vector<ContentOperation>& operations, QPDFObjectHandle resources,
                                      const OffSet& off);

// Removes the hidden content of every page, form XObject, tiling pattern and
// annotation, then every trace of optional content (so the rest shows
// unconditionally). A form without resources of its own is read with the
// resources of what draws it, as viewers do. An XObject name that only
// hidden content used leaves its resources, and an XObject hidden by its own
// "/OC" leaves every resources that names it, so the saved file no longer
// holds them. The hidden groups' names leave every resources' "/Properties"
// as well, so the layers' dictionaries (and their names) leave the file.
// Content that cannot be decoded, parsed or read consistently
// is left as it was; then the optional-content entries stay too, so that
// its hidden parts stay hidden. Returns whether every piece was cleaned.
// Does nothing without a catalog "/OCProperties" dictionary.
bool remove_hidden_layers(QPDF& qpdf, const OffSet& off);
