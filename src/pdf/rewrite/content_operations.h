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

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"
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

// An operation read in place: its operator and its source text are views
// into what it was read from, and its operands are read only for the
// operators the reader was asked to read them for (the others have none
// here, whatever their text holds).
struct OperationView {
  std::string_view op;
  std::vector<QPDFObjectHandle> operands;
  std::string_view text;
};

// A content's operations read in place, with what their views point into.
struct ContentOperationViews {
  std::vector<OperationView> operations;
  // Keeps the views valid, in copies too.
  std::shared_ptr<const void> source;
};

// The operations parse_content_operations reads from content, with the same
// operators and texts, without copying them: for content as large as a page
// of thousands of objects, where most operations are only written back.
// Operands are made for the operators in with_operands alone; the others'
// are still read as parse_content_operations reads them, so the same
// content is refused, with the same error.
Result<ContentOperationViews> read_content_operation_views(Bytes content, QPDFObjectHandle resources,
                                                           std::span<const std::string_view> with_operands);

// The operation as one of its own: operator, text and the operands read.
ContentOperation owned_operation(const OperationView& operation);
