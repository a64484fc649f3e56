#pragma once
// One page of an open test document as it looks and reads (a render, the
// content object list, the document's bytes), and the comparison of two
// such looks outside the areas an edit was allowed to change. Runs on the
// test engine.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/engine/engine.h"
#include "pdf/render/worker_render.h"

struct PageSnapshot {
  PageImage image;  // at scale 1: one pixel per point
  Json objects;     // "pdf_content_objects"
  std::string bytes;
};

// Nothing when the page cannot be rendered or listed.
std::optional<PageSnapshot> snapshot_page(DocumentId doc, uint32_t page);

// The same page of bytes opened as a document of its own (then closed):
// what a saved file shows.
std::optional<PageSnapshot> snapshot_saved_page(const std::string& bytes, uint32_t page);

// Pixels whose colour differs by more than tolerance in any channel, outside
// the view rectangles (each widened by margin points); images of different
// sizes differ everywhere.
size_t pixels_changed_outside(const PageImage& before, const PageImage& after, const std::vector<Rect>& excluded,
                              float margin = 2, int tolerance = 24);

// The texts of the listed text objects other than those with these indices,
// each with its index shifted as the edit shifted it (-1 after a delete).
std::vector<std::string> listed_texts(const Json& objects, const std::vector<uint32_t>& left_out = {},
                                      int64_t shift_after = 0, uint32_t shift_from = UINT32_MAX);

// The rectangle of a listed object.
Rect listed_rect(const Json& entry);
