#pragma once
// What a stamp is in command data: its kind, the slots of text stamps, the
// option records of "pdf_stamp_text" and "pdf_stamp_watermark", and the
// colour and page-selection readings every stamp operation shares.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/fonts/font_family.h"
#include "pdf/objects/color.h"

// In listing order.
enum class StampKind : uint8_t { header, page_number, bates, watermark, background };

inline constexpr std::array<StampKind, 5> kAllStampKinds = {
    StampKind::header, StampKind::page_number, StampKind::bates, StampKind::watermark, StampKind::background};

// "header", "pageNumber", "bates", "watermark", "background".
std::string_view stamp_kind_json_name(StampKind kind);
// The name stored under "/QvStamp", without the slash: "Header", "PageNumber",
// "Bates", "Watermark", "Background".
std::string_view stamp_kind_pdf_name(StampKind kind);
// The kind whose stored name is exactly name (no slash); none otherwise.
std::optional<StampKind> stamp_kind_from_pdf_name(std::string_view name);

enum class StampSlot : uint8_t { top_left, top_center, top_right, bottom_left, bottom_center, bottom_right };

bool is_top_slot(StampSlot slot);

struct SlotText {
  StampSlot slot = StampSlot::top_left;
  std::string text;  // may hold "{n}" and "{total}"
};

inline constexpr std::string_view kDefaultStampColor = "#000000";

// "options" of "pdf_stamp_text". Ranges are applied by the operation.
struct TextStamp {
  StampKind kind = StampKind::header;
  std::vector<SlotText> items;
  FontFamily font = FontFamily::sans;
  float size = 10;
  std::string color{kDefaultStampColor};
  float margin = 28;
  std::optional<std::vector<uint32_t>> pages;  // none: all pages
  uint32_t start = 1;
  uint32_t digits = 0;
};

// "options" of "pdf_stamp_watermark". Ranges are applied by the operation.
struct Watermark {
  std::optional<std::string> text;
  std::optional<std::string> image;  // path of a PNG or JPEG file
  FontFamily font = FontFamily::sans;
  float size = 72;
  std::string color{kDefaultStampColor};
  float opacity = 0.25f;
  float rotation = 0;  // degrees, counter-clockwise as displayed
  float scale = 0.5f;  // image width as a fraction of the displayed page width
  bool behind = false;
  std::optional<std::vector<uint32_t>> pages;  // none: all pages
};

// The records are read from an object by key (other keys ignored; null
// counts as absent for optional fields) or from an array of the values in
// field order, where trailing values may be left out (a TextStamp needs at
// least kind and items, a SlotText both fields). Failures are the reader's
// texts, reported by the command as argument errors.
template <> std::expected<StampKind, std::string> json_to<StampKind>(const Json& value);
template <> std::expected<StampSlot, std::string> json_to<StampSlot>(const Json& value);
template <> std::expected<SlotText, std::string> json_to<SlotText>(const Json& value);
template <> std::expected<TextStamp, std::string> json_to<TextStamp>(const Json& value);
template <> std::expected<Watermark, std::string> json_to<Watermark>(const Json& value);
template <> std::expected<std::vector<StampKind>, std::string> json_to<std::vector<StampKind>>(const Json& value);

// A colour text (white space trimmed, leading "#" signs dropped, six
// hexadecimal digits) as components in 0..1; else "INVALID_COLOR".
Result<RgbColor> parse_color(std::string_view text);

// The pages a stamp goes on: none gives every index below count (an empty
// document gives an empty list); a list is sorted with repeats removed and
// must not end up empty ("NO_PAGES") nor name an index at or beyond count
// ("PAGE_OUT_OF_RANGE").
Result<std::vector<uint32_t>> select_stamp_pages(const std::optional<std::vector<uint32_t>>& pages, size_t count);
