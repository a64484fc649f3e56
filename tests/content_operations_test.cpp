// Reading content operations: the quick reading of qpdf's tokens must give
// what qpdf's content parser gives (operators, texts and operand objects),
// and content it does not take on (unbalanced or unterminated operands) must
// still read as qpdf reads it. Inline images are read as the rendering
// engine reads them, on both ways.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include "pdf/rewrite/content_operations.h"

namespace {

using namespace std::string_literals;

std::span<const uint8_t> bytes_of(const std::string& content) {
  return {reinterpret_cast<const uint8_t*>(content.data()), content.size()};
}

Result<std::vector<ContentOperation>> quick(const std::string& content,
                                            QPDFObjectHandle resources = QPDFObjectHandle::newNull()) {
  return parse_content_operations(bytes_of(content), resources);
}

Result<std::vector<ContentOperation>> with_qpdf(const std::string& content,
                                                QPDFObjectHandle resources = QPDFObjectHandle::newNull()) {
  return parse_content_operations_with_qpdf(bytes_of(content), resources);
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
      "BI /W 2 Tj EI ID",
      "5 BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI 6",
  };
  // Read in place, the operations are the same, with the operands of the
  // operators asked for alone.
  constexpr std::string_view kWithOperands[] = {"Tj", "TJ", "Do", "cm", "'", "\""};
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    auto expected = with_qpdf(content);
    auto read = quick(content);
    auto in_place = read_content_operation_views(Bytes(content.begin(), content.end()), QPDFObjectHandle::newNull(),
                                                 kWithOperands);
    ASSERT_EQ(read.has_value(), expected.has_value());
    ASSERT_EQ(in_place.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(described(*read), described(*expected));
      std::vector<ContentOperation> only_asked;
      for (ContentOperation operation : *expected) {
        if (std::ranges::find(kWithOperands, operation.op) == std::end(kWithOperands)) operation.operands.clear();
        only_asked.push_back(std::move(operation));
      }
      std::vector<ContentOperation> owned;
      for (const OperationView& operation : in_place->operations) owned.push_back(owned_operation(operation));
      EXPECT_EQ(described(owned), described(only_asked));
    }
  }
}

// Image data the way the tests need it: deflated without compression (the
// bytes stay readable), and LZW codes of single bytes.
std::string stored_deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 0);
  out.resize(size);
  return out;
}

std::string lzw_of_bytes(const std::string& data) {
  std::vector<uint32_t> codes(data.begin(), data.end());
  for (uint32_t& code : codes) code &= 0xFF;
  codes.push_back(257);  // end of data; the table stays below 511 entries, so every code has 9 bits
  std::string out;
  uint32_t buffer = 0, bits = 0;
  for (uint32_t code : codes) {
    buffer = buffer << 9 | code;
    for (bits += 9; bits >= 8; bits -= 8) out.push_back(static_cast<char>(buffer >> (bits - 8)));
  }
  if (bits > 0) out.push_back(static_cast<char>(buffer << (8 - bits)));
  return out;
}

// 100 bytes of a 20 x 5 grey image that hold content after an " EI ".
std::string injected_pixels() {
  std::string data = " EI Q BT /F1 24 Tf 72 650 Td (Injected) Tj ET q ";
  data.resize(100, ' ');
  return data;
}

// An inline image ends where the engine ends it, whatever its data holds,
// and comes back with exactly the bytes it was written with.
TEST(ContentOperations, InlineImagesEndWhereTheEngineEndsThem) {
  QPDFObjectHandle named_spaces = QPDFObjectHandle::parse("<< /ColorSpace << /Cs1 /DeviceRGB >> >>");
  const struct {
    const char* name;
    std::string image;  // "BI" ... "EI", drawn as "q <image>\nQ"
    bool named_spaces = false;
  } images[] = {
      {"grey 8-bit data holding content", "BI /W 20 /H 5 /CS /G /BPC 8 ID " + injected_pixels() + " EI"},
      {"rows padded to whole bytes", "BI /W 9 /H 2 /CS /DeviceGray /BPC 1 ID  EI  EI"},
      {"mask without colour space: one bit", "BI /IM true /W 16 /H 2 ID  EI  EI"},
      {"colour space named in the resources", "BI /W 2 /H 1 /CS /Cs1 /BPC 8 ID  EI Q  EI", true},
      {"indexed colour space", "BI /W 4 /H 1 /CS [/I /RGB 1 <000000FFFFFF>] /BPC 8 ID  EI  EI"},
      {"bytes after the data belong to the image", "BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 (Tj) 0 0 m EI"},
      {"hexadecimal data to its >", "BI /W 2 /H 1 /CS /G /BPC 8 /F /AHx ID 0 EI 1> EI"},
      {"ASCII85 data to its ~>", "BI /W 2 /H 1 /CS /G /BPC 8 /F [/A85] ID 9 EI u~> EI"},
      {"run-length data to its end byte", "BI /W 4 /H 1 /CS /G /BPC 8 /F /RL ID \x03 EI \x80 EI"},
      {"deflated data to its stream's end",
       "BI /W 13 /H 1 /CS /G /BPC 8 /F /Fl ID " + stored_deflate(" EI Q (x) Tj ") + " EI"},
      {"LZW data to its end code", "BI /W 4 /H 1 /CS /G /BPC 8 /F /LZW ID " + lzw_of_bytes(" EI ") + " EI"},
      {"JPEG data to its end marker", "BI /W 1 /H 1 /CS /G /BPC 8 /F /DCT ID \xFF\xD8\xFF\xDA\x00\x02 EI Q\xFF\xD9 EI"s},
      {"a filter of unknown end: the first EI outside strings", "BI /W 8 /H 8 /F /CCF ID (a EI b) EI"},
      {"filtered data without an EI after it: the first EI", "BI /W 1 /H 1 /F /AHx ID 0 EI"},
  };
  for (const auto& c : images) {
    SCOPED_TRACE(c.name);
    const std::string content = "q " + c.image + "\nQ";
    QPDFObjectHandle resources = c.named_spaces ? named_spaces : QPDFObjectHandle::newNull();
    for (const auto& read : {quick(content, resources), with_qpdf(content, resources)}) {
      ASSERT_TRUE(read) << read.error().message;
      ASSERT_EQ(described(*read).size(), 3u) << ::testing::PrintToString(described(*read));
      EXPECT_EQ((*read)[1].op, "BI");
      EXPECT_EQ((*read)[1].text, c.image);
      EXPECT_EQ((*read)[2].op, "Q");
      EXPECT_EQ(encode_content_operations(*read), "q\n" + c.image + "\nQ\n");
    }
  }
}

// What the engine does not take for a whole image: data cut short runs to
// the end; a "BI" whose dictionary holds another keyword draws nothing and
// the content goes on after it; an "ID" alone is an operator of its own.
TEST(ContentOperations, BrokenInlineImagesReadAsTheEngineReadsThem) {
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> texts;
  } cases[] = {
      {"data cut short", "q BI /W 100 /H 1 /CS /G /BPC 8 ID abc\nQ", {"q", "BI /W 100 /H 1 /CS /G /BPC 8 ID abc\nQ"}},
      {"a keyword in the dictionary", "BI /W 2 Tj Q", {"BI", "/W 2 Tj", "Q"}},
      {"an ID alone", "q ID Q", {"q", "ID", "Q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& read : {quick(c.content), with_qpdf(c.content)}) {
      ASSERT_TRUE(read) << read.error().message;
      std::vector<std::string> texts;
      for (const ContentOperation& operation : *read) texts.push_back(operation.text);
      EXPECT_EQ(texts, c.texts);
    }
  }
}

}  // namespace

