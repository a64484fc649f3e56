#pragma once
// The pages of a comparison report as plain drawing items: summary pages
// listing every change, then one page per page pair with both pages side by
// side and every change boxed. Landscape A4 (842 x 595 points); coordinates
// in points from the top left, y downwards.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"
#include "pdf/compare/compare_result.h"

inline constexpr float kReportPageWidth = 842;
inline constexpr float kReportPageHeight = 595;

// The texts of the interface language the report prints.
struct ReportLabels {
  std::string title;
  std::string original;
  std::string revised;
  std::string summary;
  std::string page;  // every "{n}" becomes a 1-based page number
  std::map<std::string, std::string> kinds;
  std::string name_a;
  std::string name_b;
};

// One rendered page of a compared document.
struct ReportImage {
  SharedBytes jpeg;  // baseline JPEG, three colour components
  uint32_t pixel_width = 0;
  uint32_t pixel_height = 0;
  float page_width = 0;  // points, as the open document records them
  float page_height = 0;
};

struct ReportColor {
  float r = 0, g = 0, b = 0;
  bool operator==(const ReportColor&) const = default;
};

namespace report_colors {
inline constexpr ReportColor kInk{0.11f, 0.11f, 0.12f};
inline constexpr ReportColor kGrey{0.42f, 0.42f, 0.45f};
inline constexpr ReportColor kGreen{0.1f, 0.6f, 0.3f};
inline constexpr ReportColor kRed{0.86f, 0.15f, 0.2f};
inline constexpr ReportColor kOrange{0.95f, 0.55f, 0.05f};
inline constexpr ReportColor kFrame{0.8f, 0.8f, 0.82f};
}  // namespace report_colors

struct ReportItem {
  enum class Kind : uint8_t { text, rectangle, image };
  Kind kind = Kind::text;
  std::string text;          // text
  float x = 0, y = 0;        // text: baseline; rectangle and image: top edge
  float w = 0, h = 0;        // rectangle, image
  float size = 0;            // text
  ReportColor color;         // text, rectangle
  bool filled = false;       // rectangle: filled, or stroked 1.2 wide
  uint32_t image = 0;        // image: index into the report's images
};

using ReportPage = std::vector<ReportItem>;

// The template with every "{n}" replaced by page + 1; "-" for no page.
std::string page_label(const std::string& page_template, std::optional<uint32_t> page);

// White-space runs collapsed to single blanks and the ends trimmed; longer
// than limit characters: the first limit characters and "…".
std::string shorten_text(const std::string& text, size_t limit);

// The summary pages, at least one: title, names and summary line, then one
// entry per change (28 on the first page, 34 on each further one).
std::vector<ReportPage> layout_summary_pages(const std::vector<Change>& changes, const ReportLabels& labels);

// The distinct (pageA, pageB) of the changes naming both pages, ascending.
std::vector<std::pair<uint32_t, uint32_t>> report_page_pairs(const std::vector<Change>& changes);

// The page of one pair: headers, both page images in frames and the boxes of
// the pair's changes.
ReportPage layout_pair_page(std::pair<uint32_t, uint32_t> pair, const ReportImage& image_a,
                            const ReportImage& image_b, uint32_t index_a, uint32_t index_b,
                            const std::vector<Change>& changes, const ReportLabels& labels);
