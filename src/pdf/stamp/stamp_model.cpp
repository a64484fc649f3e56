/*
 * Converts the JSON of stamp requests into the stamp model, and resolves colours and page lists
 * for the edits. The json_to of a record describes it as a list of Field rows, and read_record
 * walks them over an object or a positional array, each row's reader writing straight into the
 * record being built. Enums go through read_variant, with name tables indexed by the enum value.
 * Reading stops at the first error, and a half-filled record is dropped rather than returned.
 */
#include "pdf/stamp/stamp_model.h"

#include <algorithm>
#include <functional>

namespace {

using FieldReader = std::function<std::expected<void, std::string>(const Json&)>;

// One member of a record. Its place in the list is also its place in the array form, and required
// rows must come before optional ones.
struct Field {
  const char* key;
  FieldReader read;  // called for a present, non-null value (required fields: any value)
  bool required = false;
};

// An object by key, or an array of the values in field order whose leading
// required fields must be there and whose trailing fields may be left out.
std::expected<void, std::string> read_record(const Json& value, std::string_view record,
                                             const std::vector<Field>& fields) {
  const size_t required = static_cast<size_t>(std::count_if(fields.begin(), fields.end(),
                                                            [](const Field& f) { return f.required; }));
  if (value.is_array()) {
    // TextStamp has two required rows out of nine, so lengths 2 to 9 pass, while 1 or 10 is
    // refused.
    if (value.size() < required || value.size() > fields.size()) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected " +
                             std::string(record) + " with " + std::to_string(fields.size()) + " elements");
    }
    for (size_t i = 0; i < value.size(); ++i) {
      // null in an optional place keeps the member's default; in a required place it goes to the
      // reader like any other value.
      if (!fields[i].required && value[i].is_null()) continue;
      if (auto read = fields[i].read(value[i]); !read) return read;
    }
    return {};
  }
  if (!value.is_object()) return std::unexpected(invalid_type(value, record));
  // The rows drive the lookup, so unknown keys in the object go unnoticed.
  for (const Field& field : fields) {
    auto found = value.find(field.key);
    if (found == value.end() || (!field.required && found->is_null())) {
      if (field.required) return std::unexpected(std::string("missing field `") + field.key + "`");
      continue;
    }
    if (auto read = field.read(*found); !read) return read;
  }
  return {};
}

// The reader holds a reference to target, so it may run only while the record lives. A failed
// conversion leaves target as it was.
template <class T>
FieldReader into(T& target) {
  return [&target](const Json& value) -> std::expected<void, std::string> {
    auto read = json_to<T>(value);
    if (!read) return std::unexpected(read.error());
    target = std::move(*read);
    return {};
  };
}

// Reads a plain T: used in rows that are not required, it is not called for null, so a value that
// converts engages the optional.
template <class T>
FieldReader into_optional(std::optional<T>& target) {
  return [&target](const Json& value) -> std::expected<void, std::string> {
    auto read = json_to<T>(value);
    if (!read) return std::unexpected(read.error());
    target = std::move(*read);
    return {};
  };
}

template <class Enum, size_t N>
std::expected<Enum, std::string> read_variant(const Json& value, const std::array<std::string_view, N>& names) {
  std::string expected = "one of ";
  for (size_t i = 0; i < N; ++i) expected += (i ? ", `" : "`") + std::string(names[i]) + "`";
  if (!value.is_string()) return std::unexpected(invalid_type(value, expected));
  const auto& text = value.get_ref<const std::string&>();
  for (size_t i = 0; i < N; ++i) {
    // The position becomes the enum value, so the table must follow the enum's order: "bates" at
    // index 2 gives the kind with value 2.
    if (text == names[i]) return static_cast<Enum>(i);
  }
  return std::unexpected("unknown variant `" + text + "`, expected " + expected);
}

constexpr std::array<std::string_view, 5> kKindJsonNames = {"header", "pageNumber", "bates", "watermark",
                                                            "background"};
constexpr std::array<std::string_view, 5> kKindPdfNames = {"Header", "PageNumber", "Bates", "Watermark",
                                                           "Background"};
constexpr std::array<std::string_view, 6> kSlotNames = {"topLeft",    "topCenter",    "topRight",
                                                        "bottomLeft", "bottomCenter", "bottomRight"};

}  // namespace

std::string_view stamp_kind_json_name(StampKind kind) { return kKindJsonNames[static_cast<size_t>(kind)]; }

std::string_view stamp_kind_pdf_name(StampKind kind) { return kKindPdfNames[static_cast<size_t>(kind)]; }

// The match is exact: "Header" is found, while the JSON spelling "header" gives nullopt.
std::optional<StampKind> stamp_kind_from_pdf_name(std::string_view name) {
  for (StampKind kind : kAllStampKinds) {
    if (stamp_kind_pdf_name(kind) == name) return kind;
  }
  return std::nullopt;
}

// Rests on the order in kSlotNames: 0 to 2 are the top slots, and bottomLeft starts at 3.
bool is_top_slot(StampSlot slot) { return static_cast<uint8_t>(slot) <= 2; }

template <>
std::expected<StampKind, std::string> json_to<StampKind>(const Json& value) {
  return read_variant<StampKind>(value, kKindJsonNames);
}

template <>
std::expected<StampSlot, std::string> json_to<StampSlot>(const Json& value) {
  return read_variant<StampSlot>(value, kSlotNames);
}

// Both fields are required, so the array form needs exactly two values, as in ["topLeft",
// "Draft"].
template <>
std::expected<SlotText, std::string> json_to<SlotText>(const Json& value) {
  SlotText item;
  auto read = read_record(value, "struct SlotText",
                          {{"slot", into(item.slot), true}, {"text", into(item.text), true}});
  if (!read) return std::unexpected(read.error());
  return item;
}

template <>
std::expected<std::vector<SlotText>, std::string> json_to<std::vector<SlotText>>(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<SlotText> items;
  for (const Json& element : value) {
    auto item = json_to<SlotText>(element);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

// An empty array is a valid result, but one unknown name fails the whole list.
template <>
std::expected<std::vector<StampKind>, std::string> json_to<std::vector<StampKind>>(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<StampKind> kinds;
  for (const Json& element : value) {
    auto kind = json_to<StampKind>(element);
    if (!kind) return std::unexpected(kind.error());
    kinds.push_back(*kind);
  }
  return kinds;
}

// Only kind and items are demanded. pages stays unset when absent or null, which
// select_stamp_pages treats as every page.
template <>
std::expected<TextStamp, std::string> json_to<TextStamp>(const Json& value) {
  TextStamp stamp;
  auto read = read_record(value, "struct TextStamp",
                          {{"kind", into(stamp.kind), true},
                           {"items", into(stamp.items), true},
                           {"font", into(stamp.font)},
                           {"size", into(stamp.size)},
                           {"color", into(stamp.color)},
                           {"margin", into(stamp.margin)},
                           {"pages", into_optional(stamp.pages)},
                           {"start", into(stamp.start)},
                           {"digits", into(stamp.digits)}});
  if (!read) return std::unexpected(read.error());
  return stamp;
}

// No row is required, so {} and [] both read; whether there is a text or an image to draw is not
// checked here.
template <>
std::expected<Watermark, std::string> json_to<Watermark>(const Json& value) {
  Watermark mark;
  auto read = read_record(value, "struct Watermark",
                          {{"text", into_optional(mark.text)},
                           {"image", into_optional(mark.image)},
                           {"font", into(mark.font)},
                           {"size", into(mark.size)},
                           {"color", into(mark.color)},
                           {"opacity", into(mark.opacity)},
                           {"rotation", into(mark.rotation)},
                           {"scale", into(mark.scale)},
                           {"behind", into(mark.behind)},
                           {"pages", into_optional(mark.pages)}});
  if (!read) return std::unexpected(read.error());
  return mark;
}

Result<RgbColor> parse_color(std::string_view text) {
  auto color = parse_hex_color(text);
  if (!color) return fail(command_error("INVALID_COLOR"));
  return *color;
}

Result<std::vector<uint32_t>> select_stamp_pages(const std::optional<std::vector<uint32_t>>& pages, size_t count) {
  std::vector<uint32_t> selected;
  if (!pages) {
    for (size_t index = 0; index < count; ++index) selected.push_back(static_cast<uint32_t>(index));
    return selected;
  }
  selected = *pages;
  // Sorting puts duplicates side by side for unique: {3, 1, 3} becomes {1, 3}, so a page is
  // selected once.
  std::ranges::sort(selected);
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  // Has to precede back(), which needs a non-empty vector.
  if (selected.empty()) return fail(command_error("NO_PAGES"));
  // After sorting, the last index is the greatest and stands for all: with count 5, index 4 passes
  // and 5 fails.
  if (selected.back() >= count) return fail(command_error("PAGE_OUT_OF_RANGE"));
  return selected;
}
