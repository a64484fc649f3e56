#pragma once
// The visual step's renders from page helper processes. Started with the
// comparison (when visual differences are wanted), before the pairs are
// known, so that the helpers start while the words are read: one render pool
// per document draws every page in order at the page's own comparison scale
// (visual_render_scale of the page with itself), at most
// kPairHelperBytesAhead of pixels ahead of the pair that takes them. A pair
// takes the renders of its two pages, dropping those of pages no pair holds;
// the images are byte for byte those render_pair draws on the engine. A
// pair whose scale is not its pages' own (a huge page beside a smaller one),
// whose page was passed already (pairs out of page order) or whose page a
// helper could not draw is rendered on the engine, which reports its own
// errors.
//
// Used when both documents have at least kPairHelperMinPages pages (two
// helpers need about a tenth of a second to start, in which the engine
// renders some twenty-five pairs), when the helper executable is there and
// the machine has at least three cores: about one helper per
// kPagesPerRenderHelper pages of the two documents (the shorter one's
// pages counted twice), at least two, up to the helper budget (cores - 1),
// split evenly between the documents.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/compare/page_reads.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/textworker/page_render_pool.h"

inline constexpr uint32_t kPairHelperMinPages = 32;
inline constexpr uint32_t kPagesPerRenderHelper = 100;
// About seven Letter pages at the comparison's scale per document.
inline constexpr size_t kPairHelperBytesAhead = size_t{8} << 20;

class PairRenderHelpers {
 public:
  // The started pools, or null when helpers do not pay or cannot be used
  // (the engine then renders every pair). Errors of the engine's reads
  // leave the renders to the engine, which reports them.
  static std::unique_ptr<PairRenderHelpers> start(JobContext& job, DocumentId a, DocumentId b);

  // The renders of page pa of a and pb of b into images (whose previous
  // buffers go back to the pools), or false when the helpers have not both
  // (the engine then renders the pair). Pairs in page order.
  bool take(uint32_t pa, uint32_t pb, PairImages& images);

  struct Side {
    std::unique_ptr<PageRenderPool> pool;
    std::vector<PageSize> sizes;
    uint32_t next = 0;  // the first page not taken yet
  };
  PairRenderHelpers(Side a, Side b) : a_(std::move(a)), b_(std::move(b)) {}

 private:
  Side a_;
  Side b_;
};
