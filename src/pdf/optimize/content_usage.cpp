/*
 * Walks content streams and records in one ContentUsage which codes are shown with which font and
 * how large images are drawn. A walk follows the graphics state through the operators and recurses
 * into forms, patterns, soft-mask groups and Type 3 glyphs. Where content cannot be read or its
 * scale is not known, the fonts or images concerned go into the unsafe and unsized sets instead.
 * The document pass takes the pages first and the annotation appearances after them, and the sets
 * of streams already seen keep the recursion finite.
 */
#include "pdf/optimize/content_usage.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/content_operations.h"

namespace {

// Nested streams add one level each; content deeper than this is not walked, and its resources are
// marked unknown instead.
constexpr unsigned kMaxDepth = 12;

QPDFObjectHandle dictionary_or_empty(QPDFObjectHandle object) {
  return object.isDictionary() ? object : QPDFObjectHandle::newDictionary();
}

QPDFObjectHandle category(QPDFObjectHandle resources, const std::string& key) {
  return resources.isDictionary() ? dictionary_or_empty(resources.getKey(key)) : QPDFObjectHandle::newDictionary();
}

// Anything but an array of six yields the default matrix, and an entry that is not a number counts
// as 0.
AffineMatrix matrix_of(QPDFObjectHandle array) {
  if (!array.isArray() || array.getArrayNItems() != 6) return {};
  float v[6];
  for (int i = 0; i < 6; ++i) v[i] = number_value(array.getArrayItem(i)).value_or(0.0f);
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Reads codes as big-endian byte pairs whatever the font is, with an odd last byte standing for
// itself: bytes 01 02 03 give 0x0102 and 0x0003.
void add_codes(const std::string& bytes, std::set<uint16_t>& codes) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const auto high = static_cast<uint8_t>(bytes[i]);
    codes.insert(i + 1 < bytes.size() ? static_cast<uint16_t>(high << 8 | static_cast<uint8_t>(bytes[i + 1])) : high);
  }
}

// The array form serves TJ, whose position numbers between the strings are passed over.
void add_string_codes(QPDFObjectHandle operand, std::set<uint16_t>& codes) {
  if (operand.isString()) add_codes(operand.getStringValue(), codes);
  else if (operand.isArray()) {
    for (auto& item : operand.aitems()) {
      if (item.isString()) add_codes(item.getStringValue(), codes);
    }
  }
}

// Every font and image a resource dictionary offers, for content whose
// use of them cannot be known.
// The decoded content of a stream, or none when stored data does not decode
// (a damaged or unsupported filter): such content draws what nobody knows.
std::optional<Bytes> stream_content(QPDFObjectHandle stream) {
  Bytes content = decoded_stream_content(stream);
  // An empty result is ambiguous: it is accepted when there is no filter or nothing is stored,
  // while stored bytes that decode to nothing count as unknown.
  if (!content.empty() || !stream.getDict().hasKey("/Filter")) return content;
  try {
    if (stream.getRawStreamData()->getSize() == 0) return content;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Direct fonts and images have no object number to be recorded under and are passed over. The
// subtype is not checked, so the ids of forms enter unsized_images too.
void mark_resources_unknown(QPDFObjectHandle resources, ContentUsage& usage) {
  for (auto& [name, font] : category(resources, "/Font").ditems()) {
    if (font.isIndirect()) usage.unsafe_fonts.insert(font.getObjGen());
  }
  for (auto& [name, xobject] : category(resources, "/XObject").ditems()) {
    if (xobject.isIndirect() && xobject.isStream()) usage.unsized_images.insert(xobject.getObjGen());
  }
}

// Recursion runs from walk through draw_xobject or walk_side_content to walk_stream and back to
// walk, one depth further each time. The side flag marks content whose scale on the page is not
// known: its font codes are still collected, but its images go to unsized_images, and the flag
// passes on to nested forms.
class UsageWalk {
 public:
  UsageWalk(QPDF& qpdf, ContentUsage& usage) : qpdf_(qpdf), usage_(usage) {}

  void walk(std::span<const uint8_t> content, QPDFObjectHandle resources, const AffineMatrix& ctm,
            std::optional<QPDFObjGen> font, unsigned depth, bool side) {
    if (depth > kMaxDepth) {
      mark_resources_unknown(resources, usage_);
      return;
    }
    // Done before parsing, so that these streams are covered even when the content around them
    // does not parse.
    walk_side_content(resources, depth);
    auto operations = parse_content_operations(content, resources);
    if (!operations) {
      unknown_content(resources, depth);
      return;
    }
    QPDFObjectHandle xobjects = category(resources, "/XObject");
    QPDFObjectHandle fonts = category(resources, "/Font");
    struct State {
      AffineMatrix ctm;
      std::optional<QPDFObjGen> font;
    };
    // The bottom entry holds the state inherited from the caller, so a form can show text with a
    // font it never sets.
    std::vector<State> stack{{ctm, font}};
    for (ContentOperation& operation : *operations) {
      const std::string& op = operation.op;
      auto& operands = operation.operands;
      // Fetched anew for each operation, since a push may move the stack's storage.
      State& top = stack.back();
      if (op == "q") {
        stack.push_back(top);
      } else if (op == "Q") {
        // An unmatched Q is ignored; the bottom entry must stay for stack.back() to be valid.
        if (stack.size() >= 2) stack.pop_back();
      } else if (op == "cm") {
        if (operands.size() != 6) continue;
        float v[6];
        for (size_t i = 0; i < 6; ++i) v[i] = number_value(operands[i]).value_or(0.0f);
        // The new matrix applies before the current one: under a scale of 2, "100 0 0 50 0 0 cm"
        // draws an image 200 by 100.
        top.ctm = matrix_concat({v[0], v[1], v[2], v[3], v[4], v[5]}, top.ctm);
      } else if (op == "Tf") {
        // Cleared first, so that strings after a font that cannot be identified are not credited
        // to the previous one.
        top.font.reset();
        if (!operands.empty() && operands[0].isName()) {
          QPDFObjectHandle entry = fonts.getKey(operands[0].getName());
          if (entry.isIndirect()) top.font = entry.getObjGen();
        }
      } else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
        if (!top.font) continue;
        // The lookup creates the font's entry even when the strings turn out empty.
        auto& codes = usage_.font_codes[*top.font];
        for (auto& operand : operands) add_string_codes(operand, codes);
      } else if (op == "Do") {
        draw_xobject(operands, xobjects, resources, top.ctm, top.font, depth, side);
      }
    }
  }

 void walk_stream(QPDFObjectHandle stream, QPDFObjectHandle resources, const AffineMatrix& ctm,
                   std::optional<QPDFObjGen> font, unsigned depth, bool side) {
    auto content = stream_content(stream);
    if (!content) {
      unknown_content(resources, depth);
      return;
    }
    walk(*content, resources, ctm, font, depth, side);
  }

  // Content that does not parse: nothing is known of what it draws.
  void unknown_content(QPDFObjectHandle resources, unsigned depth) {
    mark_resources_unknown(resources, usage_);
    for (auto& [name, xobject] : category(resources, "/XObject").ditems()) {
      if (!xobject.isIndirect() || !xobject.isStream()) continue;
      QPDFObjectHandle dict = xobject.getDict();
      if (!dict.getKey("/Subtype").isNameAndEquals("/Form")) continue;
      // Marking the form before walking it ends the recursion when forms refer to each other.
      if (!usage_.side_content_seen.insert(xobject.getObjGen()).second) continue;
      QPDFObjectHandle own = dict.getKey("/Resources");
      // Its fonts may be inherited from a caller nobody knows.
      mark_resources_unknown(own.isDictionary() ? own : resources, usage_);
      walk_stream(xobject, own.isDictionary() ? own : resources, {}, std::nullopt, depth + 1, true);
    }
  }

 private:
  void draw_xobject(std::vector<QPDFObjectHandle>& operands, QPDFObjectHandle xobjects,
                    QPDFObjectHandle resources, const AffineMatrix& ctm, std::optional<QPDFObjGen> font,
                    unsigned depth, bool side) {
    if (operands.empty() || !operands[0].isName()) return;
    QPDFObjectHandle entry = xobjects.getKey(operands[0].getName());
    if (!entry.isIndirect() || !entry.isStream()) return;
    QPDFObjectHandle dict = entry.getDict();
    const QPDFObjGen id = entry.getObjGen();
    if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
      if (side) {
        usage_.unsized_images.insert(id);
        return;
      }
      // The matrix columns' lengths make the size independent of rotation: {0, 200, -100, 0} gives
      // 200 by 100. Of several draws the largest width and height are kept, each on its own.
      DisplayedSize& size = usage_.image_sizes[id];
      size.width = std::max(size.width, std::hypot(ctm.a, ctm.b));
      size.height = std::max(size.height, std::hypot(ctm.c, ctm.d));
    } else if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
      const bool met = !usage_.forms_seen.insert(id).second;
      // A form that inherits another font must be walked again for it.
      const bool new_font = usage_.form_font_walks.insert({id, font}).second;
      // Both insertions above must happen before this test. Content at depth 0 walks a form at
      // every draw, so a second draw at a larger scale still raises the sizes of the images the
      // form draws itself; deeper down a repeat with the same font stops, which also ends a form
      // that draws itself.
      if (met && depth != 0 && !new_font) return;
      QPDFObjectHandle own = dict.getKey("/Resources");
      walk_stream(entry, own.isDictionary() ? own : resources, matrix_concat(matrix_of(dict.getKey("/Matrix")), ctm),
                  font, depth + 1, side);
    }
  }

  // Patterns, soft-mask groups and Type 3 glyph procedures of resources,
  // each walked once in the whole document.
  void walk_side_content(QPDFObjectHandle resources, unsigned depth) {
    if (!resources.isDictionary()) return;
    for (auto& [name, pattern] : category(resources, "/Pattern").ditems()) {
      if (!pattern.isStream() || !pattern.isIndirect()) continue;
      if (!usage_.side_content_seen.insert(pattern.getObjGen()).second) continue;
      QPDFObjectHandle own = pattern.getDict().getKey("/Resources");
      // Unlike soft masks and glyph procedures, a pattern without its own resources gets an empty
      // dictionary, not the caller's.
      walk_stream(pattern, dictionary_or_empty(own), {}, std::nullopt, depth + 1, true);
    }
    for (auto& [name, state] : category(resources, "/ExtGState").ditems()) {
      if (!state.isDictionary()) continue;
      QPDFObjectHandle mask = state.getKey("/SMask");
      // Also skips the name /None, which switches a mask off.
      if (!mask.isDictionary()) continue;
      QPDFObjectHandle group = mask.getKey("/G");
      if (!group.isStream() || !group.isIndirect()) continue;
      if (!usage_.side_content_seen.insert(group.getObjGen()).second) continue;
      QPDFObjectHandle own = group.getDict().getKey("/Resources");
      walk_stream(group, own.isDictionary() ? own : resources, {}, std::nullopt, depth + 1, true);
    }
    for (auto& [name, font] : category(resources, "/Font").ditems()) {
      if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) continue;
      QPDFObjectHandle procedures = font.getKey("/CharProcs");
      if (!procedures.isDictionary()) continue;
      QPDFObjectHandle own = font.getKey("/Resources");
      // Every glyph procedure is walked, whether or not text shows its glyph.
      for (auto& [glyph, procedure] : procedures.ditems()) {
        if (!procedure.isStream()) continue;
        if (procedure.isIndirect() && !usage_.side_content_seen.insert(procedure.getObjGen()).second) continue;
        walk_stream(procedure, own.isDictionary() ? own : resources, {}, std::nullopt, depth + 1, true);
      }
    }
  }

  QPDF& qpdf_;
  ContentUsage& usage_;
};

std::vector<QPDFObjectHandle> content_streams(QPDFObjectHandle contents) {
  std::vector<QPDFObjectHandle> streams;
  if (contents.isArray()) {
    for (auto& item : contents.aitems()) {
      // Keeps the array's order, which the joined page content depends on.
      if (item.isIndirect() && item.isStream()) streams.push_back(item);
    }
  } else if (contents.isIndirect() && contents.isStream()) {
    streams.push_back(contents);
  }
  return streams;
}

// The appearance streams of an annotation: "N", "R" and "D", each a stream
// or a dictionary of state streams.
std::vector<QPDFObjectHandle> appearance_streams(QPDFObjectHandle appearance) {
  std::vector<QPDFObjectHandle> streams;
  if (!appearance.isDictionary()) return streams;
  for (const char* key : {"/N", "/R", "/D"}) {
    QPDFObjectHandle entry = appearance.getKey(key);
    if (entry.isStream()) streams.push_back(entry);
    else if (entry.isDictionary()) {
      for (auto& [state, stream] : entry.ditems()) {
        if (stream.isStream()) streams.push_back(stream);
      }
    }
  }
  return streams;
}

}  // namespace

// Adds to the caller's usage, including its sets of streams already seen, so earlier calls affect
// which forms are walked again.
void collect_usage(QPDF& qpdf, std::span<const uint8_t> content, QPDFObjectHandle resources,
                   const AffineMatrix& ctm, std::optional<QPDFObjGen> font, ContentUsage& usage, unsigned depth,
                   bool side) {
  UsageWalk(qpdf, usage).walk(content, resources, ctm, font, depth, side);
}

ContentUsage collect_document_usage(QPDF& qpdf) {
  ContentUsage usage;
  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    QPDFObjectHandle resources = dictionary_or_empty(inherited_value(page, "/Resources").value_or(
        QPDFObjectHandle::newNull()));
    // A page's streams form one content whose graphics state runs on across them, so they are
    // joined before parsing. The newline keeps the last token of one from fusing with the first of
    // the next, as "Tj" and "ET" would.
    Bytes joined;
    bool readable = true;
    for (QPDFObjectHandle& stream : content_streams(page.getKey("/Contents"))) {
      auto content = stream_content(stream);
      if (!content) readable = false;
      else joined.insert(joined.end(), content->begin(), content->end());
      joined.push_back('\n');
    }
    // Cleared for each page because another page may draw the same form at another size;
    // side_content_seen is kept for the whole document.
    usage.forms_seen.clear();
    usage.form_font_walks.clear();
    UsageWalk walk(qpdf, usage);
    // The streams that did decode are still walked below, in addition to marking the resources
    // unknown.
    if (!readable) walk.unknown_content(resources, 0);
    walk.walk(joined, resources, {}, std::nullopt, 0, false);
  }
  // Looks through all objects instead of the pages' annotation lists, so an appearance counts even
  // if no page refers to it.
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    if (!object.isDictionary() || !object.hasKey("/AP")) continue;
    for (QPDFObjectHandle& stream : appearance_streams(object.getKey("/AP"))) {
      QPDFObjectHandle resources = dictionary_or_empty(stream.getDict().getKey("/Resources"));
      UsageWalk(qpdf, usage).walk_stream(stream, resources, {}, std::nullopt, 1, false);
    }
  }
  return usage;
}
