/*
 * Gathers from a loaded file the name spellings that a PDFium save would lose, and puts them back
 * into the saved bytes. read_source_names runs first; respell_saved_names then looks up each saved
 * name by its decoded bytes and collects edits. apply_edits splices these in, while Shift tells
 * where each old offset lands, so that the cross-reference table and "startxref" can be corrected.
 * If the tail cannot be read, the saved bytes are returned unedited.
 */
#include "pdf/document/saved_names.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/document/raw_pdf_names.h"

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// PDFium's value of a character read as a hexadecimal digit: 0 for one
// that is not.
int pdfium_hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Whether the spelling holds a "#" that is not followed by two hexadecimal
// digits.
bool has_stray_number_sign(std::string_view spelled) {
  for (size_t i = 0; i < spelled.size(); ++i) {
    if (spelled[i] != '#') continue;
    // Two characters must follow: in "a#4" the sign is at 1 and i + 2 equals the size 3, so it is
    // stray.
    if (i + 2 >= spelled.size() || !is_hex_digit(spelled[i + 1]) || !is_hex_digit(spelled[i + 2])) return true;
    i += 2;
  }
  return false;
}

bool is_delimiter(unsigned char c) { return std::string_view("()<>[]{}/%").find(static_cast<char>(c)) != std::string_view::npos; }

// The name token of bytes, every byte outside 33..126, "#" and the
// delimiters spelled "#xx".
std::string escaped_name(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (const char ch : bytes) {
    // Unsigned, so that bytes from 0x80 up compare as large values and index kHex with 0 to 15.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 33 && c <= 126 && c != '#' && !is_delimiter(c)) {
      out += ch;
    } else {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The bytes PDFium writes into a name as they are although they are not
// regular characters: the control bytes that are not white space.
bool written_raw_by_pdfium(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

bool has_raw_byte_outside_printable(std::string_view spelled) {
  return std::any_of(spelled.begin(), spelled.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 33 || c > 126;
  });
}

struct Edit {
  size_t start = 0;
  size_t end = 0;
  std::string text;
};

// Positions of the original bytes in the bytes the edits make.
class Shift {
 public:
  // Needs the edits sorted by start, as the lookup is a binary search; totals_[i] is the growth of
  // edits 0 to i together.
  explicit Shift(const std::vector<Edit>& edits) {
    long long total = 0;
    for (const Edit& edit : edits) {
      total += static_cast<long long>(edit.text.size()) - static_cast<long long>(edit.end - edit.start);
      starts_.push_back(edit.start);
      totals_.push_back(total);
    }
  }
  size_t operator()(size_t original) const {
    // Only edits that start before the offset count. With one edit putting 6 bytes in place of 10
    // to 14, offset 10 stays 10 and 14 becomes 16.
    const auto after = std::lower_bound(starts_.begin(), starts_.end(), original);
    if (after == starts_.begin()) return original;
    return static_cast<size_t>(static_cast<long long>(original) + totals_[static_cast<size_t>(after - starts_.begin()) - 1]);
  }

 private:
  std::vector<size_t> starts_;
  std::vector<long long> totals_;
};

std::string_view as_text(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// On success at stands after the last digit, so calls can be chained; a missing or overflowing
// number gives none.
std::optional<size_t> read_number(std::string_view text, size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  at = static_cast<size_t>(end - text.data());
  return value;
}

// Moves the offsets of the cross-reference table at table (in out, whose
// every entry is 20 bytes long as PDFium writes them) by shift. False when
// the table does not read as one.
bool move_table_offsets(Bytes& out, size_t table, const Shift& shift) {
  std::string_view text = as_text(out);
  if (text.substr(table, 4) != "xref") return false;
  size_t at = table + 4;
  while (true) {
    size_t probe = at;
    while (probe < text.size() && (text[probe] == ' ' || text[probe] == '\r' || text[probe] == '\n')) ++probe;
    if (text.substr(probe, 7) == "trailer") return true;
    const auto first = read_number(text, at);
    const auto count = read_number(text, at);
    if (!first || !count) return false;
    while (at < text.size() && text[at] == ' ') ++at;
    if (text.substr(at, 2) == "\r\n") at += 2;
    else if (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
    // Dividing, rather than multiplying the count by 20, cannot overflow, and the check keeps
    // every entry read below within the bytes.
    if (*count > (text.size() - at) / 20) return false;
    for (size_t i = 0; i < *count; ++i, at += 20) {
      // Ten offset digits, a space, five generation digits and a space put the entry's type at 17.
      // Free entries hold no byte offset and are left alone.
      if (text[at + 17] != 'n') continue;
      size_t offset = 0;
      const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 10, offset);
      if (error != std::errc() || end != text.data() + at + 10) return false;
      const std::string moved = std::to_string(shift(offset));
      if (moved.size() > 10) return false;
      // Padded to ten digits in place, 1234 becoming 0000001234, so the entry keeps its 20 bytes
      // and at stays right.
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + 10), '0');
      std::copy(moved.begin(), moved.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 10 - moved.size()));
      text = as_text(out);
    }
  }
}

// The edits applied to saved, with its cross-reference table and
// "startxref" moved to match; none when the tail does not read as PDFium
// writes it.
std::optional<Bytes> apply_edits(const Bytes& saved, const std::vector<Edit>& edits) {
  const std::string_view original = as_text(saved);
  const size_t keyword = original.rfind("startxref");
  if (keyword == std::string_view::npos) return std::nullopt;
  size_t at = keyword + 9;
  const auto table = read_number(original, at);
  if (!table || *table >= keyword) return std::nullopt;
  const size_t number_end = at;

  const Shift shift(edits);
  Bytes out;
  out.reserve(saved.size() + 64 * edits.size());
  size_t copied = 0;
  // Copies the untouched bytes between edits, which must be in ascending order and not overlap;
  // the scan's file order provides that.
  for (const Edit& edit : edits) {
    out.insert(out.end(), saved.begin() + static_cast<std::ptrdiff_t>(copied), saved.begin() + static_cast<std::ptrdiff_t>(edit.start));
    out.insert(out.end(), edit.text.begin(), edit.text.end());
    copied = edit.end;
  }
  out.insert(out.end(), saved.begin() + static_cast<std::ptrdiff_t>(copied), saved.end());
  if (!move_table_offsets(out, shift(*table), shift)) return std::nullopt;

  // "startxref", then the table's new place in the digits' stead.
  const size_t digits = shift(keyword) + 9;
  // Names in the trailer, after the table, may have changed length too, so the places around the
  // number are shifted as well.
  const size_t digits_end = shift(number_end);
  std::string moved(as_text(out).substr(digits, digits_end - digits));
  const size_t first_digit = moved.find_first_of("0123456789");
  if (first_digit == std::string::npos) return std::nullopt;
  // Keeps the white space before the number. The new number may be longer, as from 998 to 1002, so
  // the old digits are erased and the new ones inserted.
  moved = moved.substr(0, first_digit) + std::to_string(shift(*table));
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(digits), out.begin() + static_cast<std::ptrdiff_t>(digits_end));
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(digits), moved.begin(), moved.end());
  return out;
}

}  // namespace

std::string pdfium_name_reading(std::string_view spelled) {
  if (spelled.find('#') == std::string_view::npos) return std::string(spelled);
  std::string out;
  out.reserve(spelled.size());
  for (size_t i = 0; i < spelled.size(); ++i) {
    // A "#" with fewer than two characters after it stays, so "A#4" reads as itself; in "Fa#4z"
    // the pair gives 4 * 16 + 0 = 64, "@".
    if (spelled[i] == '#' && i + 2 < spelled.size()) {
      out += static_cast<char>(pdfium_hex_value(spelled[i + 1]) * 16 + pdfium_hex_value(spelled[i + 2]));
      i += 2;
    } else {
      out += spelled[i];
    }
  }
  return out;
}

const std::string* SourceNames::spelling_of(const std::string& reading) const {
  const auto found = spellings_.find(reading);
  return found == spellings_.end() ? nullptr : &found->second;
}

// The first scan collects stray spellings by their reading, the second finds other spellings with
// the same reading. Conflicts are noted and erased only at the end, since erasing at once would
// let a later token add the entry again.
SourceNames read_source_names(std::string_view file) {
  SourceNames result;
  std::unordered_set<std::string> ambiguous;
  scan_raw_pdf_names(file, true, [&](const RawName& name) {
    const std::string_view spelled = name.text.substr(1);
    const bool escapes = spelled.find('#') != std::string_view::npos;
    if (!escapes && !has_raw_byte_outside_printable(spelled)) return;
    const std::string reading = pdfium_name_reading(spelled);
    // Tested on the reading, so a name spelled "#01" also sets the flag: PDFium would write that
    // byte raw.
    result.raw_bytes_ = result.raw_bytes_ || std::any_of(reading.begin(), reading.end(), written_raw_by_pdfium);
    if (!escapes || !has_stray_number_sign(spelled)) return;
    const auto [entry, added] = result.spellings_.emplace(reading, std::string(name.text));
    if (!added && entry->second != name.text) ambiguous.insert(reading);
  });
  if (result.spellings_.empty()) return result;
  // A name spelled without a stray "#" that PDFium reads as the same bytes.
  scan_raw_pdf_names(file, true, [&](const RawName& name) {
    const std::string_view spelled = name.text.substr(1);
    if (has_stray_number_sign(spelled)) return;
    if (std::string reading = pdfium_name_reading(spelled); result.spellings_.contains(reading)) {
      ambiguous.insert(std::move(reading));
    }
  });
  for (const std::string& reading : ambiguous) result.spellings_.erase(reading);
  return result;
}

Bytes respell_saved_names(Bytes saved, const SourceNames& names) {
  if (!names.need_respelling()) return saved;
  std::vector<Edit> edits;
  // Object streams are not read, because edits need places in saved itself, not in inflated bytes.
  scan_raw_pdf_names(as_text(saved), false, [&](const RawName& name) {
    const std::string_view spelled = name.text.substr(1);
    const std::string reading = pdfium_name_reading(spelled);
    std::string written;
    // Looked up first, since a reading such as "Fa@" is printable and would otherwise be left as
    // it is.
    if (const std::string* stray = names.spelling_of(reading)) {
      written = *stray;
    } else if (has_raw_byte_outside_printable(spelled)) {
      // Escapes the reading, not the spelling, so that an existing "#20" does not turn into
      // "#2320".
      written = escaped_name(reading);
    }
    if (!written.empty() && written != name.text) edits.push_back({name.start, name.end, std::move(written)});
  });
  if (edits.empty()) return saved;
  auto edited = apply_edits(saved, edits);
  return edited ? std::move(*edited) : std::move(saved);
}
