/*
 * Prepares the fonts of text stamps and writes the operators that draw with them.
 * prepare_stamp_fonts must come first: its StampFonts carries both the runs to draw and the names
 * under which add_stamp_font_resources registers the fonts on a page. draw_text_runs refers to
 * those same names, so a page that shows its output needs the resources too. The test from
 * font_name_taken_on keeps new names clear of fonts the target pages already have.
 */
#include "pdf/stamp/stamp_fonts.h"

#include <set>

#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/rewrite/page_content.h"

namespace {

// Keyed by file and face, so separate handles to the same face share one entry.
FontKey key_of(const LoadedFont& font) { return {font.path, font.face_index}; }

}  // namespace

Result<StampFonts> prepare_stamp_fonts(ObjectDocument& document, FontFamily family,
                                       const std::vector<std::string>& texts, ResourceNamer& namer,
                                       const NameTaken& taken) {
  StampFonts result;
  // Characters are gathered over all texts before anything is embedded: "AB" and "BC" in one face
  // give one subset with A, B and C.
  std::map<FontKey, std::pair<SharedFont, CharacterSet>> used;
  for (const std::string& text : texts) {
    std::vector<FontRun> runs;
    if (!text.empty()) {
      auto split = system_font_runs(family, text);
      if (!split) return fail(std::move(split.error()));
      runs = std::move(*split);
    }
    for (const FontRun& run : runs) {
      auto& [font, characters] = used[key_of(*run.font)];
      font = run.font;
      for (char32_t c : decode_utf8(run.text)) characters.insert(c);
    }
    // Pushed for an empty text too, so runs[i] keeps matching texts[i].
    result.runs.push_back(std::move(runs));
  }

  std::set<std::string> given;
  // Names given earlier in this loop are not on a page yet, so the caller's test alone would miss
  // them.
  const NameTaken taken_here = [&](const std::string& name) {
    return given.contains(name) || (taken && taken(name));
  };
  for (const auto& [key, entry] : used) {
    auto embedded = embed_type0_font(document, *entry.first, entry.second);
    if (!embedded) return fail(std::move(embedded.error()));
    std::string name = namer.unique_name("QvF", taken_here);
    given.insert(name);
    result.fonts.emplace(key, StampFont{std::move(name),
                                        document.qpdf().getObject(static_cast<int>(embedded->number),
                                                                  embedded->generation)});
  }
  return result;
}

Status add_stamp_font_resources(const StampFonts& fonts, QPDFObjectHandle page) {
  for (const auto& [key, font] : fonts.fonts) {
    if (auto set = set_page_resource(page, "/Font", "/" + font.name, font.font); !set) return set;
  }
  return {};
}

void draw_text_runs(std::string& out, const StampFonts& fonts, const std::vector<FontRun>& runs,
                    const AffineMatrix& m, float size) {
  float advance = 0;
  for (const FontRun& run : runs) {
    // The shift follows the baseline: with a = 0, b = 1 and an advance of 30, the next run starts
    // 30 higher, not further right.
    const float e = m.e + advance * m.a;
    const float f = m.f + advance * m.b;
    const auto found = fonts.fonts.find(key_of(*run.font));
    if (found == fonts.fonts.end()) continue;  // not reached: the map was built from these runs
    out += "q ";
    for (float value : {m.a, m.b, m.c, m.d, e, f}) out += format_content_number(value) + " ";
    out += "cm BT /" + found->second.name + " " + format_content_number(size) + " Tf 0 0 Td " +
           glyph_hex_string(*run.font, run.text) + " Tj ET Q\n";
    advance += font_text_width(*run.font, run.text, size);
  }
}

NameTaken font_name_taken_on(const std::vector<QPDFObjectHandle>& pages) {
  // Copies the handles into the closure, so the test does not depend on the caller's vector.
  return [pages](const std::string& name) {
    for (const QPDFObjectHandle& page : pages) {
      if (page_resource_has(page, "/Font", name)) return true;
    }
    return false;
  };
}
