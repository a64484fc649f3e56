// The new page order applied to the page tree at the object level.

#include <gtest/gtest.h>

#include "pdf/objects/stream_data.h"
#include "pdf/pages/page_order.h"
#include "pdf/rewrite/page_geometry.h"
#include "support/fixtures.h"
#include "support/object_documents.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

// Takes what stands between the first "(" and the first ")" of the decoded content, so "(A) Tj"
// gives "A". Content without a "(" gives an empty string.
std::string page_text(QPDFObjectHandle page) {
  const Bytes content = decoded_stream_content(page.getKey("/Contents"));
  const std::string text(content.begin(), content.end());
  const size_t open = text.find('(');
  return open == std::string::npos ? "" : text.substr(open + 1, text.find(')') - open - 1);
}

// The object number is compared along with the text, box and rotation, so a page that was copied
// into a new object, or renumbered by saving, does not count as the same page.
struct PageFacts {
  std::string text;
  int number = 0;
  PdfBox box;
  uint32_t rotation = 0;
  bool operator==(const PageFacts&) const = default;
};

// The position in the result is the page's index in document order, which lets a whole new order
// be checked with one comparison.
std::vector<PageFacts> page_facts(QPDF& qpdf) {
  std::vector<PageFacts> facts;
  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    const PageGeometry geometry = page_geometry(page);
    facts.push_back({page_text(page), page.getObjectID(), geometry.box, geometry.rotation});
  }
  return facts;
}

}  // namespace

TEST(PageOrder, NestedTreeBecomesFlatInTheNewOrderKeepingSizesAndRotations) {
  auto document = load_for_rewrite(shared_bytes(make_nested_page_tree_pdf()), std::nullopt);
  ASSERT_TRUE(document) << document.error().message;
  const std::vector<PageFacts> before = page_facts(document->qpdf());
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0], (PageFacts{"A", 4, {0, 0, 300, 500}, 90}));
  EXPECT_EQ(before[1], (PageFacts{"B", 5, {0, 0, 200, 250}, 90}));
  EXPECT_EQ(before[2], (PageFacts{"C", 10, {0, 0, 400, 600}, 0}));

  // Each entry is the old index of the page that goes to that place: {2, 0, 1} turns A B C into C
  // A B. Read the other way round it would give B C A, so the comparison below also settles the
  // direction.
  ASSERT_TRUE(apply_page_order(*document, {2, 0, 1}));
  auto saved = save_after_rewrite(*document);
  ASSERT_TRUE(saved) << saved.error().message;

  // Read back from the saved bytes, so the checks below cover what was written and not just the
  // tree in memory.
  auto reread = load_for_edit(*saved, std::nullopt);
  ASSERT_TRUE(reread);
  QPDF& qpdf = reread->qpdf();
  EXPECT_EQ(page_facts(qpdf), (std::vector<PageFacts>{before[2], before[0], before[1]}));

  QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
  EXPECT_EQ(root.getKey("/Count").getIntValue(), 3);
  ASSERT_EQ(root.getKey("/Kids").getArrayNItems(), 3);
  for (QPDFObjectHandle page : root.getKey("/Kids").getArrayAsVector()) {
    EXPECT_TRUE(page.isDictionaryOfType("/Page"));
    EXPECT_EQ(page.getKey("/Parent").getObjGen(), root.getObjGen());
    // Copied references stay references: the pages still share one
    // resource dictionary.
    EXPECT_EQ(page.getKey("/Resources").getObjGen(), QPDFObjGen(20, 0));
  }
  // The intermediate node no longer belongs to the tree.
  EXPECT_TRUE(qpdf.getObject(3, 0).isNull());

  const fs::path file = write_fixture(fresh_test_dir("page-order") / "reordered.pdf", bytes_text(*saved));
  const ToolRun check = run_qpdf_tool("--check " + file.string());
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

TEST(PageOrder, OrdersThatAreNoPermutationOfThePagesAreRefused) {
  // The refused orders for three pages: 0 twice and 2 missing, one entry too few, index 3 past the
  // last page, one entry too many.
  struct Case {
    std::vector<uint32_t> order;
    bool valid;
  } cases[] = {{{2, 0, 1}, true}, {{0, 1, 2}, true}, {{0, 0, 1}, false},
               {{0, 1}, false},   {{0, 1, 3}, false}, {{0, 1, 2, 3}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(check_page_order(c.order, 3).has_value(), c.valid) << ::testing::PrintToString(c.order);
    if (!c.valid) {
      EXPECT_EQ(check_page_order(c.order, 3).error(), (CommandError{"INVALID_ORDER", "INVALID_ORDER"}));
    }
  }
  // No pages and no entries is a valid order, and an empty order also counts as unchanged.
  EXPECT_TRUE(check_page_order({}, 0));
  EXPECT_TRUE(is_unchanged_order({0, 1, 2}));
  EXPECT_TRUE(is_unchanged_order({}));
  EXPECT_FALSE(is_unchanged_order({1, 0}));
}

TEST(PageOrder, ADifferentPageCountOrABrokenCatalogIsAnError) {
  auto document = load_for_rewrite(shared_bytes(make_lettered_pdf(3)), std::nullopt);
  ASSERT_TRUE(document);
  // A permutation in itself, but of two pages where the document has three.
  auto wrong_count = apply_page_order(*document, {1, 0});
  ASSERT_FALSE(wrong_count);
  EXPECT_EQ(wrong_count.error().code, "INVALID_ORDER");

  // The catalog's /Pages is a dictionary of its own, not a reference.
  ObjectDocument direct = load_objects(
      {{1, 0, "<< /Type /Catalog /Pages << /Type /Pages /Kids [3 0 R] /Count 1 >> >>"},
       {3, 0, "<< /Type /Page /MediaBox [0 0 100 100] >>"}});
  // The order fits the single page, so the refusal comes from the catalog.
  auto refused = apply_page_order(direct, {0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PDF_REWRITE_FAILED");
  // Unlike the order error above, the message says more than the code.
  EXPECT_NE(refused.error().message, "PDF_REWRITE_FAILED");
}
