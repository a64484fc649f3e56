// A retyped line keeps what the person did not touch and stays one object:
// every blank of a run of blanks drawn by codes is listed and kept (the text
// page reads such a run as one blank), a code reads the same wherever it
// stands (a ligature's letters are not taken for two codes where the reader
// dropped a blank), only the letters a font truly lacks take another font,
// and a line drawn in several fonts after such a retype is listed, retyped,
// restyled, moved and deleted as one object. Word boxes are read by
// pdftotext -bbox from the saved file, which passes qpdf --check.

#include <gtest/gtest.h>

#include "lib/unicode_text.h"
#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "support/font_files.h"
#include "support/retype_pages.h"
#include "support/test_engine.h"

namespace {

const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// The words of text, as pdftotext splits them at blanks.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words(1);
  for (char c : text) {
    if (c != ' ') {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// The listed text objects of a snapshot.
std::vector<Json> texts_of(const PageSnapshot& page) {
  std::vector<Json> texts;
  for (const Json& entry : page.objects) {
    if (entry["kind"] == "text") texts.push_back(entry);
  }
  return texts;
}

// An open document edited step by step, its page read after each step.
class EditedDocument {
 public:
  explicit EditedDocument(const std::string& pdf) : doc_(open_test_document(pdf)) { read(); }
  ~EditedDocument() {
    on_test_engine([doc = doc_](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
  }
  EditedDocument(const EditedDocument&) = delete;
  EditedDocument& operator=(const EditedDocument&) = delete;

  const PageSnapshot& page() const { return page_; }

  // The listed text whose text, white space aside, is listed.
  Json text(const std::string& listed) const {
    auto found = listed_object(page_.objects, listed);
    EXPECT_TRUE(found) << page_.objects.dump();
    return found.value_or(Json::object());
  }

  Result<Json> retype(const std::string& listed, TextChange change) {
    const uint32_t index = text(listed)["index"].get<uint32_t>();
    return step([&](Engine& engine) { return edit_text(engine, doc_, 0, index, change); });
  }
  Result<Json> move(const std::string& listed, const InRect& rect) {
    const uint32_t index = text(listed)["index"].get<uint32_t>();
    return step([&](Engine& engine) { return move_object(engine, doc_, 0, index, rect); });
  }
  Result<Json> remove(const std::string& listed) {
    const uint32_t index = text(listed)["index"].get<uint32_t>();
    return step([&](Engine& engine) { return delete_object(engine, doc_, 0, index); });
  }

 private:
  template <class Work>
  Result<Json> step(Work work) {
    auto done = on_test_engine(work);
    if (done) read();
    return done;
  }
  void read() {
    auto page = snapshot_page(doc_, 0);
    EXPECT_TRUE(page);
    if (page) page_ = *page;
  }

  DocumentId doc_;
  PageSnapshot page_;
};

}  // namespace

TEST(RetypedLines, EveryBlankOfARunIsListedAndKept) {
  struct Case {
    std::string name;
    std::string pdf;
    size_t texts;        // on the page
    std::string listed;  // exactly, every blank
    std::string from, to;
    std::vector<std::string> kept;  // as pdftotext reads them
  };
  const std::string footer_blanks(29, ' ');
  const std::vector<Case> cases = {
      {"blanks between a label and the words of a field",
       simple_font_pdf("/F1 5 0 R", "BT /F1 12 Tf 72 700 Td (Name:      Alice    Smith) Tj ET", {kHelvetica}), 1,
       "Name:      Alice    Smith", "Alice", "Ailce", {"Name:", "Smith"}},
      {"a footer of blanks after a line of its block",
       simple_font_pdf("/F1 5 0 R",
                       "BT /F1 10 Tf 72 80 Td (Harbour Street) Tj 0 -14 Td [(" + footer_blanks +
                           "page 1 / 14)] TJ ET",
                       {kHelvetica}),
       2, footer_blanks + "page 1 / 14", "page", "pgae", {"Harbour", "Street", "1", "/", "14"}},
      {"two blank codes after a full stop, in a line with a ligature",
       embedded_font_pdf({{kLiberationSerif, "The \xef\xac\x81rstlinadcwo.y"}},
                         "BT /F1 12 Tf 72 600 Td [{1:The \xef\xac\x81rst line reads each word.}-20"
                         "{1:  Then each word stays.}] TJ ET"),
       1, "The first line reads each word.  Then each word stays.", "Then each", "Then ecah",
       {"The", "\xef\xac\x81rst", "line", "reads", "word.", "Then", "word", "stays."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditedDocument doc(c.pdf);
    const std::string before = doc.page().bytes;
    ASSERT_EQ(texts_of(doc.page()).size(), c.texts) << doc.page().objects.dump();
    EXPECT_EQ(doc.text(c.listed)["text"], c.listed);

    // The listed text sent back as it is changes nothing.
    auto same = doc.retype(c.listed, retyped(c.listed));
    ASSERT_TRUE(same) << same.error().code << ": " << same.error().message;
    expect_words_kept(word_boxes(before), word_boxes(doc.page().bytes), c.kept);
    EXPECT_EQ(doc.text(c.listed)["text"], c.listed);

    std::string changed = c.listed;
    changed.replace(changed.find(c.from), c.from.size(), c.to);
    auto swapped = doc.retype(c.listed, retyped(changed));
    ASSERT_TRUE(swapped) << swapped.error().code << ": " << swapped.error().message;
    EXPECT_EQ((*swapped)["method"], "inPlace");
    EXPECT_EQ(doc.text(changed)["text"], changed);
    expect_words_kept(word_boxes(before), word_boxes(doc.page().bytes), c.kept);
    EXPECT_EQ(qpdf_check(doc.page().bytes).exit_code, 0);
  }
}

TEST(RetypedLines, OnlyTheLettersAFontLacksTakeAnotherFont) {
  // A line whose only "f" letters are drawn by the "ff" ligature: the new
  // "f"s take a font of the system, the "i" between them keeps its code,
  // nothing before the word moves, and the line stays one object. With a
  // plain "f" drawn on the page, the font draws them all.
  struct Case {
    std::string name;
    std::string other_line;
    std::string method;
  };
  const std::vector<Case> cases = {
      {"no plain f on the page", "", "replaced"},
      {"a plain f drawn on another line", "BT /F1 12 Tf 72 480 Td {1:of fine} Tj ET", "inPlace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slightly narrower than the installed face, so that it is not taken for
    // a subset this program embedded.
    const std::string pdf = embedded_font_pdf(
        {{.path = kDejaVuSerif, .characters = "It wasrenbyhd,i\xef\xac\x80.of", .width_scale = 0.98f}},
        "BT /F1 12 Tf 72 500 Td {1:It was written by hand, in di\xef\xac\x80" "erent ways.} Tj ET " + c.other_line);
    EditedDocument doc(pdf);
    const std::string before = doc.page().bytes;
    const std::string listed = "It was written by hand, in different ways.";
    EXPECT_EQ(doc.text(listed)["text"], listed);
    const std::string wanted = "It was written by hand, in dfiferent ways.";
    auto done = doc.retype(listed, retyped(wanted));
    ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
    EXPECT_EQ((*done)["method"], c.method);
    expect_words_kept(word_boxes(before), word_boxes(doc.page().bytes), {"It", "was", "written", "by", "hand,", "in"});
    EXPECT_TRUE(find_word(word_boxes(doc.page().bytes), "dfiferent"));
    EXPECT_EQ(doc.text(wanted)["text"], wanted);
    EXPECT_EQ(texts_of(doc.page()).size(), c.other_line.empty() ? 1u : 2u);
    EXPECT_EQ(qpdf_check(doc.page().bytes).exit_code, 0);
  }
}

TEST(RetypedLines, ALineRetypedWithMissingLettersStaysOneObject) {
  struct Case {
    std::string name;
    std::string pdf;
    std::string listed, retyped, corrected;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"a subset without the new letter",
       embedded_font_pdf({{.path = kLiberationSerif, .characters = "Harbou StetLsNxlin", .width_scale = 0.98f}},
                         "BT /F1 12 Tf 72 700 Td {1:Harbour Street Letters} Tj ET "
                         "BT /F1 12 Tf 72 680 Td {1:Next lines} Tj ET"),
       "Harbour Street Letters", "Harbour Street Letterz", "Harbour Street Letters", {"Harbour", "Street"}},
      {"accented letters a simple font's page never shows",
       simple_font_pdf("/F1 5 0 R",
                       "BT /F1 12 Tf 72 700 Td (Kind regards, Jorg & Zoe) Tj ET "
                       "BT /F1 12 Tf 72 680 Td (Next lines) Tj ET",
                       {kHelvetica}),
       "Kind regards, Jorg & Zoe", "Kind regards, J\u00f6rg & Zo\u00eb", "Kind regards, J\u00f6rg & Zo\u00eb!",
       {"Kind", "regards,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditedDocument doc(c.pdf);
    const std::string before = doc.page().bytes;
    auto first = doc.retype(c.listed, retyped(c.retyped));
    ASSERT_TRUE(first) << first.error().code << ": " << first.error().message;
    EXPECT_EQ((*first)["method"], "replaced");
    ASSERT_EQ(texts_of(doc.page()).size(), 2u) << doc.page().objects.dump();
    EXPECT_EQ(doc.text(c.retyped)["text"], c.retyped);

    // Retyped again as listed: one object, nothing of the first retype left.
    auto again = doc.retype(c.retyped, retyped(c.corrected));
    ASSERT_TRUE(again) << again.error().code << ": " << again.error().message;
    ASSERT_EQ(texts_of(doc.page()).size(), 2u) << doc.page().objects.dump();
    EXPECT_EQ(doc.text(c.corrected)["text"], c.corrected);
    EXPECT_EQ(page_text(doc.page().bytes), c.corrected + " Next lines");
    expect_words_kept(word_boxes(before), word_boxes(doc.page().bytes), c.kept);
    // Sent back as listed: nothing changes.
    const std::string kept_bytes = doc.page().bytes;
    auto same = doc.retype(c.corrected, retyped(c.corrected));
    ASSERT_TRUE(same) << same.error().code << ": " << same.error().message;
    expect_words_kept(word_boxes(kept_bytes), word_boxes(doc.page().bytes), words_of(c.corrected));

    // Restyled, moved and deleted as one.
    auto red = doc.retype(c.corrected, TextChange{.text = c.corrected, .size = std::nullopt, .color = "#c00000"});
    ASSERT_TRUE(red) << red.error().code << ": " << red.error().message;
    EXPECT_EQ(doc.text(c.corrected)["color"], "#c00000");
    const Rect at = listed_rect(doc.text(c.corrected));
    const std::vector<WordBox> unmoved = word_boxes(doc.page().bytes);
    auto moved = doc.move(c.corrected, InRect{.x = at.x + 40, .y = at.y + 100, .w = at.w, .h = at.h});
    ASSERT_TRUE(moved) << moved.error().code << ": " << moved.error().message;
    const Rect now = listed_rect(doc.text(c.corrected));
    EXPECT_NEAR(now.x, at.x + 40, 0.5);
    EXPECT_NEAR(now.y, at.y + 100, 0.5);
    for (const WordBox& word : unmoved) {
      if (word.word == "Next" || word.word == "lines") continue;
      const WordBox* after = find_word(word_boxes(doc.page().bytes), word.word);
      ASSERT_TRUE(after) << word.word;
      EXPECT_NEAR(after->x0, word.x0 + 40, 0.5) << word.word;
      EXPECT_NEAR(after->y0, word.y0 + 100, 0.5) << word.word;
    }
    expect_words_kept(unmoved, word_boxes(doc.page().bytes), {"Next", "lines"});
    // Moved into the place where it stands as a whole: nothing changes.
    auto stays = doc.move(c.corrected, InRect{.x = now.x, .y = now.y, .w = now.w, .h = now.h});
    ASSERT_TRUE(stays) << stays.error().code << ": " << stays.error().message;
    EXPECT_EQ((*stays)["revision"], (*moved)["revision"]);
    auto removed = doc.remove(c.corrected);
    ASSERT_TRUE(removed) << removed.error().code << ": " << removed.error().message;
    EXPECT_EQ(page_text(doc.page().bytes), "Next lines");
    EXPECT_EQ(qpdf_check(doc.page().bytes).exit_code, 0);
  }
}

TEST(RetypedLines, OnlyTheShapeThisProgramWritesIsTakenForARetypedLine) {
  // Marked as a retyped line but drawn otherwise (the shows apart, a line
  // move between them, no text state of its own): its texts stay objects of
  // their own, and each is retyped alone.
  const std::string pdf = simple_font_pdf(
      "/F1 5 0 R",
      "BT /F1 12 Tf 72 700 Td /QvRetyped BMC q (First part) Tj 0 -14 Td (second part) Tj Q EMC ET", {kHelvetica});
  EditedDocument doc(pdf);
  ASSERT_EQ(texts_of(doc.page()).size(), 2u) << doc.page().objects.dump();
  auto done = doc.retype("second part", retyped("second prat"));
  ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
  EXPECT_EQ(page_text(doc.page().bytes), "First part second prat");
  EXPECT_EQ(texts_of(doc.page()).size(), 2u);
}

TEST(RetypedLines, ALineRetypedAgainKeepsTheGapBeforeTheNextTextOnItsLine) {
  // "Letterz" in a subset without "z" is one line in two fonts; retyped
  // again with a wider stand-in letter ("W" for "z"), it keeps the gap
  // before "Next", close behind it on the same line.
  const std::string pdf = embedded_font_pdf(
      {{.path = kLiberationSerif, .characters = "Harbou StetLsNxl.", .width_scale = 0.98f}},
      "BT /F1 12 Tf 72 700 Td {1:Harbour Street Letters} Tj ET BT /F1 12 Tf 179 700 Td {1:Next.} Tj ET");
  EditedDocument doc(pdf);
  auto gap_before_next = [&](const std::string& last) {
    const std::vector<WordBox> words = word_boxes(doc.page().bytes);
    const WordBox* word = find_word(words, last);
    const WordBox* next = find_word(words, "Next.");
    EXPECT_TRUE(word && next) << last;
    return word && next ? next->x0 - word->x1 : 0.0f;
  };
  const float gap = gap_before_next("Letters");
  ASSERT_GT(gap, 0.0f);
  ASSERT_LT(gap, 3.0f);
  auto first = doc.retype("Harbour Street Letters", retyped("Harbour Street Letterz"));
  ASSERT_TRUE(first) << first.error().code << ": " << first.error().message;
  EXPECT_GT(gap_before_next("Letterz"), 0.0f);
  auto again = doc.retype("Harbour Street Letterz", retyped("Harbour Street LetterW"));
  ASSERT_TRUE(again) << again.error().code << ": " << again.error().message;
  EXPECT_EQ(doc.text("Harbour Street LetterW")["text"], "Harbour Street LetterW");
  EXPECT_GT(gap_before_next("LetterW"), 0.0f);
  expect_words_kept(word_boxes(pdf), word_boxes(doc.page().bytes), {"Harbour", "Street", "Next."});
  EXPECT_EQ(qpdf_check(doc.page().bytes).exit_code, 0);
}
