/*
 * Pairs the codes of text objects with the characters read from them, in two passes. The first
 * lines up each object by itself and collects, font by font, the codes that read as a blank; the
 * second uses these on the objects left over. The passes stay apart because an object can be
 * helped by one after it.
 */
#include "pdf/content/read_pieces.h"

#include <map>
#include <set>
#include <string>

#include "lib/unicode_text.h"
#include "pdf/redact/metrics/pdf_font_metrics.h"

std::vector<ReadPieces> read_object_pieces(const PageDrawing& drawing, const std::vector<size_t>& indices,
                                           const std::vector<std::vector<ReadCharacter>>& read) {
  QPDFObjectHandle fonts = drawing.fonts;  // the handle's readers are not const
  std::map<std::string, uint32_t> code_lengths;
  auto code_length = [&](const std::string& font) {
    // Metrics are read once a font; a font the resources lack keeps length 1.
    auto [at, added] = code_lengths.try_emplace(font, 1);
    if (added && fonts.isDictionary() && fonts.hasKey(font)) at->second = font_metrics(fonts.getKey(font)).code_length;
    return at->second;
  };
  std::vector<ReadPieces> out(indices.size());
  std::map<std::string, std::set<uint32_t>> blank_codes;
  for (size_t k = 0; k < indices.size() && k < read.size(); ++k) {
    const DrawnObject& object = drawing.objects[indices[k]];
    if (object.kind != DrawnKind::text) continue;
    const std::string& font = object.text_state.font;
    out[k].pieces = shown_pieces(owned_operation(drawing.operations[object.last]), code_length(font));
    out[k].lined_up = read_into_pieces(out[k].pieces, read[k]);
    if (!out[k].lined_up) continue;
    for (const ShownPiece& piece : out[k].pieces) {
      if (piece.kind == ShownPiece::Kind::code && piece.characters.size() == 1 && is_white_space(piece.characters[0])) {
        blank_codes[font].insert(piece.code);
      }
    }
  }
  for (size_t k = 0; k < indices.size() && k < read.size(); ++k) {
    const DrawnObject& object = drawing.objects[indices[k]];
    if (out[k].lined_up || object.kind != DrawnKind::text) continue;
    auto codes = blank_codes.find(object.text_state.font);
    // A failed first try left the pieces as they were. Codes 3 and 5 read as "a" alone line up
    // once 3 is known to show a blank.
    if (codes != blank_codes.end()) out[k].lined_up = read_into_pieces(out[k].pieces, read[k], codes->second);
  }
  return out;
}
