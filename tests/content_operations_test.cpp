// Reading content operations: the quick reading of qpdf's tokens must give
// what qpdf's content parser gives (operators, texts and operand objects),
// and content it does not take on (inline images, unbalanced or unterminated
// operands) must still read as qpdf reads it.

#include <gtest/gtest.h>

#include <string>

#include "pdf/rewrite/content_operations.h"

namespace {

Result<std::vector<ContentOperation>> quick(const std::string& content) {
  return parse_content_operations({reinterpret_cast<const uint8_t*>(content.data()), content.size()});
}

Result<std::vector<ContentOperation>> with_qpdf(const std::string& content) {
  return parse_content_operations_with_qpdf({reinterpret_cast<const uint8_t*>(content.data()), content.size()});
}

// Each operation as op, text and its operands' types and binary forms.
std::vector<std::string> described(const std::vector<ContentOperation>& operations) {
  std::vector<std::string> out;
  for (const ContentOperation& operation : operations) {
    std::string line = operation.op + " | " + operation.text + " |";
    for (QPDFObjectHandle operand : operation.operands) {
      line += " " + std::to_string(static_cast<int>(operand.getTypeCode())) + ":" + operand.unparseBinary();
    }
    out.push_back(line);
  }
  return out;
}

TEST(ContentOperations, QuickReadingMatchesQpdfsContentParser) {
  const std::vector<std::string> contents = {
      "",
      "BT /F1 12 Tf 72 700 Td [(A) -120 (W\\)x) 3.5 <4142>] TJ ET",
      "/Span <</MCID 3 /Alt (x) /K [1 [2]]>> BDC (a) Tj EMC",
      "<48656c6c6f> Tj /N#20ame Do /A#2fB gs",
      "true false null 1 2 3 d0 % a comment\n 0 g",
      "[[1 2] 3] 0 d [] 0 d",
      "q 1 0 0 1 0 0 cm 5 6",
      "+5 -.5 Tc 0.000001 Tw -0 Tz",
      "99999999999999999999999 Tz",
      "q\nBI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI\nQ",
      "{ 1 } Do",
      "1 0 R Do",
      "(a\\)b\\\n c) ' 1 2 (d) \" ",
      "[1 2 Tj] TJ",
      ") Tj",
      "q (a) Tj (open Tj",
      "<< /A 1 BDC",
      "[1 2 TJ",
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    auto expected = with_qpdf(content);
    auto read = quick(content);
    ASSERT_EQ(read.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(described(*read), described(*expected));
    }
  }
}

}  // namespace
