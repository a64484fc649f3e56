/*
 * Runs one render pool for each document so that page pairs can be drawn outside the engine.
 * start() plans both pools on the engine and returns null when helpers aren't available or
 * worthwhile; take() then fetches both renders of a pair or answers false. Pages are planned
 * before their partners are known, so each is drawn at the scale it would need alone and used only
 * if the pair's scale is the same. Pairs must be asked for in ascending page order on both sides,
 * since passed pages are dropped.
 */
#include "pdf/compare/pair_render_helpers.h"

#include <algorithm>

#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/textworker/document_text_prefetch.h"
#include "pdf/textworker/render_pool_plan.h"

namespace {

struct PoolPlan {
  RenderPoolPlan plan;
  std::vector<PageSize> sizes;
};

Result<PoolPlan> plan_pool(Engine& engine, DocumentId doc) {
  auto document = get_document(engine, doc);
  if (!document) return fail(std::move(document.error()));
  auto plan = render_pool_plan(engine, **document);
  if (!plan) return fail(command_error("UNAVAILABLE"));
  const auto& sizes = (*document)->page_sizes;
  for (uint32_t page = 0; page < sizes.size(); ++page) {
    plan->renders.push_back({page, sizes[page], visual_render_scale(sizes[page], sizes[page]), false});
  }
  // The sizes are copied because take() needs them later, away from the engine's document.
  return PoolPlan{std::move(*plan), sizes};
}

void give_back(PairRenderHelpers::Side& side, Bytes pixels) { side.pool->give_back(std::move(pixels)); }

// A helper's render of the page at scale, or nullopt when it has none (or
// failed: the engine draws the page again and reports its own error). The
// renders of the pages before it are dropped.
std::optional<PageImage> take_page(PairRenderHelpers::Side& side, uint32_t page, float scale) {
  // A page before side.next was already taken or dropped and can't be had again.
  if (page < side.next || page >= side.sizes.size()) return std::nullopt;
  // With next at 3 and page 5 wanted, the renders of 3 and 4 go back to the pool, 5 is returned
  // and next becomes 6.
  for (; side.next <= page; ++side.next) {
    auto drawn = side.pool->take(side.next);
    if (!drawn || !*drawn) continue;
    // Exact comparison of floats works because visual_render_scale computed both. It fails when
    // the partner page forced a lower scale; the render then goes back to the pool.
    if (side.next == page && visual_render_scale(side.sizes[page], side.sizes[page]) == scale) {
      // The return skips the loop's own increment.
      side.next += 1;
      return std::move(**drawn);
    }
    give_back(side, std::move((*drawn)->pixels));
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<PairRenderHelpers> PairRenderHelpers::start(JobContext& job, DocumentId a, DocumentId b) {
  const unsigned budget = text_helper_budget();
  // Each document needs at least one helper; this also keeps the bounds of the clamp below in
  // order.
  if (budget < 2) return nullptr;
  auto plans = run_on_engine(job.queue(), kPriorityBackground, [a, b](Engine& engine) -> Result<std::pair<PoolPlan, PoolPlan>> {
    auto plan_a = plan_pool(engine, a);
    if (!plan_a) return fail(std::move(plan_a.error()));
    auto plan_b = plan_pool(engine, b);
    if (!plan_b) return fail(std::move(plan_b.error()));
    return std::pair{std::move(*plan_a), std::move(*plan_b)};
  });
  if (!plans) return nullptr;
  auto& [plan_a, plan_b] = *plans;
  const uint32_t pages = std::min(plan_a.plan.page_count, plan_b.plan.page_count);
  if (pages < kPairHelperMinPages) return nullptr;
  // Both documents' pages divided by kPagesPerRenderHelper, rounded up. An odd number gives b the
  // extra helper: 5 become 2 and 3.
  const auto helpers = std::clamp<unsigned>((2 * pages + kPagesPerRenderHelper - 1) / kPagesPerRenderHelper, 2, budget);
  plan_a.plan.helpers = helpers / 2;
  plan_b.plan.helpers = helpers - helpers / 2;
  for (PoolPlan* plan : {&plan_a, &plan_b}) {
    plan->plan.max_bytes_ahead = kPairHelperBytesAhead;
    // Both pools get the job's own cancel flag to stop on.
    plan->plan.stop = job.cancel_flag();
  }
  Side side_a{PageRenderPool::start(std::move(plan_a.plan)), std::move(plan_a.sizes)};
  Side side_b{PageRenderPool::start(std::move(plan_b.plan)), std::move(plan_b.sizes)};
  return std::make_unique<PairRenderHelpers>(std::move(side_a), std::move(side_b));
}

bool PairRenderHelpers::take(uint32_t pa, uint32_t pb, PairImages& images) {
  // The previous pair's buffers go back first, so its images are gone even when this call answers
  // false.
  give_back(a_, std::move(images.a.pixels));
  give_back(b_, std::move(images.b.pixels));
  images.a = {};
  images.b = {};
  const float scale = pa < a_.sizes.size() && pb < b_.sizes.size() ? visual_render_scale(a_.sizes[pa], b_.sizes[pb]) : 0;
  // Both sides are asked even if the first has nothing, so that both move past this pair. A page
  // out of range yields nothing on its side, whatever the scale.
  auto image_a = take_page(a_, pa, scale);
  auto image_b = take_page(b_, pb, scale);
  if (image_a && image_b) {
    images.a = std::move(*image_a);
    images.b = std::move(*image_b);
    images.scale = scale;
    return true;
  }
  // One render without the other is of no use, so its buffer returns to its pool.
  if (image_a) give_back(a_, std::move(image_a->pixels));
  if (image_b) give_back(b_, std::move(image_b->pixels));
  return false;
}
