// The quick content parser reads what it takes exactly as the object
// layer's parser does (operators, operand values, each operation's source
// text), and leaves everything else to that parser.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <string>

#include "pdf/redact/scrub/content_bytes.h"
#include "pdf/rewrite/content_operations.h"
#include "pdf/rewrite/plain_content_parser.h"
#include "support/corpus.h"

namespace {

// The span views the text without copying it, so the string must outlive the span. The callers
// here pass strings that live through the whole loop pass.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Empty when the two lists agree; otherwise where they part.
std::string difference(const std::vector<ContentOperation>& quick, const std::vector<ContentOperation>& full) {
  // Equal counts are settled first, because the loop below indexes both lists with the same i.
  if (quick.size() != full.size()) {
    return std::to_string(quick.size()) + " operations against " + std::to_string(full.size());
  }
  for (size_t i = 0; i < quick.size(); ++i) {
    const ContentOperation& a = quick[i];
    const ContentOperation& b = full[i];
    // The operand counts belong to this check for the same reason: the inner loop reads b.operands
    // at the indexes of a.operands.
    if (a.op != b.op || a.text != b.text || a.operands.size() != b.operands.size()) {
      return "operation " + std::to_string(i) + ": '" + a.text + "' against '" + b.text + "'";
    }
    for (size_t k = 0; k < a.operands.size(); ++k) {
      QPDFObjectHandle x = a.operands[k], y = b.operands[k];
      // unparseBinary writes strings by their bytes, so (A) and <41> compare equal here; how the
      // source spelled them is covered by the text compared above. Type codes are compared too,
      // since objects of two types may print alike.
      if (x.getTypeCode() != y.getTypeCode() || x.unparseBinary() != y.unparseBinary()) {
        return "operand " + std::to_string(k) + " of '" + b.text + "': " + x.unparseBinary() + " against " +
               y.unparseBinary();
      }
    }
  }
  return {};
}

struct ContentCase {
  const char* name;
  std::string content;
  bool quick;  // whether the quick parser takes it
};

TEST(PlainContentParser, ReadsWhatItTakesAsTheFullParserDoes) {
  const std::vector<ContentCase> cases = {
      {"numbers", "1 0 0 1 -2.5 .5 cm +3 -.25 5. -0 Td 0.2 0.4 0.8 rg 20 30 20 6 re f", true},
      {"names and operators", "/F1 12 Tf /GS0 gs q Q T* f* BT ET /Im1 Do", true},
      {"literal strings", "(plain) Tj (nested (parens) here) Tj (esc \\( \\) \\\\ \\n \\t \\b \\f \\r) Tj", true},
      {"octal escapes", "(\\101\\1012\\7\\0053\\377) Tj", true},
      {"hex strings", "<48656C6C6F> Tj <4 8 6\n5> Tj <ABC> Tj <> Tj", true},
      {"arrays", "[(A) -120 (B) 3.5 <4142> [1 2] true null] TJ [] 0 d", true},
      {"quote operators", "(a) ' 1 2 (b) \"", true},
      {"operands with no operator", "1 0 0 RG 5 5 m 10 10 l S 7 8", true},
      {"white space of every kind", "1\t0\r\n0\f1 0\x00" "0 cm\r(x)Tj", true},
      {"operators against delimiters", "q[1 2]0 d(x)Tj/F1 9 Tf<41>Tj", true},
      {"inline image", "q BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q", false},
      {"dictionary operand", "/OC <</MCID 3>> BDC (x) Tj EMC", false},
      {"comment", "1 0 0 RG % a note\n 5 5 m", false},
      {"escaped name", "/F#31 12 Tf", false},
      {"string with a line break inside", "(a\r\nb) Tj", false},
      {"string with a line continuation", "(a\\\nb) Tj", false},
      {"number-like word", "1.2.3 Tj", false},
      {"unterminated string", "(abc Tj", false},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional means that the quick parser leaves this content alone, and the table says
    // for which contents that must happen.
    auto quick = parse_plain_content(c.content);
    EXPECT_EQ(quick.has_value(), c.quick);
    auto full = parse_content_operations_in_full(bytes_of(c.content));
    // This is tried for the refused contents as well: there the result must still be what the full
    // parser gives, be it a list or a failure.
    auto chosen = parse_content_operations(bytes_of(c.content));
    // A mismatch ends the test, because the next line tests full alone before it dereferences
    // both.
    ASSERT_EQ(chosen.has_value(), full.has_value());
    if (full) EXPECT_EQ(difference(*chosen, *full), "");
    if (quick && full) EXPECT_EQ(difference(*quick, *full), "");
  }
}

// Every page content of the shared corpus that the quick parser takes reads
// as the full parser reads it.
TEST(PlainContentParser, AgreesWithTheFullParserOverTheCorpus) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  size_t taken = 0, pages = 0;
  for (const auto& path : files) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    std::vector<std::string> contents;
    try {
      pdf.processFile(path.c_str());
      auto all = QPDFPageDocumentHelper(pdf).getAllPages();
      // At most three pages of a file are read, so the totals printed at the end count those.
      for (size_t p = 0; p < all.size() && p < 3; ++p) {
        std::string content;
        for (QPDFObjectHandle stream : all[p].getPageContents()) {
          auto bytes = decode_content_stream(stream);
          if (bytes) content.append(bytes->begin(), bytes->end());
          // A token does not run on from one stream into the next, so a line feed goes between
          // them: without it a stream ending in q and one starting with Q would read as the single
          // word qQ.
          content += '\n';
        }
        contents.push_back(std::move(content));
      }
    } catch (const std::exception&) {
      // A file that throws is left out whole, even when some of its pages were already collected.
      continue;
    }
    for (const std::string& content : contents) {
      ++pages;
      auto quick = parse_plain_content(content);
      if (!quick) continue;
      ++taken;
      auto full = parse_content_operations_in_full(bytes_of(content));
      ASSERT_TRUE(full.has_value()) << path;
      EXPECT_EQ(difference(*quick, *full), "") << path;
    }
  }
  // The share is information for whoever reads the log; no expectation depends on it.
  std::printf("quick parser took %zu of %zu page contents\n", taken, pages);
}

}  // namespace
