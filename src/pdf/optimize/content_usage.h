#pragma once
// What the document's content draws: how large each image XObject is shown
// and which character codes each font shows. The image and font passes of
// the optimisation change only what this walk has seen, and they trust its
// answers, so it also notes where it could not see: fonts used by content
// that does not parse (or is nested too deep) are marked unsafe and never
// subset, and images drawn where their size is unknown are marked unsized.
//
// Pages and every state of every annotation appearance are walked, and with
// each resource dictionary met also the content that draws without a "Do":
// tiling patterns, the groups of soft masks and the glyph procedures of
// Type 3 fonts.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/matrix.h"

struct DisplayedSize {
  float width = 0;   // largest displayed width, user-space units
  float height = 0;  // largest displayed height
};

struct ContentUsage {
  std::map<QPDFObjGen, DisplayedSize> image_sizes;
  std::map<QPDFObjGen, std::set<uint16_t>> font_codes;
  // Forms met since the start of the current page's walk, and with which
  // inherited font they were walked.
  std::set<QPDFObjGen> forms_seen;
  std::set<std::pair<QPDFObjGen, std::optional<QPDFObjGen>>> form_font_walks;
  // Patterns, soft-mask groups and glyph procedures already walked.
  std::set<QPDFObjGen> side_content_seen;
  std::set<QPDFObjGen> unsafe_fonts;
  std::set<QPDFObjGen> unsized_images;
};

// Walks content drawn with resources under ctm, the current font being
// font (a form inherits its caller's). Content that does not parse is
// skipped, its resources' fonts marked unsafe. side: the content is a
// pattern, soft mask or glyph procedure, whose images are marked unsized.
void collect_usage(QPDF& qpdf, std::span<const uint8_t> content, QPDFObjectHandle resources,
                   const AffineMatrix& ctm, std::optional<QPDFObjGen> font, ContentUsage& usage, unsigned depth,
                   bool side = false);

// The walk over every page, then every annotation appearance.
ContentUsage collect_document_usage(QPDF& qpdf);
