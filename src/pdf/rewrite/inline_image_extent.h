#pragma once
// Where an inline image ("BI" dictionary "ID" data "EI") ends, read the way
// the rendering engine reads it, so that every rewrite of content takes the
// same bytes for image data that the engine draws as an image:
// - the dictionary runs from "BI" to the keyword "ID"; any other keyword in
//   it means the engine draws no image there ("BI" is an operator alone), and
//   a value other than a name where a key belongs ends the dictionary;
// - one white-space byte after "ID" (or after what ended the dictionary)
//   starts the data;
// - unfiltered data is W x H x components x bits per component long, each
//   row padded to whole bytes; without a colour space an image is read as one
//   bit of one component; a colour space named in the dictionary that is not
//   a device space is looked up in the resources' /ColorSpace (not found: as
//   without one; found but not understood: three components);
// - filtered data ends where the first filter's encoded data ends
//   (encoded_data_end.h);
// - the image then ends with the first keyword "EI" read as content from
//   there (strings and arrays read whole, so an "EI" inside them does not
//   count). Filtered data without such an "EI" after it, a filter whose end
//   cannot be known and a size that overflows are read from the data's start
//   to the first such "EI" instead; with none, the image runs to the end of
//   the content.

#include <cstddef>
#include <optional>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/rewrite/content_tokens.h"

// `tokens` stands just after the "BI" keyword. The offset just past the
// image's "EI" (or the end of the content), or none when the engine draws no
// image there. The tokens' position afterwards is unspecified: the caller
// seeks. `resources` is the content's resource dictionary, or null.
std::optional<size_t> inline_image_end(ContentTokens& tokens, QPDFObjectHandle resources);
