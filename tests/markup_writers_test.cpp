// The DOCX, Markdown and HTML writers on hand-made page layouts: escaping,
// emphasis, headings, page separators, sizes, pictures and the package's
// parts, read back with libzip.

#include <gtest/gtest.h>

#include <zip.h>

#include "pdf/convert/markup/docx_writer.h"
#include "pdf/convert/markup/escape_markup.h"
#include "pdf/convert/markup/html_writer.h"
#include "pdf/convert/markup/markdown_writer.h"
#include "pdf/convert/markup/markup_text.h"

namespace {

// Makes one styled run. The default size of 11 equals the body size these tests pass to the
// writers, so a plain span is body text, and a larger one can turn into a heading or an explicit
// font size. The helpers nest: spans go into a block, blocks and pictures into a page, pages into
// a writer.
TextSpan span(std::string text, float size = 11, bool bold = false, bool italic = false,
              std::optional<std::string> font = std::nullopt) {
  return TextSpan{std::move(text), std::move(font), size, bold, italic};
}

TextBlock block(std::vector<TextSpan> spans, bool centred = false) {
  // Read before the spans are moved out on the next line. The block takes the size of its first
  // span, so a heading is made by giving that span a large size.
  const float size = spans.empty() ? 11 : spans.front().size;
  return TextBlock{.spans = std::move(spans), .bbox = {72, 72, 100, 12}, .line_count = 1, .size = size,
                   .centred = centred};
}

// The bytes need not be a real PNG: the tests expect the writers to pass them through unread. The
// pixel size stays at 10 x 10 whatever the rectangle, so an expected picture size below can only
// come from the rectangle, in points.
PagePicture picture(float w, float h, std::string bytes = "PNG") {
  return PagePicture{.png = std::make_shared<const ByteBuffer>(ByteBuffer::copy_of(
                       {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})),
                   .rect = {72, 72, w, h},
                   .width = 10,
                   .height = 10};
}

PageLayout page(std::vector<LayoutItem> items, float width = 612, float height = 792) {
  return PageLayout{.items = std::move(items), .width = width, .height = height};
}

struct ZipEntry {
  std::string name;
  std::string data;
};

// Entries come back in archive order, which the DOCX test relies on. The archive reads straight
// from the caller's bytes (the 0 means libzip does not free them), so they must stay alive until
// zip_close.
std::vector<ZipEntry> read_zip(const Bytes& bytes) {
  std::vector<ZipEntry> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    // libzip takes over the source only when the open succeeds; after a failed open it is still
    // ours to free.
    if (source) zip_source_free(source);
    ADD_FAILURE() << "not a ZIP archive";
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, data.data(), data.size());
    zip_fclose(file);
    // The name points into memory of the archive, so it is copied into a string before zip_close.
    entries.push_back({stat.name, data});
  }
  zip_close(archive);
  return entries;
}

// A missing part is recorded as a failure and gives an empty string, so the test runs on and
// reports its other checks too.
std::string entry(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const ZipEntry& e : entries) {
    if (e.name == name) return e.data;
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

// The search moves on by one character, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t count_of(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != text.npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(MarkupText, Escapes) {
  // Double quotes are escaped for use in attributes while the apostrophe stays. Tab, line feed and
  // carriage return are kept; other control characters and the noncharacters U+FFFE and U+FFFF are
  // dropped, since XML 1.0 does not allow them even when escaped.
  const std::vector<std::pair<std::string, std::string>> markup = {
      {"<script>&\"'", "&lt;script&gt;&amp;&quot;'"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {"vertical\vtab\x01", "verticaltab"},
      {"not\uFFFE char\uFFFF", "not char"},
      {"中文 é", "中文 é"},
  };
  for (const auto& [text, escaped] : markup) EXPECT_EQ(escape_markup(text), escaped) << text;

  // Some characters are special anywhere, others only where they would open a block. A leading #
  // is escaped even after spaces or without a space behind it; a leading - or + only when a space
  // follows, so "-item" and "a - b" stay as they are.
  const std::vector<std::pair<std::string, std::string>> markdown = {
      {"5*3", "5\\*3"},
      {"a_b `c` [d] <e> |f| \\", "a\\_b \\`c\\` \\[d\\] \\<e\\> \\|f\\| \\\\"},
      {"# title", "\\# title"},
      {"#hashtag", "\\#hashtag"},
      {"  #x", "  \\#x"},
      {"- item", "\\- item"},
      {"+ item", "\\+ item"},
      {"-item", "-item"},
      {"a - b", "a - b"},
  };
  for (const auto& [text, escaped] : markdown) EXPECT_EQ(escape_markdown(text), escaped) << text;

  // Outer spaces move outside the markers, because Markdown does not read "** bold **" as
  // emphasis. Text that is blank or empty gets no markers at all.
  EXPECT_EQ(wrap_markup(" bold ", "**"), " **bold** ");
  EXPECT_EQ(wrap_markup(wrap_markup("both", "**"), "*"), "***both***");
  EXPECT_EQ(wrap_markup("  ", "**"), "  ");
  EXPECT_EQ(wrap_markup("", "*"), "");
}

TEST(MarkdownWriter, HeadingsEmphasisPagesAndPictures) {
  // The rule stands between pages, not after each: two empty pages give one, and no pages give
  // just the final newline.
  EXPECT_EQ(write_markdown({page({}), page({})}, "x_images", 11).text, "---\n");
  EXPECT_EQ(write_markdown({}, "x_images", 11).text, "\n");

  const auto result = write_markdown(
      {page({block({span("Big ", 22, true), span("Title", 22, true, true)}),
             block({span("Plain "), span(" bold ", 11, true), span("both", 11, true, true), span("   ", 11, true),
                    span(" 5*3")}),
             picture(10, 10)}),
       page({block({span("- not a list")}), picture(10, 10)})},
      "my doc_images", 11);
  // Size 22 against a body of 11 makes a level 1 heading, where bold is left out and italic kept.
  // The blank bold run adds only its three spaces, which with the one before 5*3 make four.
  // Picture numbers run on across pages, and the space in the folder name becomes %20 so that the
  // link holds together.
  EXPECT_EQ(result.text,
            "# Big *Title*\n\n"
            "Plain  **bold** ***both***    5\\*3\n\n"
            "![](my%20doc_images/image-001.png)\n\n"
            "---\n\n"
            "\\- not a list\n\n"
            "![](my%20doc_images/image-002.png)\n");
  ASSERT_EQ(result.pictures.size(), 2u);
  EXPECT_EQ(result.pictures[0].name, "image-001.png");
  EXPECT_EQ(result.pictures[1].name, "image-002.png");
}

TEST(HtmlWriter, EscapesSizesHeadingsAndPictures) {
  const std::string empty = write_html({page({}), page({})}, "A & B", 11);
  EXPECT_NE(empty.find("<title>A &amp; B</title>"), std::string::npos);
  EXPECT_NE(empty.find("font-size:11.0pt;line-height:1.5}"), std::string::npos);
  EXPECT_NE(empty.find("\nsection{max-width:820px;margin:24px auto;padding:56px 64px;background:#fff;"
                       "box-sizing:border-box}\n"),
            std::string::npos);
  // A page without items still gets its own section.
  EXPECT_EQ(count_of(empty, "<section>\n</section>\n"), 2u);
  EXPECT_TRUE(empty.starts_with("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_TRUE(empty.ends_with("</body>\n</html>\n"));

  const std::string html = write_html(
      {page({block({span("Heading ", 22, true), span("slanted", 22, false, true)}, true),
             block({span("<script>&\" "), span("near ", 11.5f), span("larger ", 12), span("strong", 11, true),
                    span(" em", 11, false, true)}),
             picture(100, 50, "abc")})},
      "t", 11);
  EXPECT_NE(html.find("<h1 class=\"c\">Heading <em>slanted</em></h1>\n"), std::string::npos) << html;
  // Half a point off the body size (11.5) is ignored, while a full point (12) gets a style. Unlike
  // in Markdown, the outer space stays inside the tag, as in "<em> em</em>".
  EXPECT_NE(html.find("<p>&lt;script&gt;&amp;&quot; near <span style=\"font-size:12.0pt\">larger </span>"
                      "<strong>strong</strong><em> em</em></p>\n"),
            std::string::npos)
      << html;
  // Points become CSS pixels at 4/3 with the fraction cut off: 100 gives 133 and 50 gives 66, not
  // 67. YWJj is the Base64 form of "abc".
  EXPECT_NE(html.find("<img src=\"data:image/png;base64,YWJj\" width=\"133\" height=\"66\" alt=\"\">\n"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("<script>"), std::string::npos);
}

TEST(DocxWriter, PartsInOrderWithStylesPageSizeAndPictures) {
  const auto letter = write_docx({page({block({span("a & b < c\v", 11)})})}, 11);
  ASSERT_TRUE(letter.has_value()) << letter.error().message;
  const auto parts = read_zip(*letter);
  std::vector<std::string> names;
  for (const ZipEntry& e : parts) names.push_back(e.name);
  // Comparing whole lists fixes the order of the parts as well as their names, and shows that no
  // media part appears without pictures.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                             "word/document.xml", "word/styles.xml",
                                             "word/_rels/document.xml.rels"}));
  const std::string document = entry(parts, "word/document.xml");
  EXPECT_TRUE(document.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "));
  // Page sizes are in twentieths of a point: 612 x 20 = 12240 and 792 x 20 = 15840.
  EXPECT_NE(document.find("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"), std::string::npos) << document;
  // Same size as the body, no style: a run without properties.
  EXPECT_NE(document.find("<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:t xml:space=\"preserve\">"
                          "a &amp; b &lt; c</w:t></w:r></w:p>"),
            std::string::npos)
      << document;
  EXPECT_EQ(document.find("w:br"), std::string::npos);
  const std::string styles = entry(parts, "word/styles.xml");
  // Font sizes are in half points: 22 is the body's 11 points, 44 twice that and 33 one and a half
  // times.
  for (const char* size : {"<w:sz w:val=\"22\"/>", "<w:sz w:val=\"44\"/>", "<w:sz w:val=\"33\"/>",
                           "<w:sz w:val=\"28\"/>"}) {
    EXPECT_NE(styles.find(size), std::string::npos) << size;
  }
  EXPECT_NE(styles.find("<w:name w:val=\"heading 1\"/>"), std::string::npos);
  const std::string rels = entry(parts, "word/_rels/document.xml.rels");
  // The space after the tag name keeps the enclosing Relationships element out of the count.
  EXPECT_EQ(count_of(rels, "<Relationship "), 1u);
  EXPECT_NE(rels.find("Id=\"rIdStyles\""), std::string::npos);
  EXPECT_NE(entry(parts, "docProps/core.xml").find("<dc:creator>Quorvane PDF</dc:creator>"), std::string::npos);

  // A4 landscape, two pages, a heading, a styled run, a tiny size, pictures.
  const auto a4 = write_docx(
      {page({block({span("Title", 30)}, true), block({span("styled", 14, true, true, "Times New Roman")}),
             block({span("tiny", 0.5f)}), picture(2000, 100, "wide")},
            841.89f, 595.28f),
       page({picture(100, 50, "small")})},
      11);
  ASSERT_TRUE(a4.has_value());
  const auto a4_parts = read_zip(*a4);
  // The six fixed parts plus one for each picture; the media parts come last, at indexes 6 and 7.
  ASSERT_EQ(a4_parts.size(), 8u);
  EXPECT_EQ(a4_parts[6].name, "word/media/image1.png");
  EXPECT_EQ(a4_parts[6].data, "wide");
  EXPECT_EQ(a4_parts[7].name, "word/media/image2.png");
  const std::string landscape = entry(a4_parts, "word/document.xml");
  // The fraction is cut off here too: 841.89 x 20 = 16837.8 gives 16837. The page is wider than
  // high, hence the orientation.
  EXPECT_NE(landscape.find("<w:pgSz w:w=\"16837\" w:h=\"11905\" w:orient=\"landscape\"/>"), std::string::npos);
  EXPECT_EQ(count_of(landscape, "<w:br w:type=\"page\"/>"), 1u);
  EXPECT_NE(landscape.find("<w:pPr><w:pStyle w:val=\"Heading1\"/><w:spacing w:after=\"120\"/><w:jc w:val=\"center\"/>"
                           "</w:pPr>"),
            std::string::npos);
  EXPECT_NE(landscape.find("<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
                           "w:eastAsia=\"Times New Roman\" w:cs=\"Times New Roman\"/><w:b/><w:i/>"
                           "<w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr>"),
            std::string::npos);
  // Half a point would be 1 in half points; the writer goes no lower than 2, which is one point.
  EXPECT_NE(landscape.find("<w:sz w:val=\"2\"/>"), std::string::npos);
  // The wide picture fits the first page's width less 108 points
  // (733.89 x 12700 EMU), its height scaled alike; the small one keeps its
  // size (100 x 50 points).
  EXPECT_NE(landscape.find("<wp:extent cx=\"9320403\" cy=\"466020\"/>"), std::string::npos) << landscape;
  EXPECT_NE(landscape.find("<wp:extent cx=\"1270000\" cy=\"635000\"/>"), std::string::npos);
  // Picture ids count through the document, not per page, so the only picture of page two is
  // number 2. The id must match a relationship in document.xml.rels, whose target is relative to
  // the word folder.
  EXPECT_NE(landscape.find("<a:blip r:embed=\"rIdImg2\"/>"), std::string::npos);
  EXPECT_NE(landscape.find("<pic:cNvPr id=\"2\" name=\"image2.png\"/>"), std::string::npos);
  const std::string a4_rels = entry(a4_parts, "word/_rels/document.xml.rels");
  EXPECT_NE(a4_rels.find("Id=\"rIdImg1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                         "image\" Target=\"media/image1.png\""),
            std::string::npos);

  // No pages: a letter-sized section.
  const auto none = write_docx({}, 11);
  ASSERT_TRUE(none.has_value());
  EXPECT_NE(entry(read_zip(*none), "word/document.xml").find("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"),
            std::string::npos);
}

// Sizes read from a document may be anything a float holds: each unit
// conversion saturates instead of overflowing.
TEST(DocxWriter, OutlandishSizesSaturate) {
  const auto docx = write_docx({page({picture(1e30f, 1), block({span("x", 1e30f)})}, 1e30f, -5)}, 11);
  ASSERT_TRUE(docx.has_value());
  const std::string document = entry(read_zip(*docx), "word/document.xml");
  // The width stops at the largest 32-bit value and the negative height at 0. Orientation still
  // follows from the page being wider than high.
  EXPECT_NE(document.find("<w:pgSz w:w=\"4294967295\" w:h=\"0\" w:orient=\"landscape\"/>"), std::string::npos)
      << document;
  // The page is as wide as the picture, so nothing is scaled down and the height stays 1 point, or
  // 12700 EMU. The width stops at the largest 64-bit value.
  EXPECT_NE(document.find("<wp:extent cx=\"18446744073709551615\" cy=\"12700\"/>"), std::string::npos) << document;
  EXPECT_NE(document.find("<w:sz w:val=\"4294967295\"/>"), std::string::npos);

  const std::string html = write_html({page({picture(1e30f, -3)})}, "t", 11);
  // The width is 4294967295 x 4 / 3: the points stop at the 32-bit limit, and the pixel value
  // needs a wider type than that.
  EXPECT_NE(html.find("width=\"5726623060\" height=\"0\""), std::string::npos) << html.substr(0, 2000);
}
