#pragma once
// A content stream as a list of operations (operands and operator), and the
// operations written back as content. An inline image ("BI" ... "ID" data
// "EI") is one operation "BI" without operands, read as the rendering engine
// reads it (inline_image_extent.h): its data is never taken for operations,
// and operations are never taken for its data.
//
// Each operation keeps its text exactly as the source wrote it, so writing
// back the operations one keeps changes nothing else (an inline image comes
// back byte for byte); operands are parsed objects for the code that reads
// them.

#include <span>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"

struct ContentOperation {
  std::string op;
  std::vector<QPDFObjectHandle> operands;
  // The operation's source text, operands and operator (the whole inline
  // image for "BI").
  std::string text;
};

// Operands left after the last operator, and operands before an inline
// image, are dropped. `resources` is the content's resource dictionary (or
// null): an inline image's colour space may be named there, and its data's
// length depends on it. Error: "PDF_REWRITE_FAILED" with the parser's text
// when the content cannot be parsed (an unterminated string or dictionary,
// say).
Result<std::vector<ContentOperation>> parse_content_operations(std::span<const uint8_t> content,
                                                               QPDFObjectHandle resources = QPDFObjectHandle::newNull());

// The same read by qpdf's content parser alone, an object parsed for every
// operand (parse_content_operations takes a quicker reading of qpdf's tokens
// where the content allows it, with the same result). Inline images are cut
// out first and read as parse_content_operations reads them.
Result<std::vector<ContentOperation>> parse_content_operations_with_qpdf(std::span<const uint8_t> content,
                                                                         QPDFObjectHandle resources = QPDFObjectHandle::newNull());

// The operations' texts, one operation a line.
std::string encode_content_operations(const std::vector<ContentOperation>& operations);
