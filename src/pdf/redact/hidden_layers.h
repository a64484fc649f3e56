#pragma once
// Optional content that is off when the document opens: which groups are
// off, whether a marked section or an object is hidden, and removing hidden
// content from pages and forms for good.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdf/rewrite/content_operations.h"

using OffSet = std::set<QPDFObjGen>;

// The groups of the catalog's "/OCProperties" that its default
// configuration turns off ("/BaseState /OFF" and not in "/ON", or in "/OFF").
OffSet hidden_groups(QPDF& qpdf);

// Whether an "/OC" value (a group or a membership dictionary) hides what it
// marks, given the groups that are off. Visibility expressions are not
// evaluated.
bool oc_hidden(QPDFObjectHandle value, const OffSet& off);

// The operations without the hidden marked sections and the hidden form and
// image objects they draw; none when nothing was hidden.
std::optional<std::vector<ContentOperation>> drop_hidden_content(const std::vector<ContentOperation>& operations,
                                                                 QPDFObjectHandle resources, const OffSet& off);

// Removes the hidden content of every page, form XObject and annotation,
// then every trace of optional content (so the rest shows unconditionally).
// A page or form whose content cannot be decoded, parsed or written is left
// as it was; then the optional-content entries stay too, so that its hidden
// parts stay hidden. Returns whether every piece was cleaned.
bool remove_hidden_layers(QPDF& qpdf, const OffSet& off);
