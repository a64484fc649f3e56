// Our system font source against PDFium's own: the same face for every
// request, and the same pixels for a page whose fonts are not embedded.

#include "pdf/fonts/system_font_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/document/pdfium_document.h"
#include "pdf/engine/system_font_info.h"
#include "pdf/fonts/system_font_cache.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

std::string stream_object(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Only the name and flags vary; the metrics are the same for every font.
std::string descriptor(const std::string& name, int flags) {
  return "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
         " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent "
         "-200 /CapHeight 700 /StemV 80 >>";
}

// One page of text in fonts none of which is embedded: standard names,
// system names, a fixed-pitch, a serif and a symbolic descriptor, and
// Japanese, Chinese and Korean CID fonts.
std::string unembedded_fonts_pdf() {
  // Objects 3 and 4 are reserved here because the page needs the resource list and the content
  // stream needs the lines, and both are complete only after the last font is added.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "",  // the page, below
      "",  // its content
  };
  std::string resources;
  std::string content;
  int line = 0;
  // A font's number is the vector's size after the push, and its resource name repeats it: the
  // first font is object 5, named /F5. Lines step down by 22 points from 770, so the second stands
  // at 748.
  const auto add_font = [&](const std::string& font, const std::string& text) {
    objects.push_back(font);
    const std::string id = "F" + std::to_string(objects.size());
    resources += "/" + id + " " + std::to_string(objects.size()) + " 0 R ";
    content += "BT /" + id + " 14 Tf 20 " + std::to_string(770 - 22 * line++) + " Td " + text + " Tj ET\n";
  };
  // Negative flags mean no descriptor and no character range, as for the standard fonts. Otherwise
  // the descriptor is pushed first, so its number is known when the font dictionary refers to it.
  const auto simple = [&](const std::string& subtype, const std::string& name, int flags) {
    std::string font = "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + name + " /Encoding /WinAnsiEncoding";
    if (flags >= 0) {
      objects.push_back(descriptor(name, flags));
      font += " /FirstChar 32 /LastChar 126 /FontDescriptor " + std::to_string(objects.size()) + " 0 R";
    }
    add_font(font + " >>", "(Quick brown fox " + name + ")");
  };
  for (const char* name : {"Helvetica", "Helvetica-BoldOblique", "Times-Roman", "Times-BoldItalic", "Courier",
                           "Courier-Oblique", "Symbol", "ZapfDingbats"}) {
    simple("Type1", name, -1);
  }
  // The flags are the descriptor bits of the PDF format: 32 is nonsymbolic, to which 34 adds
  // serif, 33 fixed pitch and 96 italic; 4 alone is symbolic.
  simple("TrueType", "Arial,Bold", 32);
  simple("TrueType", "TimesNewRoman", 34);
  simple("TrueType", "CourierNew", 33);
  simple("TrueType", "DejaVuSans-Oblique", 96);
  simple("TrueType", "LiberationSerif", 34);
  simple("TrueType", "NoSuchFamily", 32);
  simple("TrueType", "Wingdings", 4);
  // Pushes descriptor, CID font and Type0 font in this order, each naming the number of the one
  // before. All five fonts show the same codes, so the lines differ only in name, ordering and
  // CMap.
  const auto cid = [&](const std::string& name, const std::string& ordering, const std::string& cmap) {
    objects.push_back(descriptor(name, 4));
    const std::string described = std::to_string(objects.size());
    objects.push_back("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + name +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
                      ") /Supplement 0 >> /FontDescriptor " + described + " 0 R >>");
    add_font("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /" + cmap + " /DescendantFonts [" +
                 std::to_string(objects.size()) + " 0 R] >>",
             "<4e2d6587304b30894e16754c>");
  };
  cid("MS-Gothic", "Japan1", "UniJIS-UCS2-H");
  cid("MS-Mincho", "Japan1", "UniJIS-UCS2-H");
  cid("SimSun", "GB1", "UniGB-UCS2-H");
  cid("MingLiU", "CNS1", "UniCNS-UCS2-H");
  cid("Batang", "Korea1", "UniKS-UCS2-H");
  objects[2] =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 800] /Contents "
      "4 0 R /Resources << /Font << " +
      resources + ">> >> >>";
  objects[3] = stream_object(content);
  return pdf_from_objects(objects);
}

// The page rendered at 1.5 times its size, white background, BGRA rows.
std::string render_page(const PdfiumApi& api, const std::string& pdf) {
  // PDFium reads from the caller's bytes without copying them, so pdf must outlive the document.
  // Failures come back as short texts instead of pixels; compare_with_pdfium ignores the result,
  // as it renders only to make PDFium look up fonts.
  FPDF_DOCUMENT handle = api.FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
  if (!handle) return "not opened";
  PdfiumDocument document(api, handle, nullptr);
  PdfiumPage page(api, api.FPDF_LoadPage(document.get(), 0));
  if (!page) return "no page";
  // The 420 x 800 page of unembedded_fonts_pdf times 1.5; another page size would be stretched to
  // fit.
  const int width = 630, height = 1200;
  // With a null buffer PDFium allocates the pixels itself and frees them in FPDFBitmap_Destroy,
  // which is why they are copied out before that call.
  FPDF_BITMAP bitmap = api.FPDFBitmap_CreateEx(width, height, kFpdfBitmapFormatBgra, nullptr, 0);
  api.FPDFBitmap_FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFF);
  api.FPDF_RenderPageBitmap(bitmap, page.get(), 0, 0, width, height, 0, 0);
  const char* pixels = static_cast<const char*>(api.FPDFBitmap_GetBuffer(bitmap));
  std::string copy(pixels, static_cast<size_t>(api.FPDFBitmap_GetStride(bitmap)) * height);
  api.FPDFBitmap_Destroy(bitmap);
  return copy;
}

// PDFium's own source behind a shell of ours, so that PDFium enumerates it
// (with its font mapper) and maps through it; freed with the shell.
struct ForwardingFontInfo : FPDF_SYSFONTINFO {
  const PdfiumApi* api;
  FPDF_SYSFONTINFO* inner;
};

// Valid only for a pointer that forward_to made, since the cast is unchecked. Each callback passes
// the inner source to itself, because that source expects its own structure and not the shell.
FPDF_SYSFONTINFO* inner(FPDF_SYSFONTINFO* info) { return static_cast<ForwardingFontInfo*>(info)->inner; }

// Takes over own: the shell's Release frees both. The caller may go on using own directly, but
// only until PDFium releases the shell.
FPDF_SYSFONTINFO* forward_to(const PdfiumApi& api, FPDF_SYSFONTINFO* own) {
  auto* shell = new ForwardingFontInfo{};
  shell->version = 1;
  shell->api = &api;
  shell->inner = own;
  // The inner source is released before its structure is freed, and the shell goes last because
  // the first two steps read their pointers from it. The lambdas capture nothing, as they have to
  // convert to plain C function pointers; whatever they need travels in the shell.
  shell->Release = [](FPDF_SYSFONTINFO* info) {
    auto* shell = static_cast<ForwardingFontInfo*>(info);
    shell->inner->Release(shell->inner);
    shell->api->FPDF_FreeDefaultSystemFontInfo(shell->inner);
    delete shell;
  };
  shell->EnumFonts = [](FPDF_SYSFONTINFO* info, void* mapper) { inner(info)->EnumFonts(inner(info), mapper); };
  shell->MapFont = [](FPDF_SYSFONTINFO* info, int weight, FPDF_BOOL italic, int charset, int pitch, const char* face,
                      FPDF_BOOL* exact) {
    return inner(info)->MapFont(inner(info), weight, italic, charset, pitch, face, exact);
  };
  shell->GetFont = [](FPDF_SYSFONTINFO* info, const char* face) { return inner(info)->GetFont(inner(info), face); };
  shell->GetFontData = [](FPDF_SYSFONTINFO* info, void* font, unsigned int table, unsigned char* buffer,
                          unsigned long size) {
    return inner(info)->GetFontData(inner(info), font, table, buffer, size);
  };
  shell->GetFaceName = [](FPDF_SYSFONTINFO* info, void* font, char* buffer, unsigned long size) {
    return inner(info)->GetFaceName(inner(info), font, buffer, size);
  };
  // Left out as in ours: PDFium's source called directly reports no charset.
  shell->GetFontCharset = nullptr;
  shell->DeleteFont = [](FPDF_SYSFONTINFO* info, void* font) { inner(info)->DeleteFont(inner(info), font); };
  return shell;
}

// What a chosen font is: its name and its sizes as a whole file and as a
// collection ("ttcf").
struct Chosen {
  // An empty name with both sizes 0 stands for no font, so two sources that find nothing compare
  // equal.
  std::string name;
  unsigned long file_size = 0;
  unsigned long collection_size = 0;
  friend bool operator==(const Chosen&, const Chosen&) = default;
};

// Lets a failed EXPECT_EQ print the two choices readably.
std::ostream& operator<<(std::ostream& out, const Chosen& chosen) {
  return out << "\"" << chosen.name << "\" " << chosen.file_size << "/" << chosen.collection_size;
}

// Asks for the name twice, first with no buffer to learn its length, then to fill it, and cuts it
// at the first zero byte so that a counted terminator does not spoil the comparison. Table 0 asks
// for the whole file. The font handle is not deleted here.
Chosen pdfium_choice(FPDF_SYSFONTINFO* own, void* font) {
  if (!font) return {};
  std::string name(own->GetFaceName(own, font, nullptr, 0), '\0');
  own->GetFaceName(own, font, name.data(), name.size());
  name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
  return {name, own->GetFontData(own, font, 0, nullptr, 0), own->GetFontData(own, font, 0x74746366, nullptr, 0)};
}

// Puts our record into the form PDFium's answers take. A face at offset 0 is a file of its own, so
// a 4000-byte file gives 4000/0; a face at offset 412 lies inside a collection and gives 0/4000.
Chosen our_choice(const SystemFontFace* face) {
  if (!face) return {};
  return {face->name, face->offset ? 0 : face->file_size, face->offset ? face->file_size : 0};
}

// Checks on the engine thread (a void function, for ASSERT).
void compare_with_pdfium(const PdfiumApi& api, const std::string& pdf, const std::filesystem::path& cache) {
  FPDF_SYSFONTINFO* own = api.FPDF_GetDefaultSystemFontInfo();
  ASSERT_NE(own, nullptr);
  // own is kept as a plain pointer beside the shell, so that it can be questioned directly once
  // PDFium has filled it. PDFium enumerates a source through its own font mapper, hence the render
  // before the first lookup.
  api.FPDF_SetSystemFontInfo(forward_to(api, own));
  render_page(api, pdf);  // PDFium enumerates its source

  // No cache path is given, so this index comes from walking the folders and not from a stored
  // list.
  const SystemFontIndex ours(load_system_font_list(pdfium_font_folders(), std::nullopt).list.faces);
  // Without any face the loop below would pass having compared nothing.
  ASSERT_FALSE(ours.faces().empty());
  for (const SystemFontFace& face : ours.faces()) {
    // Each face we list must be known to PDFium under the same name and with the same file size,
    // which also catches a face we take for a collection member and PDFium does not.
    EXPECT_EQ(our_choice(&face), pdfium_choice(own, own->GetFont(own, face.name.c_str())));
  }
  EXPECT_EQ(own->GetFont(own, "No Such Family"), nullptr);

  // Standard PDF names, installed families, partial family names such as "DejaVu", East Asian
  // names and one that matches nothing, so that exact matches and the fallbacks by charset, pitch
  // and style are all asked for. With the charsets, pitches, weights and slants below this makes
  // 6200 requests.
  const std::vector<std::string> faces = {"Courier",
                                          "Courier-Bold",
                                          "Courier-BoldOblique",
                                          "Courier-Oblique",
                                          "Helvetica",
                                          "Helvetica-Bold",
                                          "Helvetica-BoldOblique",
                                          "Helvetica-Oblique",
                                          "Times-Roman",
                                          "Times-Bold",
                                          "Times-BoldItalic",
                                          "Times-Italic",
                                          "Symbol",
                                          "ZapfDingbats",
                                          "Arial",
                                          "Times New Roman",
                                          "Courier New",
                                          "DejaVu Sans",
                                          "DejaVu Serif",
                                          "DejaVu",
                                          "Liberation Sans",
                                          "Liberation",
                                          "Noto Sans",
                                          "Noto Sans CJK JP",
                                          "MS Gothic",
                                          "MS PMincho",
                                          "SimSun",
                                          "MingLiU",
                                          "Batang",
                                          "No Such Family",
                                          ""};
  const int charsets[] = {kCharsetAnsi,    kCharsetDefault, kCharsetSymbol, kCharsetShiftJis, kCharsetHangul,
                          130 /* Johab */, kCharsetGb2312,  kCharsetBig5,   161 /* Greek */,  204 /* Cyrillic */};
  const int pitch_families[] = {0, kPitchFixed, kFamilyRoman, kFamilyScript, kFamilyRoman | kPitchFixed};
  int found = 0;
  for (const std::string& face : faces) {
    for (int charset : charsets) {
      for (int pitch : pitch_families) {
        for (int weight : {400, 700}) {
          for (int italic : {0, 1}) {
            FPDF_BOOL exact = 0;
            const Chosen expected =
                pdfium_choice(own, own->MapFont(own, weight, italic, charset, pitch, face.c_str(), &exact));
            // PDFium's answer is the reference, whatever fonts the machine has; no face is
            // expected by name, so the test holds on differently equipped systems.
            EXPECT_EQ(our_choice(ours.map(weight, italic, charset, pitch, face)), expected)
                << face << " charset " << charset << " pitch " << pitch << " weight " << weight << " italic " << italic;
            // Counts the requests PDFium answered with a font. Two sources that both find nothing
            // agree too, so the check after the loops demands at least one real match.
            found += !expected.name.empty();
          }
        }
      }
    }
  }
  EXPECT_GT(found, 0);

  // Replacing the source makes PDFium release the shell and own with it, so own must not be used
  // from here on. The comparisons therefore all come before this line, and the render after it
  // goes through our source.
  install_system_font_list(api, {pdfium_font_folders(), cache});  // frees PDFium's source
  render_page(api, pdf);
  EXPECT_TRUE(std::filesystem::exists(cache));
}

}  // namespace

TEST(SystemFontMatch, ChoosesWhatPdfiumChooses) {
  const std::string pdf = unembedded_fonts_pdf();
  const std::filesystem::path cache = fresh_test_dir("font-match") / "system-fonts.bin";
  // The call waits for the work to finish, which makes capturing by reference sound. A failed
  // ASSERT leaves only compare_with_pdfium, so the lambda still returns true and gtest records the
  // failure itself.
  on_test_engine([&](Engine& engine) {
    compare_with_pdfium(*engine.pdfium, pdf, cache);
    return Result<bool>(true);
  });
}

// PDFium's own source in one process, ours walking the folders in another
// and ours reading the stored list in a third: the same pixels.
TEST(SystemFontMatch, PagesRenderAsWithPdfiumsOwnSource) {
  const std::filesystem::path dir = fresh_test_dir("font-render");
  const std::filesystem::path file = write_fixture(dir / "unembedded.pdf", unembedded_fonts_pdf());
  // Every run writes to a folder of its own but shares one home, so the font list stored by one
  // run is there for the next.
  const auto render = [&](const std::string& name, std::vector<std::string> environment) {
    const std::filesystem::path out = dir / name;
    std::filesystem::create_directories(out);
    const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                                 request("page", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1.5}})},
                                {.bytes_dir = out, .environment = std::move(environment), .home = dir / "home"});
    EXPECT_TRUE(run.reply("page").contains("bytes")) << run.reply("page");
    return read_file_bytes(out / "page.bin");
  };
  // The order matters: the run with the list off must not be the one that leaves a store, the
  // second walks and writes it, and the third can read it only because the check in between found
  // it.
  const std::string pdfium = render("pdfium", {"QV_SYSTEM_FONT_LIST=off"});
  const std::string walked = render("walked", {});
  EXPECT_TRUE(std::filesystem::exists(dir / "home" / "cache" / "app.quorvane.pdf" / "system-fonts.bin"));
  const std::string stored = render("stored", {});
  // Three blank pages would also be equal, so dark bytes are required first. The cast is needed
  // because char may be signed: a white byte 0xFF would then be -1 and count as dark.
  EXPECT_GT(std::count_if(pdfium.begin(), pdfium.end(), [](char c) { return static_cast<uint8_t>(c) < 0x40; }), 1000)
      << "text was drawn";
  // Comparing inside EXPECT_TRUE keeps gtest from printing whole pixel buffers when they differ.
  EXPECT_TRUE(walked == pdfium) << "ours, walked";
  EXPECT_TRUE(stored == pdfium) << "ours, stored";
}
