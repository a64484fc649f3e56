// The pure pieces of stamps: colour texts, page selection, option records,
// placeholder texts and resource names.

#include <gtest/gtest.h>

#include <set>

#include "pdf/stamp/resource_names.h"
#include "pdf/stamp/stamp_model.h"
#include "pdf/stamp/stamp_text.h"

// Checks the stamp building blocks as plain functions, without a document or a driver. Parsers and
// the page selection return either a value or an error, and the tests look at the value or at the
// error's code. JSON records are read from objects and from positional arrays, with defaults for
// what is left out. The resource namer takes its clock as a function, so a fixed time makes every
// name predictable.
TEST(StampModel, ColourTextsAcceptSignsAndBlanksAndRefuseOtherShapes) {
  for (const char* text : {"ff8000", "#FF8000", "##ff8000", "  #ff8000 \n"}) {
    auto color = parse_color(text);
    ASSERT_TRUE(color) << text;
    EXPECT_FLOAT_EQ(color->r, 1.0f);
    // The hex pair 80 is 128, and 128 / 255 = 0.50196.
    EXPECT_NEAR(color->g, 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(color->b, 0.0f);
  }
  // Without their signs these have three digits, seven digits, letters outside hex, and nothing at
  // all; exactly six hex digits are required.
  for (const char* text : {"#fff", "#ff80001", "#gg0000", ""}) {
    auto color = parse_color(text);
    ASSERT_FALSE(color) << text;
    EXPECT_EQ(color.error().code, "INVALID_COLOR");
  }
}

TEST(StampModel, PageSelectionSortsDropsRepeatsAndChecksRange) {
  EXPECT_EQ(*select_stamp_pages(std::vector<uint32_t>{3, 1, 3}, 5), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(*select_stamp_pages(std::nullopt, 3), (std::vector<uint32_t>{0, 1, 2}));
  // No selection means all pages, so a document without pages gives an empty result. An empty
  // list, by contrast, is an error.
  EXPECT_TRUE(select_stamp_pages(std::nullopt, 0)->empty());
  EXPECT_EQ(select_stamp_pages(std::vector<uint32_t>{}, 5).error().code, "NO_PAGES");
  EXPECT_EQ(select_stamp_pages(std::vector<uint32_t>{0, 7}, 5).error().code, "PAGE_OUT_OF_RANGE");
}

TEST(StampModel, TextStampReadsObjectsAndShortArraysWithDefaults) {
  // A null for pages counts as no selection, and the unknown key "extra" is ignored.
  auto full = json_to<TextStamp>(Json::parse(R"({"kind":"bates","items":[{"slot":"bottomRight","text":"ABC{n}"}],
      "size":9,"pages":null,"start":1000,"digits":6,"extra":true})"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->kind, StampKind::bates);
  ASSERT_EQ(full->items.size(), 1u);
  EXPECT_EQ(full->items[0].slot, StampSlot::bottom_right);
  EXPECT_EQ(full->size, 9.0f);
  EXPECT_FALSE(full->pages);
  EXPECT_EQ(full->start, 1000u);
  EXPECT_EQ(full->color, "#000000");
  EXPECT_EQ(full->margin, 28.0f);

  // Positions stand for fields in a fixed order, here kind, items and font; the rest take their
  // defaults.
  auto array = json_to<TextStamp>(Json::parse(R"(["pageNumber", [["topLeft", "x"]], "serif"])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->font, FontFamily::serif);
  EXPECT_EQ(array->size, 10.0f);
  EXPECT_EQ(array->start, 1u);

  // Refused in turn: missing items, missing kind, unknown kind, unknown slot and a negative digit
  // count.
  EXPECT_FALSE(json_to<TextStamp>(Json::parse(R"(["header"])")));
  EXPECT_FALSE(json_to<TextStamp>(Json::parse(R"({"items":[]})")));
  EXPECT_FALSE(json_to<TextStamp>(Json::parse(R"({"kind":"footer","items":[]})")));
  EXPECT_FALSE(json_to<TextStamp>(Json::parse(R"({"kind":"header","items":[{"slot":"middle","text":"x"}]})")));
  EXPECT_FALSE(json_to<TextStamp>(Json::parse(R"({"kind":"header","items":[],"digits":-1})")));
}

TEST(StampModel, WatermarkDefaults) {
  auto mark = json_to<Watermark>(Json::parse(R"({"text":"DRAFT"})"));
  ASSERT_TRUE(mark) << mark.error();
  EXPECT_EQ(mark->text, "DRAFT");
  EXPECT_FALSE(mark->image);
  EXPECT_EQ(mark->size, 72.0f);
  EXPECT_EQ(mark->opacity, 0.25f);
  EXPECT_EQ(mark->scale, 0.5f);
  EXPECT_FALSE(mark->behind);
  auto array = json_to<Watermark>(Json::parse(R"([null, "a.png", "mono", 20, "#ff0000", 1, 45, 0.3, true, [2]])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->image, "a.png");
  EXPECT_TRUE(array->behind);
  EXPECT_EQ(array->pages, (std::vector<uint32_t>{2}));
  // Eleven entries are one more than the ten fields, and a surplus entry is refused, unlike an
  // unknown key in an object.
  EXPECT_FALSE(json_to<Watermark>(Json::parse(R"([null, null, "sans", 1, "#000000", 1, 0, 1, false, null, 1])")));
}

TEST(StampModel, PlaceholdersCountPadAndLeaveOtherBracesAlone) {
  struct Case {
    const char* text;
    uint32_t number, digits, total;
    const char* expected;
  };
  // Digits is a least width: 1000 stays whole at width 2, and 7 becomes 007 at width 3. The total
  // is not padded. Placeholders are case sensitive and need their closing brace.
  const Case cases[] = {
      {"Page {n} of {total}", 1, 0, 2, "Page 1 of 2"},
      {"ABC{n}", 1000, 6, 1002, "ABC001000"},
      {"ABC{n}", 1000, 2, 1002, "ABC1000"},
      {"{n}/{n} {total}", 7, 3, 12, "007/007 12"},
      {"{N} {x} {n", 1, 0, 1, "{N} {x} {n"},
      {"{n}", 5, 12, 5, "000000000005"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_stamp_text(c.text, c.number, c.digits, c.total), c.expected) << c.text;
}

TEST(StampModel, ResourceNamesJoinPrefixTimeAndCounter) {
  EXPECT_EQ(resource_name("QvF", 1234567, 12), "QvF123456712");
  // The time wraps at 16777216, which leaves 5, and the counter 0 follows it. With no separator,
  // time 1 with counter 23 and time 12 with counter 3 both end in 123.
  EXPECT_EQ(resource_name("QvGS", 16'777'216 + 5, 0), "QvGS50");

  ResourceNamer namer([] { return uint64_t{12}; });
  EXPECT_EQ(namer.unique_name("QvF"), "QvF120");
  // The counter is shared by all prefixes, so it goes on to 1 here.
  EXPECT_EQ(namer.unique_name("QvIm"), "QvIm121");
}

// A restarted counter or numbers that run together must not reuse a name
// already stored where the new one goes.
TEST(StampModel, TakenNamesAreSkippedWithTheNextCounterValue) {
  ResourceNamer namer([] { return uint64_t{7}; });
  const std::set<std::string> taken = {"QvF70", "QvF71", "QvF72"};
  EXPECT_EQ(namer.unique_name("QvF", [&](const std::string& name) { return taken.contains(name); }), "QvF73");
  // Skipped values are used up: after 73 the counter goes on to 4 and does not return to 0.
  EXPECT_EQ(namer.unique_name("QvF"), "QvF74");
}
