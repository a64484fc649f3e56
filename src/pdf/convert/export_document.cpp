#include "pdf/convert/export_document.h"

#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/convert/export_helpers.h"
#include "pdf/convert/export_paths.h"
#include "pdf/convert/layout_export.h"
#include "pdf/engine/engine_call.h"
#include "pdf/document/documents.h"
#include "pdf/render/page_selection.h"
#include "pdf/textworker/page_render_pool.h"
#include "pdf/textworker/page_text_reads.h"
#include "pdf/textworker/render_pool_plan.h"
#include "pdf/textworker/worker_process.h"

namespace {

using Outputs = std::vector<std::filesystem::path>;

// Pages encoded and written at the same time, besides the one the engine
// draws, and the pixel bytes they may hold together (the first page in
// flight is always admitted, however large).
constexpr size_t kMaxPagesInFlight = 4;
constexpr size_t kMaxBytesInFlight = 256u << 20;
// Pages the engine is asked to draw before the worker needs them; only
// one only for pages larger than kLargePageBytes.
constexpr uint32_t kRendersAhead = 2;
constexpr size_t kLargePageBytes = 64u << 20;
// Pixels the helpers may hold ahead of the pages being encoded, at most.
constexpr size_t kMaxHelperBytesAhead = 256u << 20;

// Pixel buffers of encoded pages, handed back for the next renders.
class BufferPool {
 public:
  Bytes take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return {};
    Bytes buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  void give(Bytes buffer) {
    std::lock_guard lock(mutex_);
    if (free_.size() < kMaxPagesInFlight + kRendersAhead + 1) free_.push_back(std::move(buffer));
  }

 private:
  std::mutex mutex_;
  std::vector<Bytes> free_;
};

// Queues the render of one page and returns at once; the answer arrives on
// the future ("CANCELLED" when the engine drops the job unrun).
std::future<Result<PageImage>> queue_render(EngineQueue& queue, DocumentId doc, uint32_t page, float scale,
                                            Bytes buffer) {
  std::promise<Result<PageImage>> promise;
  auto answer = promise.get_future();
  submit_engine_task<PageImage>(
      queue, kPriorityBackground, std::nullopt,
      [doc, page, scale, buffer = std::move(buffer)](Engine& engine) mutable {
        return render_page_rgba(engine, doc, page, scale, std::move(buffer));
      },
      [promise = std::move(promise)](Result<PageImage> image) mutable { promise.set_value(std::move(image)); });
  return answer;
}

// Helper processes drawing the pages, each exactly as render_page_rgba
// would, from the document's bytes of one revision.
struct ExportHelpers {
  std::unique_ptr<PageRenderPool> pool;
  uint64_t revision = 0;
  // The place in the selection of the pool's first render.
  uint32_t first = 0;
};

// The document's revision, or its error ("DOCUMENT_NOT_FOUND" once closed).
Result<uint64_t> document_revision(EngineQueue& queue, DocumentId doc) {
  return run_on_engine(queue, kPriorityBackground, [doc](Engine& engine) -> Result<uint64_t> {
    auto found = get_document(engine, doc);
    if (!found) return fail(std::move(found.error()));
    return (*found)->revision;
  });
}

// count helpers for the pages from pages[first] on, or none when they cannot
// be used.
ExportHelpers start_helpers(JobContext& job, DocumentId doc, const std::vector<uint32_t>& pages, uint32_t first,
                            float scale, unsigned count) {
  if (count == 0 || first >= pages.size()) return {};
  uint64_t revision = 0;
  auto plan = run_on_engine(job.queue(), kPriorityBackground,
                            [doc, &pages, first, scale, &revision](Engine& engine) -> Result<RenderPoolPlan> {
                              auto found = get_document(engine, doc);
                              if (!found) return fail(std::move(found.error()));
                              OpenDocument& document = **found;
                              auto plan = render_pool_plan(engine, document);
                              if (!plan) return fail(command_error("UNAVAILABLE"));
                              for (size_t k = first; k < pages.size(); ++k) {
                                const uint32_t page = pages[k];
                                if (page >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
                                const PageSize& size = document.page_sizes[page];
                                plan->renders.push_back({page, size, bounded_export_scale(size, scale), true});
                              }
                              revision = document.revision;
                              return std::move(*plan);
                            });
  // Any failure here leaves the export to the engine, which reports it.
  if (!plan) return {};
  plan->helpers = count;
  plan->stop = job.cancel_flag();
  // Two pages in flight on each helper and two more ready: the pixel buffers
  // of encoded pages then go round instead of fresh memory for every page.
  size_t largest = 0;
  for (const WantedRender& wanted : plan->renders) largest = std::max(largest, render_bytes(wanted));
  plan->max_bytes_ahead = std::min(kMaxHelperBytesAhead, (size_t{count} * 2 + 2) * largest);
  return {PageRenderPool::start(std::move(*plan)), revision, first};
}

// Page k's image from the helpers or the engine. Null (and the helpers
// ended) once the document has changed since they started: the engine draws
// the rest. A closed document ends the export as it does on the engine.
std::optional<Result<PageImage>> take_from_helpers(JobContext& job, ExportHelpers& helpers, BufferPool& buffers,
                                                   DocumentId doc, uint32_t k, uint32_t page, float scale) {
  auto revision = document_revision(job.queue(), doc);
  if (!revision) return fail(std::move(revision.error()));
  if (*revision != helpers.revision) {
    helpers.pool.reset();
    return std::nullopt;
  }
  for (Bytes buffer = buffers.take(); buffer.capacity() > 0; buffer = buffers.take()) {
    helpers.pool->give_back(std::move(buffer));
  }
  // The engine draws the pages no helper has started (while they start, or
  // when they fall behind) and those no helper drew.
  if (!helpers.pool->claim(k - helpers.first)) {
    if (auto drawn = helpers.pool->take(k - helpers.first)) return std::move(*drawn);
  }
  return queue_render(job.queue(), doc, page, scale, buffers.take()).get();
}

// The pages after the drawn ones: each is encoded and written on a thread of
// its own, and they are settled (outputs and progress) in selection order, so
// the events and the files are those of a page-by-page export.
class PageWriters {
 public:
  PageWriters(JobContext& job, uint32_t total) : job_(job), total_(total) {}
  PageWriters(const PageWriters&) = delete;
  PageWriters& operator=(const PageWriters&) = delete;
  // Waits for every page still in flight; their files stay.
  ~PageWriters() { settle_all(); }

  bool has_room(size_t bytes) const {
    return in_flight_.empty() || (in_flight_.size() < kMaxPagesInFlight && bytes_ + bytes <= kMaxBytesInFlight);
  }

  void start(std::function<Result<std::filesystem::path>()> write, size_t bytes) {
    in_flight_.push_back({std::async(std::launch::async, std::move(write)), bytes});
    bytes_ += bytes;
  }

  // Settles the oldest page: its output and progress event, or its error.
  Status settle_front() {
    Flight flight = std::move(in_flight_.front());
    in_flight_.pop_front();
    bytes_ -= flight.bytes;
    auto written = flight.result.get();
    if (!written) return fail(std::move(written.error()));
    outputs_.push_back(std::move(*written));
    job_.progress(static_cast<uint32_t>(outputs_.size()), total_);
    return {};
  }

  // Settles every page in flight in order; the first error among them, the
  // files of the pages after it deleted.
  Status settle_all() {
    Status first;
    while (!in_flight_.empty()) {
      Flight flight = std::move(in_flight_.front());
      in_flight_.pop_front();
      bytes_ -= flight.bytes;
      auto written = flight.result.get();
      if (!first) {
        if (written) remove_outputs({*written});
        continue;
      }
      if (!written) {
        first = fail(std::move(written.error()));
        continue;
      }
      outputs_.push_back(std::move(*written));
      job_.progress(static_cast<uint32_t>(outputs_.size()), total_);
    }
    return first;
  }

  // After an error: waits for the pages in flight and deletes their files,
  // which belong to pages after the failed one.
  void abandon() {
    while (!in_flight_.empty()) {
      auto written = in_flight_.front().result.get();
      in_flight_.pop_front();
      if (written) remove_outputs({*written});
    }
    bytes_ = 0;
  }

  Outputs& outputs() { return outputs_; }

 private:
  struct Flight {
    std::future<Result<std::filesystem::path>> result;
    size_t bytes = 0;
  };
  JobContext& job_;
  uint32_t total_;
  std::deque<Flight> in_flight_;
  size_t bytes_ = 0;
  Outputs outputs_;
};

// A write that failed deletes every file of the export; an encoding that
// failed keeps the pages before it.
Result<Outputs> end_with(PageWriters& writers, CommandError error) {
  writers.abandon();
  if (error.code == "WRITE_FAILED") remove_outputs(writers.outputs());
  return fail(std::move(error));
}

Result<Outputs> export_images(JobContext& job, const ExportRequest& request, const std::vector<uint32_t>& pages,
                              uint32_t page_count, const std::filesystem::path& export_path) {
  const ImageSettings settings = resolve_image_settings(request.dpi, request.quality);
  const float scale = static_cast<float>(settings.dpi) / 72.0f;
  const int width = page_number_width(page_count);
  const auto total = static_cast<uint32_t>(pages.size());
  const ExportKind kind = request.kind;
  const std::string_view extension = export_extension(kind);

  auto buffers = std::make_shared<BufferPool>();
  // Reaped when the export ends, however it ends.
  ExportHelpers helpers;
  // The helpers to start: a number the request sets, or the rule's count
  // from the cores idle while the engine draws the first pages.
  const unsigned cores = std::thread::hardware_concurrency();
  std::optional<CpuTimes> sampled;
  if (request.helpers) {
    helpers = start_helpers(job, request.doc, pages, 0, scale, *request.helpers);
  } else if (total >= kMinHelperPages + kHelperSamplePages && find_text_worker()) {
    sampled = read_cpu_times();
  }
  PageWriters writers(job, total);
  // Renders queued ahead, in selection order, so that the engine always has
  // the next page to draw while the pages before it are encoded (never those
  // the helpers draw).
  std::deque<std::future<Result<PageImage>>> renders;
  uint32_t queued = 0;
  auto queue_ahead = [&](uint32_t until) {
    const uint32_t end = helpers.pool ? helpers.first : total;
    for (; queued < end && queued <= until; ++queued) {
      renders.push_back(queue_render(job.queue(), request.doc, pages[queued], scale, buffers->take()));
    }
  };
  for (uint32_t k = 0; k < total; ++k) {
    if (job.cancel_requested()) {
      writers.settle_all();
      remove_outputs(writers.outputs());
      return fail(command_error("CANCELLED"));
    }
    if (sampled && k == kHelperSamplePages) {
      // The helpers take the pages after those queued on the engine.
      if (auto now = read_cpu_times()) {
        const unsigned count = export_helper_count(total - queued, idle_cores(*sampled, *now, cores), cores);
        helpers = start_helpers(job, request.doc, pages, queued, scale, count);
      }
      sampled.reset();
    }
    std::optional<Result<PageImage>> helped;
    if (helpers.pool && k >= helpers.first) {
      helped = take_from_helpers(job, helpers, *buffers, request.doc, k, pages[k], scale);
      if (!helpers.pool) queued = k;
    }
    if (!helped) {
      queue_ahead(k);
      helped = renders.front().get();
      renders.pop_front();
    }
    Result<PageImage> image = std::move(*helped);
    if (!image) {
      // The pages before this one finish as they would have one by one.
      if (auto earlier = writers.settle_all(); !earlier) return end_with(writers, std::move(earlier.error()));
      return fail(std::move(image.error()));
    }
    const size_t bytes = image->pixels.size();
    if (!job.cancel_requested()) queue_ahead(k + (bytes > kLargePageBytes ? 1 : kRendersAhead));
    while (!writers.has_room(bytes)) {
      if (auto settled = writers.settle_front(); !settled) return end_with(writers, std::move(settled.error()));
    }
    auto path = page_image_path(export_path, pages.size(), pages[k], width, extension);
    writers.start(
        [kind, settings, path = std::move(path), buffers,
         image = std::make_shared<PageImage>(std::move(*image))]() mutable -> Result<std::filesystem::path> {
          auto file = encode_page_image(kind, *image, settings);
          buffers->give(std::move(image->pixels));
          image.reset();
          if (!file) return fail(std::move(file.error()));
          if (auto written = write_error(write_file_atomic(path, (*file)->span())); !written) {
            return fail(std::move(written.error()));
          }
          return path;
        },
        bytes);
  }
  if (auto settled = writers.settle_all(); !settled) return end_with(writers, std::move(settled.error()));
  return std::move(writers.outputs());
}

// The page texts come from text helper processes as well as the engine when
// the selection is long enough (page_text_reads.h): the same texts, so the
// same file.
Result<Outputs> export_text(JobContext& job, const ExportRequest& request, const std::vector<uint32_t>& pages,
                            const std::filesystem::path& export_path) {
  const auto total = static_cast<uint32_t>(pages.size());
  std::string text;
  {
    PageTextReads reads(job, kPriorityBackground, {helped_page_text_source(job, request.doc, pages)});
    for (uint32_t k = 0; k < total; ++k) {
      auto page_text = reads.next();
      if (!page_text) return fail(std::move(page_text.error()));
      append_page_text(text, **page_text, k == 0);
      job.progress(k + 1, total);
    }
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (auto written = write_error(write_file_atomic(export_path, {bytes, text.size()})); !written) {
    return fail(std::move(written.error()));
  }
  return Outputs{export_path};
}

}  // namespace

void remove_outputs(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

Result<std::vector<std::filesystem::path>> export_document(JobContext& job, const ExportRequest& request) {
  auto page_count = worker_page_count(job.queue(), request.doc);
  if (!page_count) return fail(std::move(page_count.error()));
  auto pages = select_pages(request.pages, *page_count);
  if (!pages) return fail(std::move(pages.error()));
  const auto export_path = ensure_extension(request.path, export_extension(request.kind));
  job.progress(0, static_cast<uint32_t>(pages->size()));

  if (is_image_kind(request.kind)) return export_images(job, request, *pages, *page_count, export_path);
  if (request.kind == ExportKind::txt) return export_text(job, request, *pages, export_path);
  return export_layout(job, request, *pages, export_path);
}

Result<Json> export_job(JobContext& job, const ExportRequest& request) {
  auto outputs = export_document(job, request);
  if (!outputs) return fail(std::move(outputs.error()));
  FileOutcome outcome;
  for (const auto& path : *outputs) outcome.outputs.push_back(path_text(path));
  return file_outcome_json(outcome);
}
