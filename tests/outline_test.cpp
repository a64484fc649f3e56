// "pdf_outline" through the headless driver: the nested tree with its page
// targets, the depth limit and the node budget that ends cyclic outlines.

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/object_fixtures.h"

namespace fs = std::filesystem;

namespace {

DriverJson outline_of(const std::string& pdf, const std::string& name) {
  const fs::path file = write_fixture(fresh_test_dir(name) / "outline.pdf", pdf);
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_outline", {{"doc", 1}})});
  EXPECT_EQ(run.exit_code, 0);
  return run.reply(2).value("ok", DriverJson());
}

}  // namespace

TEST(Outline, NestedTreeWithPageTargets) {
  const std::string tree = with_outline(make_lettered_pdf(4), {
      {"(Chapter 1)", "/Dest [{page 0} /Fit]", {
          {"(  Section 1.1  )", "/A << /S /GoTo /D [{page 1} /XYZ 0 792 0] >>", {}},
          {"(Section 1.2)", "/Dest /chap2", {}},
      }},
      {"<FEFF00DC006200650072>", "/Dest [{page 3} /Fit]", {}},
      {"(Elsewhere)", "/A << /S /GoToR /F (other.pdf) /D [0 /Fit] >>", {}},
      {"(Attached)", "/A << /S /GoToE /T << /R /C /N (inner.pdf) >> /D [0 /Fit] >>", {}},
      {"(Web)", "/A << /S /URI /URI (https://example.com) >>", {}},
      {"", "/Dest [{page 2} /Fit]", {}},
  });
  const std::string pdf = edit_pdf(tree, [](QPDF& qpdf) {
    qpdf.getRoot().replaceKey("/Dests", parse_fixture_object(qpdf, "<< /chap2 [{page 2} /Fit] >>"));
  });
  const DriverJson expected = DriverJson::parse(R"([
    {"title": "Chapter 1", "page": 0, "children": [
      {"title": "Section 1.1", "page": 1, "children": []},
      {"title": "Section 1.2", "page": 2, "children": []}]},
    {"title": "Über", "page": 3, "children": []},
    {"title": "Elsewhere", "page": null, "children": []},
    {"title": "Attached", "page": null, "children": []},
    {"title": "Web", "page": null, "children": []},
    {"title": "", "page": 2, "children": []}])");
  // Compared as text so that the order of the keys counts too.
  EXPECT_EQ(outline_of(pdf, "outline-tree").dump(), expected.dump());
  EXPECT_EQ(outline_of(make_lettered_pdf(1), "outline-none"), DriverJson::array());
}

TEST(Outline, StopsBelowDepth32) {
  FixtureBookmark chain{"(level 39)", "/Dest [{page 0} /Fit]", {}};
  for (int level = 38; level >= 0; --level) {
    chain = FixtureBookmark{"(level " + std::to_string(level) + ")", "", {std::move(chain)}};
  }
  const DriverJson outline = outline_of(with_outline(make_lettered_pdf(1), {chain}), "outline-deep");

  ASSERT_EQ(outline.size(), 1u);
  const DriverJson* node = &outline[0];
  int levels = 1;
  while (!(*node)["children"].empty()) {
    node = &(*node)["children"][0];
    ++levels;
  }
  EXPECT_EQ(levels, 33);
  EXPECT_EQ((*node)["title"], "level 32");
}

// A child list whose last item points back to the first never ends on its
// own; the budget of 20,000 nodes, shared by the whole tree and taken by each
// node before its children, ends it.
TEST(Outline, NodeBudgetEndsACyclicOutline) {
  const std::string pdf = edit_pdf(make_lettered_pdf(1), [](QPDF& qpdf) {
    auto outlines = qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    auto make = [&](const std::string& title) {
      return qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (" + title + ") >>"));
    };
    auto first = make("first");
    auto second = make("second");
    auto child_a = make("a");
    auto child_b = make("b");
    first.replaceKey("/Next", second);
    first.replaceKey("/First", child_a);
    first.replaceKey("/Last", child_b);
    child_a.replaceKey("/Next", child_b);
    child_b.replaceKey("/Next", child_a);
    outlines.replaceKey("/First", first);
    outlines.replaceKey("/Last", second);
    qpdf.getRoot().replaceKey("/Outlines", outlines);
  });
  const DriverJson outline = outline_of(pdf, "outline-cycle");

  ASSERT_EQ(outline.size(), 1u);  // the budget is spent before "second"
  EXPECT_EQ(outline[0]["title"], "first");
  const DriverJson& children = outline[0]["children"];
  EXPECT_EQ(children.size(), 19999u);
  EXPECT_EQ(children[0]["title"], "a");
  EXPECT_EQ(children[1]["title"], "b");
  EXPECT_EQ(children[19998]["title"], "a");
}

// Damaged and unusual files of the shared corpus (loops, broken references,
// odd encryption): every one that mentions an outline or a link answers the
// three navigation commands with a result or a clear error.
TEST(Outline, CorpusFilesAnswerNavigationCommands) {
  const fs::path corpus = fs::path(QV_CORPUS_DIR) / "qpdf-tests";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".pdf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find("/Outlines") != std::string::npos || bytes.find("/Link") != std::string::npos) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  // Open ids count only successful opens, so every id up to the number of
  // files is asked; ids that were never given answer DOCUMENT_NOT_FOUND.
  std::vector<DriverJson> requests;
  int id = 0;
  for (const fs::path& file : files) {
    requests.push_back(request(++id, "pdf_open", {{"path", file.string()}, {"password", "user"}}));
  }
  for (size_t doc = 1; doc <= files.size(); ++doc) {
    requests.push_back(request(++id, "pdf_info", {{"doc", doc}}));
    requests.push_back(request(++id, "pdf_outline", {{"doc", doc}}));
    requests.push_back(request(++id, "pdf_links", {{"doc", doc}, {"page", 0}}));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (int i = 1; i <= id; ++i) {
    const DriverJson& reply = run.reply(i);
    const bool answered = reply.contains("ok") || (reply.contains("err") && reply["err"].contains("code"));
    EXPECT_TRUE(answered) << reply.dump();
  }
}
