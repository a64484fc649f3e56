#pragma once
// Drawing added over a page's own content (stamps, flattened appearances,
// redaction covers, the invisible text layer) must start from the state the
// page started with. One "q" before the content and one "Q" after it are not
// enough for content that restores more graphics states than it saves, as
// some producers write: its extra "Q" closes the enclosure early, so what it
// sets afterwards (a matrix, a clip, a colour) reaches the added drawing, and
// readers that stop drawing at an unmatched "Q" (poppler, Ghostscript) draw
// nothing after it. Content that leaves states or marked content open would
// likewise hold the added drawing inside them.
//
// The enclosure opens one graphics state more than the content ever restores
// beyond its start, and closes every marked-content sequence and state the
// content leaves open, so that the content neither reaches outside it nor
// leaves anything behind. Object-level; callers run these inside
// object_layer_call.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"

// How content streams, read one after another, use the graphics-state stack
// ("q", "Q") and marked content ("BMC", "BDC", "EMC").
struct ContentBalance {
  // The most "Q"s that, at any point, have no "q" of the content left to
  // restore.
  uint64_t unmatched_restores = 0;
  // Graphics states still saved at the end, counted from the deepest point
  // below the start (so a content of "Q q" leaves one open).
  uint64_t open_states = 0;
  // Marked-content sequences still open at the end ("EMC"s without a
  // sequence to end are ignored, as readers ignore them).
  uint64_t open_marked = 0;
};

// The balance of the streams ids in order (a page's "/Contents"). Inline
// image data and strings never count as operators; a token that cannot be
// read is passed over, and a stream that cannot be decoded counts as
// nothing. resources: the content's resource dictionary (for the size of
// inline images), or null. Never throws.
ContentBalance content_balance(QPDF& qpdf, std::span<const QPDFObjGen> ids, QPDFObjectHandle resources);

struct ContentEnclosure {
  // "q" lines: one more than the content's unmatched restores.
  std::string open;
  // "EMC" lines for the open marked content, then "Q" lines closing every
  // state the content and the opening leave saved.
  std::string close;
};

ContentEnclosure content_enclosure(const ContentBalance& balance);

// The enclosure of the page's own content streams ids, measured with the
// page's (inherited) resources.
ContentEnclosure page_content_enclosure(QPDF& qpdf, QPDFObjectHandle page, std::span<const QPDFObjGen> ids);

// Makes a stream holding an enclosure's text; its id.
using EnclosureStreamMaker = std::function<QPDFObjGen(std::string_view text)>;

// A new uncompressed stream with an empty dictionary holding text.
QPDFObjGen plain_enclosure_stream(QPDF& qpdf, std::string_view text);

// The page's own content streams enclosed: [opening, ids..., closing], the
// two new streams made by make (plain streams when make is empty) holding
// page_content_enclosure's texts.
std::vector<QPDFObjGen> enclose_page_content(QPDF& qpdf, QPDFObjectHandle page, std::span<const QPDFObjGen> ids,
                                             const EnclosureStreamMaker& make = {});

// Whether the content needs more than one "q" before it and one "Q" after it.
bool is_unbalanced(const ContentBalance& balance);

// For drawing PDFium adds after a page's content (content edits): PDFium
// draws its additions inside one "q" ... "Q" after the content, which an
// unbalanced content breaks just the same. The bytes with the page's
// content enclosed (enclose_page_content) when it is unbalanced, so that
// PDFium finds a content that gives back every state it saves; the bytes as
// they are when it is balanced, or when the object-level reader cannot read
// or write them (the addition then goes on as before). password opens the
// bytes. Engine thread, or any thread that owns the bytes.
SharedBytes enclose_unbalanced_page_content(const SharedBytes& bytes, uint32_t page,
                                            const std::optional<std::string>& password);
