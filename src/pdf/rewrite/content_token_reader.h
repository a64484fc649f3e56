#pragma once
// A quick reading of a content stream's operations with qpdf's tokenizer,
// for content whose operands are numbers, names, strings, booleans, null,
// arrays of those and dictionaries: scalar operands and flat arrays become
// objects straight from their tokens, without a parser for each operand; a
// dictionary or nested array is parsed from its own text by qpdf. The
// operations are the ones qpdf's content parser reads, with the same texts;
// inline images are read as the rendering engine reads them
// (inline_image_extent.h).
//
// None for content this reading does not take on (a token the tokenizer
// cannot read, an unbalanced array or dictionary, a number out of range):
// the caller then reads it with qpdf's content parser, which also decides
// how such content fails.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/rewrite/content_operations.h"
#include "pdf/rewrite/content_tokens.h"

std::optional<std::vector<ContentOperation>> read_plain_content_operations(std::string_view content,
                                                                           QPDFObjectHandle resources);

// The keyword "BI" or "ID" just read by `tokens`, as an operation without
// operands: for "BI" the whole inline image up to its "EI" (its text the
// image's bytes exactly as written), else the keyword alone (an "ID"
// outside an image, a "BI" the engine draws no image for). The tokens then
// stand just after the operation's text.
ContentOperation read_image_keyword(ContentTokens& tokens, QPDFObjectHandle resources);

// The offset just past the operation the keyword "BI" or "ID" just read by
// `tokens` starts (as read_image_keyword reads it); the tokens then stand
// there.
size_t image_keyword_end(ContentTokens& tokens, QPDFObjectHandle resources);

// The same reading in place (read_content_operation_views): the same
// operations with the same texts, as views into content; operands are made
// only for the operators in with_operands, the others' are only checked as
// they would be read. None where read_plain_content_operations gives none.
std::optional<std::vector<OperationView>> read_plain_operation_views(std::string_view content,
                                                                     QPDFObjectHandle resources,
                                                                     std::span<const std::string_view> with_operands);
