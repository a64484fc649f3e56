/*
 * Decides where everything in the report goes without drawing any of it: changes, labels and image
 * sizes become flat lists of text, rectangle and image items. Items are drawn in list order, so a
 * page image has to precede the frame and boxes that lie on it. The caller takes the pairs from
 * report_page_pairs, obtains two images for each and passes their indices to layout_pair_page. No
 * state is kept between calls.
 */
#include "pdf/compare/report/report_layout.h"

#include <algorithm>
#include <cmath>

#include "lib/unicode_text.h"

namespace {

using namespace report_colors;

constexpr float kMarginX = 40;
// Entries run from the first baseline to the last one allowed in steps of 15: the first page holds
// 28 (145 to 550) and a further page 34 (52 to 547).
constexpr float kFirstEntryY = 145;
constexpr float kNextPageEntryY = 52;
constexpr float kLastEntryY = 555;
constexpr float kEntryStep = 15;
constexpr float kEntrySize = 9.5f;
constexpr float kPairTop = 52;
// The two boxes fill the page width evenly: 40 + 371 = 411, a gap of 20, then 431 + 371 = 802,
// which leaves the same margin of 40 on the right.
constexpr float kPairBoxWidth = 371;
constexpr float kPairBoxHeight = 499;
constexpr float kLeftBoxX = 40;
constexpr float kRightBoxX = 431;

ReportItem text_item(std::string text, float x, float y, float size, ReportColor color) {
  ReportItem item;
  item.kind = ReportItem::Kind::text;
  item.text = std::move(text);
  item.x = x;
  item.y = y;
  item.size = size;
  item.color = color;
  return item;
}

ReportItem rect_item(float x, float y, float w, float h, ReportColor color, bool filled) {
  ReportItem item;
  item.kind = ReportItem::Kind::rectangle;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.color = color;
  item.filled = filled;
  return item;
}

// Whole-page kinds share the colour of their text counterparts. "changed" and any unknown kind
// fall through to ink.
ReportColor swatch_color(const std::string& kind) {
  if (kind == "added" || kind == "pageAdded") return kGreen;
  if (kind == "deleted" || kind == "pageDeleted") return kRed;
  if (kind == "visual") return kOrange;
  return kInk;
}

std::string kind_label(const std::string& kind, const ReportLabels& labels) {
  auto found = labels.kinds.find(kind);
  return found != labels.kinds.end() ? found->second : kind;
}

// A change shows both texts, so each gets half the length. Other kinds, "visual" among them, give
// an empty string, for which the summary adds no item.
std::string detail_text(const Change& change) {
  if (change.kind == "added" || change.kind == "pageAdded") return shorten_text(change.text_b, 120);
  if (change.kind == "deleted" || change.kind == "pageDeleted") return shorten_text(change.text_a, 120);
  if (change.kind == "changed") {
    return shorten_text(change.text_a, 60) + "  \u2192  " + shorten_text(change.text_b, 60);
  }
  return "";
}

// The scale that fits a page into the pair box; a quotient that is not a
// number gives way to the other.
float fit_scale(const ReportImage& image) {
  // For a Letter page of 612 x 792, sx is about 0.606 and sy about 0.630. The smaller one wins,
  // and the page is drawn about 371 x 480.
  const float sx = kPairBoxWidth / image.page_width;
  const float sy = kPairBoxHeight / image.page_height;
  // Comparisons with NaN are false, so std::min would return a NaN given as its first argument.
  if (std::isnan(sx)) return sy;
  if (std::isnan(sy)) return sx;
  return std::min(sx, sy);
}

}  // namespace

std::string page_label(const std::string& page_template, std::optional<uint32_t> page) {
  if (!page) return "-";
  // Widened before adding 1, so that the largest 32-bit index does not wrap round to 0.
  const std::string number = std::to_string(static_cast<uint64_t>(*page) + 1);
  std::string out;
  for (size_t i = 0; i < page_template.size();) {
    // compare clips at the end of the string, so a "{" near the end is simply copied. Other bytes
    // pass through one at a time, which keeps multi-byte characters intact.
    if (page_template.compare(i, 3, "{n}") == 0) {
      out += number;
      i += 3;
    } else {
      out += page_template[i++];
    }
  }
  return out;
}

// The limit counts code points, not bytes, so a cut never splits a UTF-8 sequence. The ellipsis
// comes on top of the limit.
std::string shorten_text(const std::string& text, size_t limit) {
  const std::u32string chars = decode_utf8(collapse_white_space(lossy_utf8(text)));
  if (chars.size() <= limit) return encode_utf8(chars);
  return encode_utf8(std::u32string_view(chars).substr(0, limit)) + "\u2026";
}

std::vector<ReportPage> layout_summary_pages(const std::vector<Change>& changes, const ReportLabels& labels) {
  std::vector<ReportPage> pages(1);
  pages.back().push_back(text_item(labels.title, kMarginX, 58, 18, kInk));
  pages.back().push_back(text_item(labels.original + "  " + labels.name_a, kMarginX, 84, 10.5f, kGrey));
  pages.back().push_back(text_item(labels.revised + "  " + labels.name_b, kMarginX, 99, 10.5f, kGrey));
  pages.back().push_back(text_item(labels.summary, kMarginX, 121, 12, kInk));
  float y = kFirstEntryY;
  for (const Change& change : changes) {
    // A page is opened only when an entry needs it, so exactly 28 changes leave no empty second
    // page.
    if (y > kLastEntryY) {
      pages.emplace_back();
      y = kNextPageEntryY;
    }
    // Taken after the possible emplace_back, which may move the pages and would leave an earlier
    // reference dangling.
    ReportPage& page = pages.back();
    // The swatch spans from 7 to 1 points above the baseline, which sets it beside the text.
    page.push_back(rect_item(kMarginX, y - 7, 6, 6, swatch_color(change.kind), true));
    page.push_back(text_item(kind_label(change.kind, labels) + "  " + page_label(labels.page, change.page_a) +
                                 " \u2192 " + page_label(labels.page, change.page_b),
                             52, y, kEntrySize, kGrey));
    std::string detail = detail_text(change);
    if (!detail.empty()) page.push_back(text_item(std::move(detail), 240, y, kEntrySize, kInk));
    y += kEntryStep;
  }
  return pages;
}

std::vector<std::pair<uint32_t, uint32_t>> report_page_pairs(const std::vector<Change>& changes) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const Change& change : changes) {
    // A change naming only one page gets no pair page and appears in the summary alone.
    if (change.page_a && change.page_b) pairs.emplace_back(*change.page_a, *change.page_b);
  }
  std::sort(pairs.begin(), pairs.end());
  // unique removes only neighbouring duplicates, so it relies on the sort before it.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

ReportPage layout_pair_page(std::pair<uint32_t, uint32_t> pair, const ReportImage& image_a,
                            const ReportImage& image_b, uint32_t index_a, uint32_t index_b,
                            const std::vector<Change>& changes, const ReportLabels& labels) {
  ReportPage page;
  page.push_back(text_item(labels.original + "  " + page_label(labels.page, pair.first), kLeftBoxX, 40, 11, kInk));
  page.push_back(text_item(labels.revised + "  " + page_label(labels.page, pair.second), kRightBoxX, 40, 11, kInk));
  struct Side {
    float box_x;
    const ReportImage& image;
    uint32_t index;
    bool left;
  };
  for (const Side& side : {Side{kLeftBoxX, image_a, index_a, true}, Side{kRightBoxX, image_b, index_b, false}}) {
    const float s = fit_scale(side.image);
    ReportItem image;
    image.kind = ReportItem::Kind::image;
    // Only the index is stored. It must be the position of this image in the vector later given to
    // build_report_pdf.
    image.image = side.index;
    image.x = side.box_x;
    image.y = kPairTop;
    image.w = side.image.page_width * s;
    image.h = side.image.page_height * s;
    page.push_back(image);
    page.push_back(rect_item(image.x, image.y, image.w, image.h, kFrame, false));
    for (const Change& change : changes) {
      // An empty optional never equals a page number, so changes with one page are skipped here
      // too.
      if (change.page_a != pair.first || change.page_b != pair.second) continue;
      const ReportColor color = change.kind == "visual" ? kOrange : side.left ? kRed : kGreen;
      for (const Rect& r : side.left ? change.rects_a : change.rects_b) {
        // Page coordinates are scaled and moved into the box, then grown by one point on each side
        // so that the stroke clears the content. At scale 0.6 in the left box, x = 100 and w = 50
        // become 40 + 60 - 1 = 99 and 30 + 2 = 32.
        page.push_back(rect_item(side.box_x + r.x * s - 1, kPairTop + r.y * s - 1, r.w * s + 2, r.h * s + 2, color,
                                 false));
      }
    }
  }
  return page;
}
