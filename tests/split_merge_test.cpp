// Extracting pages to a new file, splitting a document into files and
// merging files, through the headless driver; the files written are read
// back with qpdf.

#include <gtest/gtest.h>

#include "files/pdf_file.h"
#include "pdf/pages/new_documents.h"
#include "pdf/pages/split_plan.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/object_fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

DriverJson open_request(const DriverJson& id, const fs::path& file) {
  return request(id, "pdf_open", {{"path", file.string()}});
}

DriverJson split_request(const DriverJson& id, int doc, DriverJson mode, const fs::path& dir) {
  return request(id, "pdf_pages_split", {{"doc", doc}, {"mode", std::move(mode)}, {"dir", dir.string()}});
}

// "A".."J": the letters of the pages, one file's worth per string.
std::string letters(uint32_t first, uint32_t end) {
  std::string text;
  for (uint32_t i = first; i < end; ++i) text += static_cast<char>('A' + i);
  return text;
}

// Each lettered page holds one letter, so the joined string shows both which pages a file has and
// their order: pages 0 to 2 give "ABC".
std::string joined_text(const fs::path& file) {
  std::string text;
  for (const auto& page : page_texts(file)) text += page;
  return text;
}

std::vector<std::string> file_names(const DriverJson& paths) {
  std::vector<std::string> names;
  for (const auto& path : paths) names.push_back(fs::path(path.get<std::string>()).filename().string());
  return names;
}

std::vector<uint32_t> pages_of(const SplitPart& part) { return part.pages; }

}  // namespace

TEST(SplitMerge, ExtractWritesTheChosenPagesInDocumentOrder) {
  const fs::path dir = fresh_test_dir("extract");
  const fs::path file = write_fixture(dir / "five.pdf", make_lettered_pdf(5));
  // Page numbers are zero-based. The list 4, 0, 1, 2, 2 is put in order and its repeat dropped,
  // which gives A, B, C, E. Page 5 is the first one past the end of five pages. The folder "none"
  // does not exist and is not made on demand, so that write fails. The state request comes last to
  // see the document after the extractions.
  const auto run = run_driver(
      {open_request("open", file),
       request("extract", "pdf_pages_extract", {{"doc", 1}, {"pages", {4, 0, 1, 2, 2}}, {"path", (dir / "out.PDF").string()}}),
       request("txt", "pdf_pages_extract", {{"doc", 1}, {"pages", DriverJson::array()}, {"path", (dir / "out.txt").string()}}),
       request("range", "pdf_pages_extract", {{"doc", 1}, {"pages", {5}}, {"path", (dir / "bad.pdf").string()}}),
       request("folder", "pdf_pages_extract", {{"doc", 1}, {"pages", {0}}, {"path", (dir / "none" / "x.pdf").string()}}),
       request("state", "pdf_state", {{"doc", 1}})});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reply("extract")["ok"], nullptr) << run.reply("extract").dump();
  EXPECT_EQ(page_texts(dir / "out.PDF"), (Texts{"A", "B", "C", "E"}));
  EXPECT_EQ(run_qpdf_tool("--check " + (dir / "out.PDF").string()).exit_code, 0);
  EXPECT_EQ(run.reply("txt")["err"]["code"], "NOT_A_PDF");  // before the page list
  EXPECT_EQ(run.reply("range")["err"]["code"], "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(run.reply("folder")["err"]["code"], "SAVE_FAILED");
  EXPECT_FALSE(fs::exists(dir / "bad.pdf"));
  // The document itself is untouched.
  EXPECT_EQ(run.reply("state")["ok"]["revision"], 1);
  EXPECT_EQ(run.reply("state")["ok"]["canUndo"], false);
}

TEST(SplitMerge, SplitByCountRangesAndBookmarks) {
  const fs::path dir = fresh_test_dir("split");
  const fs::path ten = write_fixture(dir / "report.pdf", make_lettered_pdf(10));
  // Outline order and page order differ here. By page, A starts at 0 and B at 2, so A's file takes
  // pages 0 and 1 and B's the rest. The nested child on page 1 starts no file, C names the same
  // page as B and loses to the earlier entry, and the entry without a destination is skipped.
  const fs::path marked = write_fixture(
      dir / "book.pdf.pdf", with_outline(make_lettered_pdf(5), {{"(B)", "/Dest [{page 2} /Fit]", {}},
                                                                {"(A)", "/Dest [{page 0} /Fit]", {{"(child)", "/Dest [{page 1} /Fit]", {}}}},
                                                                {"(C)", "/Dest [{page 2} /Fit]", {}},
                                                                {"(nowhere)", "", {}}}));
  const fs::path late = write_fixture(
      dir / "late.pdf", with_outline(make_lettered_pdf(5), {{"(Q3: Plan / Budget?)", "/Dest [{page 3} /Fit]", {}},
                                                            {"(\?\?\?)", "/Dest [{page 4} /Fit]", {}}}));
  const fs::path plain = write_fixture(dir / "plain.pdf", make_lettered_pdf(2));
  struct Case {
    fs::path file;
    DriverJson mode;
    std::vector<std::string> names;
    Texts pages;
  };
  // Ten pages by threes give 3, 3, 3 and 1; a count of 25 gives a single file. Ranges count from
  // 1, so 5 is page E, and "8-" runs to the last page. The extra key "other" in a mode is ignored.
  const std::vector<Case> cases = {
      {ten, {{"mode", "every"}, {"pages", 3}}, {"report-1.pdf", "report-2.pdf", "report-3.pdf", "report-4.pdf"},
       {"ABC", "DEF", "GHI", "J"}},
      {ten, {{"mode", "every"}, {"pages", 25}}, {"report-1.pdf"}, {letters(0, 10)}},
      {ten, {{"mode", "ranges"}, {"ranges", "1-3, 5; 8-"}}, {"report-1.pdf", "report-2.pdf", "report-3.pdf"},
       {"ABC", "E", "HIJ"}},
      {marked, {{"mode", "bookmarks"}, {"other", true}}, {"book-1 A.pdf", "book-2 B.pdf"}, {"AB", "CDE"}},
      {late, {{"mode", "bookmarks"}}, {"late-1.pdf", "late-2 Q3 Plan Budget.pdf", "late-3 .pdf"}, {"ABC", "D", "E"}},
  };
  std::vector<DriverJson> requests;
  // Each case gets a folder of its own because the first three write the same names. Documents are
  // numbered from 1 in the order of opening, and the same file opened again gets a new number, so
  // case i is document i + 1.
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path out = dir / std::to_string(i);
    fs::create_directories(out);
    requests.push_back(open_request("open-" + std::to_string(i), cases[i].file));
    requests.push_back(split_request(i, static_cast<int>(i) + 1, cases[i].mode, out));
  }
  requests.push_back(open_request("open-plain", plain));
  requests.push_back(split_request("no-bookmarks", static_cast<int>(cases.size()) + 1, {{"mode", "bookmarks"}}, dir));
  requests.push_back(split_request("zero", 1, {{"mode", "every"}, {"pages", 0}}, dir));
  requests.push_back(split_request("bad-range", 1, {{"mode", "ranges"}, {"ranges", "1-2, 4-11"}}, dir));
  requests.push_back(split_request("no-folder", 99, {{"mode", "every"}, {"pages", 1}}, ten));
  requests.push_back(split_request("no-doc", 99, {{"mode", "every"}, {"pages", 1}}, dir));
  requests.push_back(split_request("variant", 1, {{"mode", "halves"}}, dir));
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& written = run.reply(i)["ok"];
    ASSERT_TRUE(written.is_array()) << i << run.reply(i).dump();
    EXPECT_EQ(file_names(written), cases[i].names) << i;
    Texts pages;
    for (const auto& path : written) pages.push_back(joined_text(path.get<std::string>()));
    EXPECT_EQ(pages, cases[i].pages) << i;
  }
  EXPECT_EQ(run.reply("no-bookmarks")["err"]["code"], "NO_BOOKMARKS");
  EXPECT_EQ(run.reply("zero")["err"]["code"], "INVALID_RANGES");
  EXPECT_EQ(run.reply("bad-range")["err"]["code"], "INVALID_RANGES");
  EXPECT_EQ(run.reply("no-folder")["err"]["code"], "FOLDER_NOT_FOUND");  // a file is no folder; before the id
  EXPECT_EQ(run.reply("no-doc")["err"]["code"], "DOCUMENT_NOT_FOUND");
  EXPECT_TRUE(run.reply("variant")["err"].is_string());
  // Nothing was written by the refusals.
  EXPECT_FALSE(fs::exists(dir / "report-1.pdf"));
}

TEST(SplitMerge, SplitNeverReplacesAFile) {
  const fs::path dir = fresh_test_dir("split-names");
  const fs::path file = write_fixture(dir / "report.pdf", make_lettered_pdf(2));
  // Two names are taken for the first part, so it moves on to "(3)": the number starts at 2 and
  // rises until a name is free.
  write_fixture(dir / "report-1.pdf", "first");
  write_fixture(dir / "report-1 (2).pdf", "second");
  fs::create_symlink(dir / "gone.pdf", dir / "report-2.pdf");  // dangling: a name that is taken all the same
  const auto run = run_driver({open_request("open", file),
                               split_request("split", 1, {{"mode", "every"}, {"pages", 1}}, dir)});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(file_names(run.reply("split")["ok"]), (std::vector<std::string>{"report-1 (3).pdf", "report-2 (2).pdf"}));
  EXPECT_EQ(read_file_bytes(dir / "report-1.pdf"), "first");
  EXPECT_EQ(read_file_bytes(dir / "report-1 (2).pdf"), "second");
  // fs::exists follows links, so this would be true if the split had written through the dangling
  // link.
  EXPECT_FALSE(fs::exists(dir / "gone.pdf"));
  EXPECT_EQ(page_texts(dir / "report-2 (2).pdf"), (Texts{"B"}));

  // The final step itself refuses to replace, whatever appeared meanwhile.
  const std::string bytes = "%PDF-1.7 new";
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const auto refused = write_new_file_atomic(dir / "report-1.pdf", data);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "FILE_EXISTS");
  EXPECT_EQ(read_file_bytes(dir / "report-1.pdf"), "first");
  ASSERT_TRUE(write_new_file_atomic(dir / "fresh.pdf", data));
  EXPECT_EQ(read_file_bytes(dir / "fresh.pdf"), bytes);
  // directory_iterator leaves out "." and "..", so a leading dot here marks a leftover, from the
  // refused write as well as from the successful ones.
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left: " << entry.path();
  }
}

TEST(SplitMerge, RangeTextAndFileNames) {
  struct RangeCase {
    std::string text;
    std::vector<std::vector<uint32_t>> parts;  // empty: INVALID_RANGES
  };
  // The text counts pages from 1 and the parts from 0: "1-3" becomes 0, 1, 2. Empty items between
  // separators are skipped, a plus sign is allowed, and overlapping ranges keep their shared pages
  // in both parts. Page 0, a falling range, an end past page 10 and a missing start are refused.
  // 4294967296 is 2^32 and would wrap to 0 in 32 bits.
  const std::vector<RangeCase> ranges = {
      {"1-3, 5; 8-", {{0, 1, 2}, {4}, {7, 8, 9}}},
      {"1 , , 2", {{0}, {1}}},
      {";+2;", {{1}}},
      {"1-3,2-4", {{0, 1, 2}, {1, 2, 3}}},
      {" 10 - 10 ", {{9}}},
      {"0", {}},      {"3-2", {}}, {"4-11", {}}, {"x", {}}, {"-5", {}},
      {"1-2-3", {}},  {"", {}},    {" ; , ", {}}, {"2 3", {}}, {"+-1", {}}, {"4294967296", {}},
  };
  for (const auto& c : ranges) {
    const auto parts = split_by_ranges(10, c.text);
    if (c.parts.empty()) {
      // When a text is wrongly accepted, "ok" takes the place of the code, so the comparison fails
      // readably and error() is not called on a success.
      EXPECT_EQ(parts ? "ok" : parts.error().code, "INVALID_RANGES") << "'" << c.text << "'";
      continue;
    }
    ASSERT_TRUE(parts) << "'" << c.text << "'";
    std::vector<std::vector<uint32_t>> pages;
    for (const auto& part : *parts) pages.push_back(pages_of(part));
    EXPECT_EQ(pages, c.parts) << "'" << c.text << "'";
  }

  // Runs of forbidden characters and white space shrink to one space and the ends are trimmed;
  // only then is the name cut to 60 characters, so 59 x and " y" keep a final space. The limit
  // counts characters, not bytes: the accented word and its space are 4 characters in 6 bytes,
  // leaving room for 56 e's. The literal "a\x7f" "b" is split because \x7fb would be read as a
  // single escape.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Q3: Plan / Budget?", "Q3 Plan Budget"},
      {"  tab\there\nline  ", "tab here line"},
      {"a\x7f" "b", "a b"},
      {"\xC2\x85x\xC2\xA0y", "x y"},  // U+0085 is a control character, U+00A0 white space
      {"???", ""},
      {std::string(70, 'x'), std::string(60, 'x')},
      {std::string(59, 'x') + " y", std::string(59, 'x') + " "},  // the cut comes last
      {"\xC3\xA9t\xC3\xA9 " + std::string(60, 'e'), "\xC3\xA9t\xC3\xA9 " + std::string(56, 'e')},
  };
  for (const auto& [text, clean] : names) EXPECT_EQ(sanitize_file_name(text), clean) << text;

  // Lower-case ".pdf" endings are removed first, repeatedly, and ".PDF" after them. So "a.PDF.pdf"
  // loses both, while "a.pdf.PDF" loses only its last one, as the first step is not run again. A
  // mixed-case ".Pdf" stays.
  EXPECT_EQ(split_file_stem("scan.pdf.pdf"), "scan");
  EXPECT_EQ(split_file_stem("Scan.Pdf"), "Scan.Pdf");
  EXPECT_EQ(split_file_stem("a.PDF.pdf"), "a");
  EXPECT_EQ(split_file_stem("a.pdf.PDF"), "a.pdf");
  EXPECT_EQ(page_range_text(std::vector<uint32_t>{0, 1, 2, 4}), "1-3,5");
  EXPECT_EQ(page_range_text(std::vector<uint32_t>{3}), "4");
}

TEST(SplitMerge, MergeJoinsFilesAndOpensTheResult) {
  const fs::path dir = fresh_test_dir("merge");
  const fs::path a = write_fixture(dir / "a.pdf", make_lettered_pdf(2));
  const fs::path b = write_fixture(dir / "b.pdf", make_pdf({{.text = "x"}, {.text = "y"}, {.text = "z"}}));
  const fs::path locked = write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(1), "pw", "owner", 4));
  const fs::path empty = write_fixture(dir / "empty.pdf", pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                                             "<< /Type /Pages /Kids [] /Count 0 >>"}));
  auto merge = [](const DriverJson& id, std::vector<fs::path> inputs, const fs::path& output) {
    DriverJson paths = DriverJson::array();
    for (const auto& input : inputs) paths.push_back(input.string());
    return request(id, "pdf_merge_files", {{"paths", paths}, {"path", output.string()}});
  };
  // The "into-input" request has to stay last because it overwrites b.pdf, which earlier requests
  // read. Its output is also its first input, so the result must hold b's old pages x, y, z,
  // followed by A and B.
  const auto run = run_driver({
      merge("merge", {a, b}, dir / "out.pdf"),
      merge("single", {a}, dir / "single.pdf"),
      merge("docx", {a, b}, dir / "out.docx"),
      merge("locked", {a, locked}, dir / "locked-out.pdf"),
      merge("missing", {a, dir / "nope.pdf"}, dir / "missing-out.pdf"),
      merge("empty", {a, empty}, dir / "empty-out.pdf"),
      merge("into-input", {b, a}, b),
  });
  ASSERT_EQ(run.exit_code, 0);
  const auto& state = run.reply("merge")["ok"];
  ASSERT_TRUE(state.is_object()) << run.reply("merge").dump();
  // The merged file is opened as a document and gets number 1, since the inputs take none. It
  // starts with nothing to save or undo.
  EXPECT_EQ(state["id"], 1);
  EXPECT_EQ(state["pageCount"], 5);
  EXPECT_EQ(state["name"], "out.pdf");
  EXPECT_EQ(state["path"], (dir / "out.pdf").string());
  EXPECT_EQ(state["revision"], 1);
  EXPECT_EQ(state["dirty"], false);
  EXPECT_EQ(state["canUndo"], false);
  EXPECT_EQ(page_texts(dir / "out.pdf"), (Texts{"A", "B", "x", "y", "z"}));

  EXPECT_EQ(run.reply("single")["err"]["code"], "NO_FILES");
  EXPECT_EQ(run.reply("docx")["err"]["code"], "NOT_A_PDF");
  EXPECT_EQ(run.reply("locked")["err"]["code"], "PASSWORD_REQUIRED");
  EXPECT_EQ(run.reply("missing")["err"]["code"], "FILE_NOT_FOUND");
  EXPECT_EQ(run.reply("empty")["err"]["code"], "PDFIUM_ERROR");
  for (const char* name : {"single.pdf", "out.docx", "locked-out.pdf", "missing-out.pdf", "empty-out.pdf"}) {
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
  // Number 2 shows that the five refused merges in between took no document number.
  EXPECT_EQ(run.reply("into-input")["ok"]["id"], 2);
  EXPECT_EQ(page_texts(b), (Texts{"x", "y", "z", "A", "B"}));
}
