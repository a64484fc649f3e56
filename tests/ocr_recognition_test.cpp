// Text recognition's pure steps: the "--list-langs" parser and locales, the
// tesseract TSV and orientation readers and language check, the page-image
// PNG, the layout of recognised words as invisible runs, and the reading of
// pages whose text does not stand upright.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "pdf/images/png_encode.h"
#include "pdf/ocr/ocr_probe.h"
#include "pdf/ocr/system_recognizer.h"
#include "pdf/ocr/tesseract/tesseract_runner.h"
#include "pdf/ocr/upright_reading.h"
#include "pdf/ocr/word_layout.h"

namespace {

std::string languages_text(const std::vector<OcrLanguage>& languages) {
  std::string out;
  for (const auto& language : languages) out += language.tag + ">" + language.locale + " ";
  return out;
}

std::string lines_text(const std::vector<OcrLine>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += "[";
    for (const auto& word : line.words) {
      out += word.text + "@" + std::to_string(static_cast<int>(word.x)) + "," +
             std::to_string(static_cast<int>(word.y)) + " ";
    }
    out += "]";
  }
  return out;
}

// One TSV row of tesseract's output.
std::string row(const std::string& level, const std::string& key, const std::string& box, const std::string& conf,
                const std::string& text) {
  return level + "\t" + key + "\t" + box + "\t" + conf + "\t" + text + "\n";
}

const std::string kHeader =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";

}  // namespace

TEST(OcrProbe, ListLangsParsing) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"List of available languages in \"/usr/share/tessdata/\" (3):\neng\nosd\ndeu\n", "eng>en deu>de "},
      {"spa\nLANGUAGES:\r\nfra\r\n  ita  \n\nequ\nchi sim\nENG\nxyz\n", "fra>fr ita>it ENG>ENG xyz>xyz "},
      {"eng\ndeu\n", ""},
      {"", ""},
      {"languages\nchi_sim\nkor_vert\nfil", "chi_sim>zh-Hans kor_vert>ko fil>fil "},
  };
  for (const auto& c : cases) EXPECT_EQ(languages_text(parse_tesseract_languages(c.text)), c.expected) << c.text;
}

TEST(OcrProbe, LocalesAndInfoJson) {
  EXPECT_EQ(tesseract_locale("eng"), "en");
  EXPECT_EQ(tesseract_locale("jpn_vert"), "ja");
  EXPECT_EQ(tesseract_locale("msa"), "ms");
  EXPECT_EQ(tesseract_locale("Eng"), "Eng");
  EXPECT_EQ(ocr_info_json(OcrInfo{}).dump(), R"({"engine":null,"languages":[],"defaultLanguage":null})");
  OcrInfo info{OcrEngine::tesseract, {{"deu", "de"}}, "deu"};
  EXPECT_EQ(ocr_info_json(info).dump(),
            R"({"engine":"tesseract","languages":[{"tag":"deu","locale":"de"}],"defaultLanguage":"deu"})");
}

TEST(OcrProbe, SystemRecognizerWithLanguagesComesFirst) {
  struct ListingRecognizer final : SystemRecognizer {
    std::vector<std::string> languages() const override { return {"en-US", "fr-FR"}; }
    Result<std::vector<OcrLine>> recognize(std::span<const uint8_t>, uint32_t, uint32_t,
                                           const std::string&) const override {
      return std::vector<OcrLine>{};
    }
  };
  EXPECT_EQ(ocr_info_json(probe_ocr(ListingRecognizer{})).dump(),
            R"({"engine":"vision","languages":[{"tag":"en-US","locale":"en-US"},{"tag":"fr-FR","locale":"fr-FR"}],)"
            R"("defaultLanguage":"en-US"})");
  // This platform's own lists nothing and recognises nothing.
  EXPECT_TRUE(system_recognizer().languages().empty());
  EXPECT_EQ(system_recognizer().recognize({}, 1, 1, "eng").error().code, "OCR_UNAVAILABLE");
}

TEST(TesseractRunner, LanguageCheck) {
  for (const char* good : {"eng", "eng+deu", "chi_sim", "A1"}) EXPECT_TRUE(is_tesseract_language(good)) << good;
  for (const char* bad : {"", "en g", "en-US", "eng.traineddata", "../eng", "eng;rm"}) {
    EXPECT_FALSE(is_tesseract_language(bad)) << bad;
  }
  // Refused before anything is written or run.
  const uint8_t pixel[4] = {0, 0, 0, 255};
  auto refused = recognize_tesseract(pixel, 1, 1, "en/g");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "OCR_LANGUAGE_UNAVAILABLE");
}

TEST(TesseractRunner, TsvWordRowsBecomeLines) {
  const std::string output =
      kHeader + row("1", "1\t0\t0\t0\t0", "0\t0\t100\t100", "-1", "") +
      row("4", "1\t1\t1\t1\t0", "5\t5\t90\t10", "-1", "") +
      row("5", "1\t1\t1\t1\t1", "10\t20\t30\t12", "96.5", "Hello") +
      row("5", "1\t1\t1\t1\t2", "50\t20\t30\t12", "91", "world") +
      row("5", "1\t1\t1\t2\t1", "10\t40\t30\t12", "90", "  two  ") +
      row("5", "1\t1\t1\t2\t2", "50\t40\t30\t12", "-1", "dropped") +
      row("5", "1\t1\t1\t2\t3", "60\t40\t30\t12", "88", "   ") +
      row("5", "1\t1\t1\t1\t1", "10\t60\t30\t12", "n/a", "again\tand\ttabs") +
      row("5", "1\t1\t1\t1", "10\t60\t30", "88", "short") + "5\t1\t1\t1\t1\t1\tx\t?\t3\t4\t80\tunreadable\n" +
      row("3", "1\t1\t1\t0\t0", "0\t0\t1\t1", "80", "paragraph");
  EXPECT_EQ(lines_text(parse_tesseract_tsv(output)),
            "[Hello@10,20 world@50,20 ][two@10,40 ][again\tand\ttabs@10,60 unreadable@0,0 ]");
  EXPECT_TRUE(parse_tesseract_tsv(kHeader).empty());
  EXPECT_TRUE(parse_tesseract_tsv("").empty());
  // The first line is the header whatever it holds.
  EXPECT_TRUE(parse_tesseract_tsv(row("5", "1\t1\t1\t1\t1", "1\t1\t1\t1", "90", "header")).empty());
}

TEST(PngEncoder, ResolutionChunkAndRefusals) {
  const uint8_t pixels[8] = {255, 0, 0, 0, 0, 255, 0, 255};
  auto with_dpi = encode_png_rgba(2, 1, pixels, 300);
  ASSERT_TRUE(with_dpi);
  const std::string file((*with_dpi)->span().begin(), (*with_dpi)->span().end());
  const size_t phys = file.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  const std::string expected_density("\x00\x00\x2e\x23\x00\x00\x2e\x23\x01", 9);  // 11811, 11811, metre
  EXPECT_EQ(file.substr(phys + 4, 9), expected_density);
  auto without = encode_png_rgba(2, 1, pixels);
  ASSERT_TRUE(without);
  const std::string plain((*without)->span().begin(), (*without)->span().end());
  EXPECT_EQ(plain.find("pHYs"), std::string::npos);
  EXPECT_EQ(pixels_per_metre(72), 2835u);
  EXPECT_EQ(pixels_per_metre(96), 3780u);

  auto empty = encode_png_rgba(0, 1, {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code, "ENCODE_FAILED");
}

TEST(WordLayout, RunsCoverTheWordsAndTheGaps) {
  const PageMatrix upright{1, 0, 0, -1, 0, 792};
  // Scale 2: pixel boxes are twice the view-space points.
  std::vector<OcrLine> lines = {
      {{{"Hello", 20, 100, 60, 20}, {"world", 100, 100, 60, 20}}},
  };
  auto runs = layout_runs(lines, upright, 2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "Hello ");
  EXPECT_EQ(runs[1].text, "world");
  // H = 10, baseline = 50 + 8; width 40 over 6 glyphs of half an em.
  EXPECT_FLOAT_EQ(runs[0].a, 40.0f / (6 * 0.5f * 10) * 10);
  EXPECT_FLOAT_EQ(runs[0].d, 10);
  EXPECT_FLOAT_EQ(runs[0].e, 10);
  EXPECT_FLOAT_EQ(runs[0].f, 792 - 58);
  EXPECT_FLOAT_EQ(runs[1].a, 30.0f / (5 * 0.5f * 10) * 10);
  EXPECT_FLOAT_EQ(runs[1].b, 0);
  EXPECT_FLOAT_EQ(runs[1].c, 0);
}

TEST(WordLayout, SpacingLimitsAndDroppedWords) {
  const PageMatrix upright{1, 0, 0, -1, 0, 792};
  struct Case {
    const char* name;
    OcrLine line;
    std::vector<std::string> texts;
    std::vector<float> a;  // hscale x H per run
  };
  const std::vector<Case> cases = {
      {"cjk pair", {{{"\u65e5\u672c", 0, 0, 20, 10}, {"\u8a9e", 30, 0, 10, 10}}}, {"\u65e5\u672c", "\u8a9e"},
       {30.0f / (2 * 5.0f) * 10, 10.0f / 5.0f * 10}},
      {"cjk then latin", {{{"\u65e5", 0, 0, 10, 10}, {"A", 20, 0, 10, 10}}}, {"\u65e5 ", "A"}, {20.0f / 10 * 10, 20}},
      {"next word left of this one", {{{"ab", 50, 0, 20, 10}, {"cd", 50, 0, 20, 10}}}, {"ab", "cd"}, {20, 20}},
      {"tiny words get H 1", {{{"x", 0, 0, 1, 0.4f}}}, {"x"}, {2}},
      {"wide word capped at 20", {{{"W", 0, 0, 200, 10}}}, {"W"}, {200}},
      {"blank and boxless words dropped", {{{" ", 0, 0, 5, 5}, {"z", 0, 0, 0, 5}, {"ok", 0, 0, 10, NAN}}}, {}, {}},
  };
  for (const auto& c : cases) {
    auto runs = layout_runs({c.line}, upright, 1);
    ASSERT_EQ(runs.size(), c.texts.size()) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.texts[i]) << c.name;
      EXPECT_NEAR(runs[i].a, c.a[i], 1e-4) << c.name << " run " << i;
    }
  }
  // A matrix that cannot be inverted places nothing.
  EXPECT_TRUE(layout_runs({{{{"word", 0, 0, 10, 10}}}}, PageMatrix{0, 0, 0, 0, 0, 0}, 1).empty());
}

TEST(WordLayout, RotatedPageMapsBackToPageSpace) {
  // A page shown turned by 90 degrees: view (x, y) = (y_page, x_page).
  const PageMatrix turned{0, 1, 1, 0, 0, 0};
  auto runs = layout_runs({{{{"ab", 100, 200, 10, 10}}}}, turned, 1);
  ASSERT_EQ(runs.size(), 1u);
  // The run starts at view (100, 208), which is page (208, 100).
  EXPECT_FLOAT_EQ(runs[0].e, 208);
  EXPECT_FLOAT_EQ(runs[0].f, 100);
  EXPECT_FLOAT_EQ(runs[0].a, 0);
  EXPECT_FLOAT_EQ(runs[0].b, 10);
  EXPECT_FLOAT_EQ(runs[0].c, -10);
  EXPECT_FLOAT_EQ(runs[0].d, 0);
}

TEST(TesseractRunner, OrientationOutput) {
  const auto osd = [](const std::string& rotate, const std::string& confidence) {
    return "Page number: 0\nOrientation in degrees: 90\nRotate: " + rotate +
           "\nOrientation confidence: " + confidence + "\nScript: Latin\nScript confidence: 5.58\n";
  };
  struct Case {
    std::string output;
    std::string told;  // turns@confidence, or "none"
  };
  const Case cases[] = {
      {osd("270", "16.41"), "3@16.41"},
      {osd("0", "16.68"), "0@16.68"},
      {osd("180", "1.89"), "2@1.89"},
      {osd("45", "20"), "none"},
      {osd("ninety", "20"), "none"},
      {osd("90", "nan"), "none"},
      {"Rotate: 90\n", "none"},  // no confidence
      {"", "none"},
  };
  for (const auto& c : cases) {
    const auto told = parse_tesseract_orientation(c.output);
    char text[32] = "none";
    if (told) std::snprintf(text, sizeof text, "%d@%.2f", told->quarter_turns, told->confidence);
    EXPECT_EQ(text, c.told) << c.output;
  }
  EXPECT_TRUE(is_vertical_tesseract_language("jpn_vert"));
  EXPECT_FALSE(is_vertical_tesseract_language("eng+jpn"));
}

TEST(UprightReading, MisreadWordsAreTallOrDoubtful) {
  struct Case {
    const char* name;
    std::vector<OcrWord> words;
    bool vertical;
    bool misread;
  };
  const Case cases[] = {
      {"upright print", {{"Quarterly", 0, 0, 200, 40, 96}, {"Report", 210, 0, 140, 40, 95}}, false, false},
      {"lying on its side", {{"Quarterly", 0, 0, 40, 200, 96}, {"Report", 0, 210, 40, 140, 95}}, false, true},
      {"columns of a vertical script", {{"\u65e5\u672c", 0, 0, 40, 80, 90}}, true, false},
      {"one tall letter among words", {{"l", 0, 0, 5, 40, 90}, {"word", 10, 0, 80, 40, 90}}, false, false},
      {"upside down", {{"ayi", 0, 0, 60, 40, 31}, {"Ag", 70, 0, 40, 40, 45}, {"pa,", 120, 0, 60, 40, 80}}, false, true},
      {"confidence unknown", {{"word", 0, 0, 80, 40}}, false, false},
      {"nothing read", {}, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_misread({{c.words}}, c.vertical), c.misread) << c.name;
}

TEST(UprightReading, ATurnedScanIsReadUprightAndPlacedOverItsPixels) {
  // A 40 x 20 pixel image of a 20 x 10 point page (scale 2) on a page of
  // 10 x 20 points shown turned by /Rotate 90: view (x, y) = (y_page, x_page).
  OcrPageImage image;
  image.width = 40;
  image.height = 20;
  image.scale = 2;
  image.view = {0, 1, 1, 0, 0, 0};
  for (uint32_t i = 0; i < 40 * 20; ++i) {
    const uint8_t column = static_cast<uint8_t>(i % 40);
    image.pixels.insert(image.pixels.end(), {column, 0, 0, 255});
  }
  // The word stands across the turned image's top 4 pixels, left to right.
  const OcrWord upright_word{"word", 0, 0, 20, 4, 95};
  const OcrWord tall_word{"word", 0, 0, 4, 20, 95};
  const OcrWord doubtful_word{"wrod", 0, 0, 20, 4, 20};
  using Told = Result<std::optional<PageOrientation>>;
  struct Case {
    const char* name;
    std::vector<OcrWord> first;
    Told orientation;
    // What the image turned reads as.
    OcrWord turned_word;
    bool asked;
    size_t reads;
    bool unknown;
    // The first reading is kept although a second was made.
    bool first_kept = false;
  };
  const Case cases[] = {
      {"upright words: no question", {upright_word}, PageOrientation{1, 2}, upright_word, false, 1, false},
      {"turned a quarter", {tall_word}, PageOrientation{1, 2}, upright_word, true, 2, false},
      {"the turn reads no better", {tall_word}, PageOrientation{1, 2}, doubtful_word, true, 2, true},
      {"surely upright after all", {tall_word}, PageOrientation{0, 7}, upright_word, true, 1, false},
      {"doubtfully upright", {tall_word}, PageOrientation{0, 6.9f}, upright_word, true, 1, true},
      {"cannot be told", {tall_word}, std::optional<PageOrientation>(), upright_word, true, 1, true},
      // Wide words read with little confidence may be a poor upright scan:
      // they stay unless a turn reads well.
      {"a doubtful scan that cannot be told", {doubtful_word}, std::optional<PageOrientation>(), upright_word, true,
       1, false},
      {"a doubtful scan doubtfully upright", {doubtful_word}, PageOrientation{0, 3}, upright_word, true, 1, false},
      {"a doubtful scan whose turn reads no better", {doubtful_word}, PageOrientation{1, 2}, doubtful_word, true, 2,
       false, true},
      {"a doubtful scan turned a quarter", {doubtful_word}, PageOrientation{1, 2}, upright_word, true, 2, false},
      {"orientation fails", {tall_word}, std::unexpected(command_error("OCR_UNAVAILABLE")), upright_word, true, 1,
       false},
  };
  for (const auto& c : cases) {
    std::vector<OcrPageImage> reads;
    bool asked = false;
    PageRecognizer recognize = [&](const OcrPageImage& read) -> Result<std::vector<OcrLine>> {
      reads.push_back(read);
      return std::vector<OcrLine>{{reads.size() == 1 ? c.first : std::vector<OcrWord>{c.turned_word}}};
    };
    OrientationReader orientation = [&](const OcrPageImage&) {
      asked = true;
      return c.orientation;
    };
    auto reading = read_upright(image, recognize, orientation, false);
    EXPECT_EQ(asked, c.asked) << c.name;
    ASSERT_EQ(reads.size(), c.reads) << c.name;
    if (!c.orientation) {
      ASSERT_FALSE(reading) << c.name;
      EXPECT_EQ(reading.error().code, "OCR_UNAVAILABLE");
      continue;
    }
    ASSERT_TRUE(reading) << c.name;
    EXPECT_EQ(reading->orientation_unknown, c.unknown) << c.name;
    EXPECT_EQ(reading->lines.empty(), c.unknown) << c.name;
    if (c.reads == 1 || c.unknown || c.first_kept) {
      if (!c.unknown) EXPECT_EQ(reading->lines.at(0).words.at(0).text, c.first.at(0).text) << c.name;
      EXPECT_FLOAT_EQ(reading->view.b, image.view.b) << c.name;
      continue;
    }
    // The second read saw the image turned a quarter clockwise: 20 x 40,
    // its top row the image's left column read upwards.
    const OcrPageImage& second = reads[1];
    EXPECT_EQ(second.width, 20u);
    EXPECT_EQ(second.height, 40u);
    EXPECT_EQ(second.pixels[0], 0);
    EXPECT_EQ(second.pixels[19 * 4], 0);
    EXPECT_EQ(second.pixels[(39 * 20) * 4], 39);
    // The word across the turned image's top runs down the image's left
    // edge (view x 0 to 2, y 10 to 0, upwards): page space from (0, 10)
    // along x, since view (x, y) is page (y, x).
    auto runs = layout_runs(reading->lines, reading->view, second.scale);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].e, 10, 1e-4);   // the baseline's start, page x
    EXPECT_NEAR(runs[0].f, 1.6, 1e-4);  // 0.8 of the 2-point line from the left edge
    EXPECT_NEAR(runs[0].a, -5, 1e-4);  // along minus page x: 10 points over 4 glyphs of half a 2-point em
    EXPECT_NEAR(runs[0].b, 0, 1e-4);
  }
}
