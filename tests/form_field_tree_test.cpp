// Documents whose form fields share their kids would stall PDFium for
// minutes in the first form drawing; they open without a form instead.

#include <gtest/gtest.h>

#include "pdf/document/documents.h"
#include "pdf/document/form_field_tree.h"
#include "support/engine.h"
#include "support/fixtures.h"

namespace {

// A field tree of `levels` levels below the root field in which every
// field's two kids are the same object; the last level is a text widget.
// With kids naming the field itself instead, the tree is a cycle.
std::string shared_kids_form_pdf(int levels, bool cycle = false) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
  };
  for (int level = 0; level < levels; ++level) {
    const int self = 4 + level;
    const int kid = cycle ? self : self + 1;
    const std::string ref = std::to_string(kid) + " 0 R";
    objects.push_back("<< /T (f" + std::to_string(level) + ") /Kids [" + ref + " " + ref + "] >>");
  }
  objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (leaf) /Rect [0 0 10 10] >>");
  return pdf_from_objects(objects);
}

uint64_t visits(const std::string& pdf, uint64_t limit = 1'000'000) {
  return count_form_field_visits({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}, std::nullopt,
                                 limit);
}

}  // namespace

TEST(FormFieldTree, CountsEveryPathOnceUpToTheLimit) {
  EXPECT_EQ(visits(make_red_form_field_pdf()), 1u);
  EXPECT_EQ(visits(make_lettered_pdf(1)), 0u);  // no form
  EXPECT_EQ(visits("not a pdf"), 0u);
  EXPECT_EQ(visits(shared_kids_form_pdf(4)), 31u);  // 1 + 2 + 4 + 8 + 16
  EXPECT_EQ(visits(shared_kids_form_pdf(4), 20), 20u);
  EXPECT_EQ(visits(shared_kids_form_pdf(30)), 1'000'000u);
  EXPECT_EQ(visits(shared_kids_form_pdf(1, true)), 1'000'000u);  // 2^33 - 1 paths to level 32
}

TEST(FormFieldTree, AnExplodingTreeOpensWithoutAForm) {
  Engine engine = make_test_engine();
  const DocumentId ordinary = open_test_document(engine, make_red_form_field_pdf());
  const DocumentId exploding = open_test_document(engine, shared_kids_form_pdf(26));
  const DocumentId small_shared = open_test_document(engine, shared_kids_form_pdf(4));
  EXPECT_NE(engine.documents.at(ordinary).pdf.form(), nullptr);
  EXPECT_EQ(engine.documents.at(exploding).pdf.form(), nullptr);
  EXPECT_NE(engine.documents.at(small_shared).pdf.form(), nullptr);
}
