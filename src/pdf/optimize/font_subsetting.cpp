/*
 * Shrinks embedded font programs to the glyphs that the content walk saw. Shown codes are first
 * gathered per program rather than per font, because several fonts can point at one program and
 * cutting it for one font alone would blank glyphs of the others. A program is rewritten only if
 * at least one of its fonts qualifies and none was recorded as forbidding it. The new data goes
 * into the same stream object, so the fonts' references stay as they are.
 */
#include "pdf/optimize/font_subsetting.h"

#include <map>
#include <set>

#include "lib/bytes.h"
#include "pdf/objects/stream_data.h"
#include "pdf/optimize/glyphs/glyph_subset.h"

namespace {

// Fonts of the interactive form's default resources: fields without an
// appearance are drawn from them with any glyph.
std::set<QPDFObjGen> form_default_fonts(QPDF& qpdf) {
  std::set<QPDFObjGen> fonts;
  QPDFObjectHandle form = qpdf.getRoot().getKey("/AcroForm");
  if (!form.isDictionary()) return fonts;
  QPDFObjectHandle resources = form.getKey("/DR");
  if (!resources.isDictionary()) return fonts;
  QPDFObjectHandle dict = resources.getKey("/Font");
  if (!dict.isDictionary()) return fonts;
  for (auto& [name, font] : dict.ditems()) {
    // Exclusion works by object id, which a direct font does not have.
    if (font.isIndirect()) fonts.insert(font.getObjGen());
  }
  return fonts;
}

// The "FontFile2" reference of a font's first descendant, whatever its kind.
std::optional<QPDFObjGen> program_of(QPDFObjectHandle font) {
  if (!font.isDictionary()) return std::nullopt;
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (!descendants.isArray() || descendants.getArrayNItems() == 0) return std::nullopt;
  QPDFObjectHandle descendant = descendants.getArrayItem(0);
  if (!descendant.isDictionary()) return std::nullopt;
  QPDFObjectHandle descriptor = descendant.getKey("/FontDescriptor");
  if (!descriptor.isDictionary()) return std::nullopt;
  QPDFObjectHandle program = descriptor.getKey("/FontFile2");
  if (!program.isIndirect()) return std::nullopt;
  return program.getObjGen();
}

// A Type0 Identity-H font over a CIDFontType2 with the Identity glyph map.
bool subsettable(QPDFObjectHandle font) {
  // With these settings a two-byte code is the CID and the CID is the glyph id, so the collected
  // codes can be handed to the subsetter as glyph ids.
  if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0")) return false;
  if (!font.getKey("/Encoding").isNameAndEquals("/Identity-H")) return false;
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (!descendants.isArray() || descendants.getArrayNItems() == 0) return false;
  QPDFObjectHandle descendant = descendants.getArrayItem(0);
  if (!descendant.isDictionary() || !descendant.getKey("/Subtype").isNameAndEquals("/CIDFontType2")) return false;
  QPDFObjectHandle map = descendant.getKey("/CIDToGIDMap");
  // An absent map means Identity by default; a stream here would break the equality of code and
  // glyph id.
  if (!map.isNull() && !map.isNameAndEquals("/Identity")) return false;
  return program_of(font).has_value();
}

}  // namespace

uint32_t subset_fonts(QPDF& qpdf, const ContentUsage& usage) {
  std::set<QPDFObjGen> excluded = form_default_fonts(qpdf);
  excluded.insert(usage.unsafe_fonts.begin(), usage.unsafe_fonts.end());

  // Every program with the codes of all fonts that share it, and whether
  // one of those fonts forbids subsetting it.
  struct Program {
    std::set<uint16_t> codes;
    bool eligible = false;
    bool forbidden = false;
  };
  std::map<QPDFObjGen, Program> programs;
  for (const auto& [font_id, codes] : usage.font_codes) {
    QPDFObjectHandle font = qpdf.getObject(font_id);
    auto program = program_of(font);
    if (!program) continue;
    Program& entry = programs[*program];
    entry.codes.insert(codes.begin(), codes.end());
    if (excluded.contains(font_id)) entry.forbidden = true;
    else if (subsettable(font)) entry.eligible = true;
  }
  // A font the walk marked unsafe may never have shown a code.
  for (const QPDFObjGen& font_id : usage.unsafe_fonts) {
    // An entry first created here stays ineligible, so the loop below passes over it.
    if (auto program = program_of(qpdf.getObject(font_id))) programs[*program].forbidden = true;
  }

  uint32_t replaced = 0;
  for (const auto& [program_id, program] : programs) {
    if (!program.eligible || program.forbidden) continue;
    QPDFObjectHandle stream = qpdf.getObject(program_id);
    if (!stream.isStream()) continue;
    const Bytes old_program = decoded_stream_content(stream);
    if (old_program.empty()) continue;
    auto subset = subset_font_program(old_program, program.codes);
    // Sizes are compared decoded against decoded. From 10000 bytes, a subset of 9935 is taken
    // (9999 < 10000) and one of 9936 is not.
    if (!subset || subset->size() + 64 >= old_program.size()) continue;
    const std::string data(subset->begin(), subset->end());
    // The null filter and parameters mark the data as stored plain, since the subset is not
    // compressed here.
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // This entry gives the decoded size of the program, so it has to follow the new data.
    stream.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(subset->size())));
    ++replaced;
  }
  return replaced;
}
