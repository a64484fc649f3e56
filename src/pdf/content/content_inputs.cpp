/*
 * Fills the input records of the content commands from JSON through one table-driven reader, and
 * adds a colour and a text helper. Each json_to below starts from a default record, lists its
 * fields with readers that write straight into the record's members, and passes the table to
 * read_record, which walks it and stops at the first error. A member that is itself a record, such
 * as the rect of a link, goes through json_to again, so nesting needs no code of its own. After an
 * error the half-filled record is dropped and just the text is returned.
 */
#include "pdf/content/content_inputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "lib/unicode_text.h"
#include "pdf/objects/color.h"

namespace {

using FieldReader = std::function<std::expected<void, std::string>(const Json*)>;

// The order of a table's fields is part of the input format: it gives the positions of the array
// form and decides which of several errors is reported.
struct Field {
  const char* key;
  bool required;
  FieldReader read;  // gets null for an absent key
};

// Reads a record from an object (keys by name) or an array (exactly one
// element per field, in order).
std::expected<void, std::string> read_record(const Json& value, std::string_view record,
                                             const std::vector<Field>& fields) {
  // The array form cannot leave out optional fields: a NewLink needs three elements, with null
  // standing for a uri or targetPage that is not given.
  if (value.is_array()) {
    if (value.size() != fields.size()) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected " +
                             std::string(record) + " with " + std::to_string(fields.size()) + " elements");
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      if (auto read = fields[i].read(&value[i]); !read) return read;
    }
    return {};
  }
  if (!value.is_object()) return std::unexpected(invalid_type(value, record));
  for (const Field& field : fields) {
    auto found = value.find(field.key);
    if (found == value.end()) {
      if (field.required) return std::unexpected(std::string("missing field `") + field.key + "`");
      if (auto read = field.read(nullptr); !read) return read;
      continue;
    }
    if (auto read = field.read(&*found); !read) return read;
  }
  return {};
}

// For required fields only: the pointer is dereferenced unchecked, which holds because read_record
// returns before it calls the reader of a missing required key. The reader keeps a reference to
// target, so the record must outlive the table.
template <class T>
FieldReader into(T& target) {
  return [&target](const Json* value) -> std::expected<void, std::string> {
    auto read = json_to<T>(*value);
    if (!read) return std::unexpected(read.error());
    target = std::move(*read);
    return {};
  };
}

// Absent or null gives none.
template <class T>
FieldReader into_optional(std::optional<T>& target) {
  return [&target](const Json* value) -> std::expected<void, std::string> {
    if (!value || value->is_null()) {
      target.reset();
      return {};
    }
    auto read = json_to<T>(*value);
    if (!read) return std::unexpected(read.error());
    target = std::move(*read);
    return {};
  };
}

// A component of 0.5 gives 127.5, which rounds to 128. The clamp has to come before the cast, as
// converting a float whose whole part does not fit the byte is undefined.
uint8_t component_byte(float component) {
  return static_cast<uint8_t>(std::clamp(std::round(component * 255.0f), 0.0f, 255.0f));
}

}  // namespace

template <>
std::expected<InRect, std::string> json_to<InRect>(const Json& value) {
  InRect rect;
  auto read = read_record(value, "struct InRect",
                          {{"x", true, into(rect.x)}, {"y", true, into(rect.y)},
                           {"w", true, into(rect.w)}, {"h", true, into(rect.h)}});
  if (!read) return std::unexpected(read.error());
  return rect;
}

template <>
std::expected<NewLink, std::string> json_to<NewLink>(const Json& value) {
  NewLink link;
  auto read = read_record(value, "struct NewLink",
                          {{"rect", true, into(link.rect)},
                           {"uri", false, into_optional(link.uri)},
                           {"targetPage", false, into_optional(link.target_page)}});
  if (!read) return std::unexpected(read.error());
  return link;
}

template <>
std::expected<TextChange, std::string> json_to<TextChange>(const Json& value) {
  TextChange change;
  auto read = read_record(value, "struct TextChange",
                          {{"text", true, into(change.text)},
                           {"size", false, into_optional(change.size)},
                           {"color", false, into_optional(change.color)}});
  if (!read) return std::unexpected(read.error());
  return change;
}

template <>
std::expected<NewText, std::string> json_to<NewText>(const Json& value) {
  NewText text;
  // The member is a plain value and not an optional, so into_optional does not fit: returning
  // early keeps the default the record was made with.
  FieldReader font = [&text](const Json* member) -> std::expected<void, std::string> {
    if (!member || member->is_null()) return {};
    auto family = json_to<FontFamily>(*member);
    if (!family) return std::unexpected(family.error());
    text.font = *family;
    return {};
  };
  auto read = read_record(value, "struct NewText",
                          {{"x", true, into(text.x)},
                           {"y", true, into(text.y)},
                           {"text", true, into(text.text)},
                           {"font", false, font},
                           {"size", true, into(text.size)},
                           {"color", true, into(text.color)}});
  if (!read) return std::unexpected(read.error());
  return text;
}

Result<RgbaBytes> parse_color_rgba(std::string_view text) {
  const auto color = parse_hex_color(text);
  if (!color) return fail(command_error("INVALID_COLOR"));
  return RgbaBytes{component_byte(color->r), component_byte(color->g), component_byte(color->b), 255};
}

bool chars_already_present(std::string_view new_text, const std::set<char32_t>& characters) {
  for (char32_t c : decode_utf8(new_text)) {
    // Skipped before the lookup, so that a blank need not be in the set: with a and b present, "a
    // b" passes and "a c" fails at the c.
    if (is_white_space(c)) continue;
    if (!characters.contains(c)) return false;
  }
  return true;
}
