/*
 * Finds the outline box of a character code in the font program embedded in a PDF font, and gives
 * none when the program and the PDF's own widths disagree. The first call to box() runs open(),
 * which loads the program and picks how codes lead to glyphs; glyph_of() then applies that choice
 * for each code. box() checks the glyph found against the PDF width and a plausible region, and
 * caches the outcome. A font whose program or encoding open() does not handle simply yields no
 * boxes.
 */
#include "pdf/redact/metrics/glyph_boxes.h"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "pdf/objects/object_readers.h"
#include "pdf/objects/stream_data.h"

namespace {

// A glyph's advance may differ from the font's width by this much (ems).
constexpr float kWidthTolerance = 0.02f;

bool is_name(QPDFObjectHandle object, const char* name) { return object.isNameAndEquals(name); }

// The descriptor's program stream under key, when it is a stream.
std::optional<QPDFObjectHandle> program_stream(QPDFObjectHandle descriptor, const char* key) {
  QPDFObjectHandle stream = descriptor.getKey(key);
  if (!stream.isStream()) return std::nullopt;
  return stream;
}

// The FontFile3 stream when its subtype is one of the given.
std::optional<QPDFObjectHandle> program3(QPDFObjectHandle descriptor, std::initializer_list<const char*> subtypes) {
  auto stream = program_stream(descriptor, "/FontFile3");
  if (!stream) return std::nullopt;
  QPDFObjectHandle subtype = stream->getDict().getKey("/Subtype");
  for (const char* wanted : subtypes) {
    if (is_name(subtype, wanted)) return stream;
  }
  return std::nullopt;
}

std::optional<FontProgram> open_program(QPDFObjectHandle stream) {
  Bytes data = decoded_stream_content(stream);
  return FontProgram::open(std::move(data));
}

// Touching edges count as inside. A NaN coordinate fails its comparison, so such a box is
// rejected.
bool within(const GlyphBox& box, const GlyphBox& region) {
  return box.x0 >= region.x0 && box.y0 >= region.y0 && box.x1 <= region.x1 && box.y1 <= region.y1;
}

}  // namespace

GlyphBox plausible_glyph_region(float width) {
  return GlyphBox{-1.0f, -1.5f, std::fmax(width, 0.0f) + 1.0f, 2.5f};
}

GlyphBoxes::GlyphBoxes(QPDFObjectHandle font, std::shared_ptr<const FontMetrics> metrics)
    : font_(std::move(font)), metrics_(std::move(metrics)) {}

std::optional<GlyphBox> GlyphBoxes::box(uint32_t code) {
  if (!opened_) open();
  if (mapping_ == Mapping::none || !program_) return std::nullopt;
  if (auto found = boxes_.find(code); found != boxes_.end()) return found->second;
  std::optional<GlyphBox> result;
  if (auto index = glyph_of(code)) {
    const auto glyph = program_->glyph(*index);
    const float width = metrics_->width_of(code);
    // A differing advance suggests the wrong glyph was found: with a PDF width of 0.50, an advance
    // of 0.51 passes and 0.53 does not. An empty glyph also ends with no box, so callers cannot
    // tell a blank from an unknown.
    if (glyph && !glyph->empty && std::fabs(glyph->advance - width) <= kWidthTolerance) {
      // Type3 fonts aside, a text space unit at size 1 is an em.
      const GlyphBox own{glyph->x0, glyph->y0, glyph->x1, glyph->y1};
      if (within(own, plausible_glyph_region(width))) result = own;
    }
  }
  // Refusals are stored too, so a code without a box is not worked out again.
  boxes_.emplace(code, result);
  return result;
}

void GlyphBoxes::open() {
  // Set before any work, so a font that fails to open is not tried again on each call.
  opened_ = true;
  try {
    if (!font_.isDictionary() || !metrics_->per_glyph || metrics_->vertical) return;
    const std::string subtype = dict_get_name(font_, "/Subtype").value_or("");
    if (subtype == "Type0") {
      QPDFObjectHandle encoding = font_.getKey("/Encoding");
      // With a two-byte identity encoding the code is itself the CID, which glyph_of() relies on
      // for both CID mappings.
      if (!encoding.isName() || !encoding.getName().starts_with("/Identity") || metrics_->code_length != 2) return;
      QPDFObjectHandle descendants = font_.getKey("/DescendantFonts");
      if (!descendants.isArray() || descendants.getArrayNItems() == 0) return;
      QPDFObjectHandle cid_font = descendants.getArrayItem(0);
      if (!cid_font.isDictionary()) return;
      auto descriptor = dict_get_dict(cid_font, "/FontDescriptor");
      if (!descriptor) return;
      if (is_name(cid_font.getKey("/Subtype"), "/CIDFontType2")) {
        auto stream = program_stream(*descriptor, "/FontFile2");
        if (!stream) stream = program3(*descriptor, {"/OpenType"});
        QPDFObjectHandle map = cid_font.getKey("/CIDToGIDMap");
        if (!stream || !(map.isNull() || is_name(map, "/Identity") || map.isStream())) return;
        if (map.isStream()) {
          cid_to_gid_ = decoded_stream_content(map);
          // An empty table must stop here, because glyph_of() takes an empty cid_to_gid_ to mean
          // that the code is the glyph index.
          if (cid_to_gid_.empty()) return;
        }
        program_ = open_program(*stream);
        mapping_ = Mapping::cid_to_gid;
      } else if (is_name(cid_font.getKey("/Subtype"), "/CIDFontType0")) {
        auto stream = program3(*descriptor, {"/CIDFontType0C"});
        if (!stream) return;
        program_ = open_program(*stream);
        mapping_ = Mapping::cid;
      }
      return;
    }
    auto descriptor = dict_get_dict(font_, "/FontDescriptor");
    if (!descriptor) return;
    QPDFObjectHandle encoding = font_.getKey("/Encoding");
    if (subtype == "TrueType") {
      auto stream = program_stream(*descriptor, "/FontFile2");
      if (!stream) stream = program3(*descriptor, {"/OpenType"});
      if (!stream) return;
      program_ = open_program(*stream);
      if (!program_) return;
      const float flags = number_value(descriptor->getKey("/Flags")).value_or(0);
      const bool symbolic = (static_cast<uint32_t>(flags) & 4u) != 0;
      // A font without an encoding is treated like a symbolic one, and its (3,0) map is preferred
      // to its (1,0) map.
      if (symbolic || encoding.isNull()) {
        if (program_->has_cmap(3, 0)) mapping_ = Mapping::truetype_symbolic;
        else if (program_->has_cmap(1, 0)) mapping_ = Mapping::truetype_mac;
      } else if (is_name(encoding, "/WinAnsiEncoding") && program_->has_cmap(3, 1)) {
        mapping_ = Mapping::truetype_win_ansi;
      }
      return;
    }
    if (subtype == "Type1" || subtype == "MMType1") {
      auto stream = program_stream(*descriptor, "/FontFile");
      if (!stream) stream = program3(*descriptor, {"/Type1C"});
      if (!stream) return;
      if (encoding.isDictionary()) {
        builtin_encoding_ = encoding.getKey("/BaseEncoding").isNull();
        QPDFObjectHandle differences = encoding.getKey("/Differences");
        if (differences.isArray()) {
          // A number sets the next code and each name takes one code in turn: [65 /A /B 200 /x]
          // gives 65 A, 66 B and 200 x. A number outside 0 to 255 parks the counter at 256, which
          // skips names until the next valid number.
          uint32_t code = 0;
          for (QPDFObjectHandle item : differences.aitems()) {
            if (auto number = number_value(item)) {
              code = *number >= 0 && *number < 256 ? static_cast<uint32_t>(*number) : 256;
            } else if (item.isName() && code < 256) {
              differences_[code++] = item.getName().substr(1);
            }
          }
        }
      } else {
        // A named encoding turns the built-in one off and leaves differences_ empty, so glyph_of()
        // finds nothing for such a font.
        builtin_encoding_ = encoding.isNull();
      }
      program_ = open_program(*stream);
      mapping_ = Mapping::type1;
    }
  } catch (const std::exception&) {
    // The program may already be loaded when something throws, so the mapping is reset to make
    // box() refuse every code.
    mapping_ = Mapping::none;
  }
}

std::optional<uint32_t> GlyphBoxes::glyph_of(uint32_t code) const {
  switch (mapping_) {
    case Mapping::none: return std::nullopt;
    case Mapping::cid_to_gid: {
      if (cid_to_gid_.empty()) return code;
      // Entries are two bytes, high byte first: code 3 reads bytes 6 and 7, and 0x01 0x2C gives
      // glyph 300. Codes past the end of the table have no glyph.
      const size_t at = static_cast<size_t>(code) * 2;
      if (at + 1 >= cid_to_gid_.size()) return std::nullopt;
      const uint32_t glyph = (static_cast<uint32_t>(cid_to_gid_[at]) << 8) | cid_to_gid_[at + 1];
      if (glyph == 0) return std::nullopt;
      return glyph;
    }
    case Mapping::cid: return code == 0 ? std::nullopt : std::optional<uint32_t>(code);
    case Mapping::truetype_symbolic: {
      // The code itself or in one of the private ranges fonts put symbol
      // codes in; used only when every map that gives a glyph gives the same.
      std::optional<uint32_t> found;
      for (const uint32_t base : {0xF000u, 0xF100u, 0xF200u, 0u}) {
        const auto glyph = program_->cmap_glyph(3, 0, base + code);
        if (!glyph) continue;
        if (found && *found != *glyph) return std::nullopt;
        found = glyph;
      }
      return found;
    }
    case Mapping::truetype_mac: return code < 256 ? program_->cmap_glyph(1, 0, code) : std::nullopt;
    case Mapping::truetype_win_ansi:
      // In these ranges WinAnsi codes equal their Unicode values, so they can be looked up
      // directly. Codes 128 to 159 differ (128 is the euro sign, U+20AC) and are refused.
      if ((code >= 32 && code <= 126) || (code >= 160 && code <= 255)) return program_->cmap_glyph(3, 1, code);
      return std::nullopt;
    case Mapping::type1:
      // A name from the differences is final: if the program lacks it, the built-in encoding is
      // not tried.
      if (auto name = differences_.find(code); name != differences_.end()) return program_->named_glyph(name->second);
      if (builtin_encoding_) return program_->builtin_glyph(code);
      return std::nullopt;
  }
  return std::nullopt;
}
