#pragma once
// The fonts pass: embedded TrueType programs of Identity-H CID fonts cut
// down to the glyphs the content shows, keeping glyph ids.

#include <cstdint>

#include <qpdf/QPDF.hh>

#include "pdf/optimize/content_usage.h"

// Replaces each program that the subset makes more than 64 bytes shorter;
// answers how many were replaced. Programs of fonts listed in the form's
// default resources, or shared with a font the walk marked unsafe, stay.
uint32_t subset_fonts(QPDF& qpdf, const ContentUsage& usage);
