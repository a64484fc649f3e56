#pragma once
// Whole pages drawn by helper processes (quorvane-text-worker) for jobs that
// render page after page (export, comparison). The engine thread stays the
// owner of the open document: it hands over the document's current bytes and
// the renders wanted (render_pool_plan); the helpers open their own copy and
// draw with the engine's own draw_whole_page, so each image is byte for byte
// the one the engine would draw. The consumer takes the images by their
// place in the plan (in order or as they come) and hands the pixel buffers
// back for the next renders.
//
// Each helper has a thread of the pool that keeps two renders in flight on
// it. A render starts only while the pixels of the renders started and not
// yet taken stay within max_bytes_ahead (one is always admitted), so a slow
// consumer holds the helpers back instead of filling memory.
//
// A helper that dies, hangs for 30 s or answers garbage costs only its
// renders: each is tried once more on a replacement helper (at most as many
// replacements as helpers), and a render lost twice, or lost when no
// replacement is left, settles as "PDFIUM_ERROR". When no helper can open the
// document (or one counts its pages otherwise) the renders settle as not
// rendered and the consumer draws them on the engine. Every helper is killed
// and reaped when the work is done, when the stop flag is set and when the
// pool is destroyed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/document/open_document.h"
#include "pdf/render/worker_render.h"

// One whole page as draw_whole_page draws it.
struct WantedRender {
  uint32_t page = 0;
  // The page's size as the engine read it (OpenDocument::page_sizes).
  PageSize size;
  float scale = 1;
  // R, G, B, A instead of B, G, R, A.
  bool rgba = false;
};

struct RenderPoolPlan {
  SharedBytes bytes;
  std::optional<std::string> password;
  // The open document's page count; a helper that counts otherwise is not used.
  uint32_t page_count = 0;
  // The renders wanted, in the order they will be needed.
  std::vector<WantedRender> renders;
  std::filesystem::path program;
  std::filesystem::path pdfium_library;
  unsigned helpers = 1;
  // Pixel bytes of renders started and not yet taken.
  size_t max_bytes_ahead = size_t{256} << 20;
  // Set by someone else (a cancelled job): the pool stops soon after.
  std::shared_ptr<std::atomic<bool>> stop;
};

class PageRenderPool {
 public:
  struct State;

  // Starts one thread per helper; the helpers start on them.
  static std::unique_ptr<PageRenderPool> start(RenderPoolPlan plan);
  explicit PageRenderPool(std::shared_ptr<State> state);
  PageRenderPool(const PageRenderPool&) = delete;
  PageRenderPool& operator=(const PageRenderPool&) = delete;
  // Stops the helpers, reaps them and waits for the threads.
  ~PageRenderPool();

  // The outcome of renders[index], waiting until it is settled: the image,
  // or the error of its drawing; nullopt when no helper drew it (draw it on
  // the engine), when the pool was stopped before it, or for an index out
  // of range or taken before. Each outcome is handed out once.
  std::optional<Result<PageImage>> take(size_t index);

  // Claims renders[index] for the consumer when no helper has started it
  // (while the helpers start, or when they fall behind): the helpers skip
  // it and the consumer draws it itself. False when a helper has it, or it
  // was lost with a helper once, is settled or was taken.
  bool claim(size_t index);

  // A pixel buffer the consumer is done with, for the next renders.
  void give_back(Bytes buffer);

  // How the work went, for tests and benchmarks.
  struct Counts {
    uint32_t started = 0;   // helpers started, replacements included
    uint32_t failed = 0;    // helpers that died, hung or answered garbage
    uint32_t rendered = 0;  // renders settled by a helper's answer
  };
  Counts counts() const;

 private:
  std::shared_ptr<State> state_;
};

// The pixel bytes of a render: width x height x 4.
size_t render_bytes(const WantedRender& wanted);
