/*
 * Captures a page's render, object list and document bytes together, then helps tests compare two
 * captures. Both snapshot functions run the same helper on the test engine; one uses a document
 * that is already open, the other opens and closes its own. The comparison functions work on the
 * captured data alone, so they need no engine and no open document.
 */
#include "support/page_snapshot.h"

#include <algorithm>
#include <cstdlib>

#include "pdf/content/object_list.h"
#include "pdf/document/documents.h"
#include "support/test_engine.h"

namespace {

Result<PageSnapshot> snapshot_on_engine(Engine& engine, DocumentId doc, uint32_t page) {
  auto image = render_page_bgra(engine, doc, page, 1.0f);
  auto objects = list_content_objects(engine, doc, page);
  auto document = get_document(engine, doc);
  // A failure of any of the three calls gives this one error, while a failure to get the bytes
  // passes on its own error.
  if (!image || !objects || !document) return fail(command_error("SNAPSHOT_FAILED"));
  auto bytes = document_bytes((*document)->pdf);
  if (!bytes) return fail(std::move(bytes.error()));
  return PageSnapshot{std::move(*image), std::move(*objects),
                      std::string(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size())};
}

bool inside(const std::vector<Rect>& rects, float margin, float x, float y) {
  for (const Rect& r : rects) {
    // The edges count as inside: a rectangle with x 10 and w 20 and a margin of 2 covers x from 8
    // to 32.
    if (x >= r.x - margin && x <= r.x + r.w + margin && y >= r.y - margin && y <= r.y + r.h + margin) return true;
  }
  return false;
}

}  // namespace

std::optional<PageSnapshot> snapshot_page(DocumentId doc, uint32_t page) {
  auto snapshot = on_test_engine([doc, page](Engine& engine) { return snapshot_on_engine(engine, doc, page); });
  if (!snapshot) return std::nullopt;
  return std::move(*snapshot);
}

std::optional<PageSnapshot> snapshot_saved_page(const std::string& bytes, uint32_t page) {
  auto doc = try_open_test_document(bytes, "saved.pdf");
  if (!doc) return std::nullopt;
  auto snapshot = on_test_engine([doc = *doc, page](Engine& engine) {
    // The result is held while the document is closed, so a failed snapshot closes it as well.
    auto taken = snapshot_on_engine(engine, doc, page);
    close_document(engine, doc);
    return taken;
  });
  if (!snapshot) return std::nullopt;
  return std::move(*snapshot);
}

size_t pixels_changed_outside(const PageImage& before, const PageImage& after, const std::vector<Rect>& excluded,
                              float margin, int tolerance) {
  if (before.width != after.width || before.height != after.height) {
    // At least 1, so that an empty image compared with one of another size does not pass as
    // unchanged.
    return std::max<size_t>(1, size_t{before.width} * before.height);
  }
  size_t changed = 0;
  for (uint32_t y = 0; y < before.height; ++y) {
    for (uint32_t x = 0; x < before.width; ++x) {
      const size_t at = (size_t{y} * before.width + x) * 4;
      bool differs = false;
      // Compares the three colour bytes of each four-byte pixel; the fourth byte is ignored.
      for (size_t c = 0; c < 3; ++c) {
        differs = differs || std::abs(int{before.pixels[at + c]} - int{after.pixels[at + c]}) > tolerance;
      }
      // Tests the pixel's centre: at one pixel per point, pixel 7 is looked up at 7.5.
      if (differs && !inside(excluded, margin, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) ++changed;
    }
  }
  return changed;
}

std::vector<std::string> listed_texts(const Json& objects, const std::vector<uint32_t>& left_out, int64_t shift_after,
                                      uint32_t shift_from) {
  std::vector<std::pair<int64_t, std::string>> texts;
  for (const Json& entry : objects) {
    if (entry["kind"] != "text") continue;
    const uint32_t index = entry["index"].get<uint32_t>();
    if (std::find(left_out.begin(), left_out.end(), index) != left_out.end()) continue;
    // Lets a listing from before an edit be compared with one from after it. For a deleted object
    // 3, left_out {3}, shift_after -1 and shift_from 4 turn index 5 into "4:..." and leave index 2
    // alone.
    const int64_t shifted = index >= shift_from ? index + shift_after : index;
    texts.emplace_back(shifted, std::to_string(shifted) + ":" + entry["text"].get<std::string>());
  }
  std::vector<std::string> out;
  for (auto& [index, text] : texts) out.push_back(std::move(text));
  return out;
}

Rect listed_rect(const Json& entry) {
  const Json& r = entry["rect"];
  return Rect{r["x"].get<float>(), r["y"].get<float>(), r["w"].get<float>(), r["h"].get<float>()};
}
