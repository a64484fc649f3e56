/*
 * Recognises the text of a document's selected pages and commits it as a text layer. ocr_document
 * runs on the job's thread: it has the engine draw one page at a time, hands each image to a
 * thread of its own and gathers the results through PageCollector in selection order. Nothing is
 * committed until the last page has settled without error, so a failure or cancellation before
 * that leaves the document untouched by this job. Document access goes through run_on_engine;
 * recognition works on pixels alone.
 */
#include "pdf/ocr/ocr_job.h"

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

#include "lib/guarded.h"
#include "lib/unicode_text.h"
#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/ocr/ocr_probe.h"
#include "pdf/ocr/system_recognizer.h"
#include "pdf/ocr/tesseract/tesseract_runner.h"
#include "pdf/ocr/text_layer.h"
#include "pdf/ocr/upright_reading.h"
#include "pdf/ocr/word_layout.h"
#include "pdf/render/page_drawing.h"
#include "pdf/render/page_selection.h"
#include "pdf/render/worker_render.h"
#include "pdf/text/page_text.h"

namespace {

constexpr float kOcrDpi = 300.0f;

// What became of one selected page.
struct PageOutcome {
  bool skipped = false;
  // Its words looked misread and its orientation could not be told.
  bool unoriented = false;
  OcrPage page;
};

using PendingPage = std::future<Result<PageOutcome>>;

// Wraps a known outcome as a finished future, so that a skipped page takes its turn in the queue
// like a recognised one.
std::future<Result<PageOutcome>> ready(Result<PageOutcome> outcome) {
  std::promise<Result<PageOutcome>> promise;
  promise.set_value(std::move(outcome));
  return promise.get_future();
}

size_t non_white_characters(const PageText& text) {
  return static_cast<size_t>(std::count_if(text.chars.begin(), text.chars.end(),
                                           [](char32_t c) { return !is_white_space(c); }));
}

// The probed recogniser of the language and, for tesseract, how a page's
// orientation is told (the system recogniser reads each page as it is).
struct PageReaders {
  PageRecognizer recognize;
  // Left empty for the system recogniser.
  OrientationReader orientation;
  bool vertical_script = false;
};

Result<PageReaders> probed_readers(const std::string& language) {
  const OcrInfo info = probe_ocr();
  if (info.engine == OcrEngine::none) return fail(command_error("OCR_UNAVAILABLE"));
  // The tag must match a probed one exactly, so an unknown language fails here before any page is
  // drawn.
  const bool listed = std::any_of(info.languages.begin(), info.languages.end(),
                                  [&](const OcrLanguage& probed) { return probed.tag == language; });
  if (!listed) return fail(command_error("OCR_LANGUAGE_UNAVAILABLE"));
  if (info.engine == OcrEngine::system) {
    // The language is copied into the closure, which is called later from the recognition threads.
    return PageReaders{[language](const OcrPageImage& image) {
                         return system_recognizer().recognize(image.pixels, image.width, image.height, language);
                       },
                       {},
                       false};
  }
  return PageReaders{[language](const OcrPageImage& image) {
                       return recognize_tesseract(image.pixels, image.width, image.height, language);
                     },
                     [](const OcrPageImage& image) {
                       return read_tesseract_orientation(image.pixels, image.width, image.height);
                     },
                     is_vertical_tesseract_language(language)};
}

// Recognition and layout of one page, off every shared thread.
PendingPage recognize_async(const PageReaders& readers, uint32_t page, OcrPageImage image) {
  // readers is captured by reference and must outlive the future; the image is moved in, so the
  // thread owns its pixels. std::launch::async makes the work start on its own thread and not
  // lazily at get().
  return std::async(std::launch::async, [&readers, page, image = std::move(image)]() {
    // Turns what is thrown on this thread into an error result, so that get() hands back a Result
    // like any other failure.
    return guarded([&]() -> Result<PageOutcome> {
      auto reading = read_upright(image, readers.recognize, readers.orientation, readers.vertical_script);
      if (!reading) return fail(std::move(reading.error()));
      PageOutcome outcome;
      outcome.unoriented = reading->orientation_unknown;
      outcome.page = {page, layout_runs(reading->lines, reading->view, image.scale)};
      return outcome;
    });
  });
}

// Takes the pages' results in selection order and reports each as done.
class PageCollector {
 public:
  PageCollector(JobContext& job, uint32_t total) : job_(job), total_(total) {}

  void add(PendingPage page) { pending_.push_back(std::move(page)); }
  size_t in_flight() const { return pending_.size(); }
  // A wait of zero seconds only polls. A later page that finishes first still waits behind the
  // front one.
  bool front_ready() const {
    return !pending_.empty() && pending_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // Blocks until the oldest page is finished; the queue must not be empty. A skipped page, an
  // unoriented page and a page without runs add no text but still count as done, while a failed
  // page does not move the progress.
  Status settle_front() {
    Result<PageOutcome> outcome = pending_.front().get();
    pending_.pop_front();
    if (!outcome) return fail(std::move(outcome.error()));
    if (outcome->skipped) ++skipped_;
    else if (outcome->unoriented) ++unoriented_;
    else if (!outcome->page.runs.empty()) pages_.push_back(std::move(outcome->page));
    job_.progress(++done_, total_);
    return {};
  }

  // Every page still in flight, in order; the first error ends the wait.
  Status settle_all() {
    // With pages 3, 4 and 5 in flight and 4 failing, 3 is reported, the error of 4 is returned and
    // 5 stays queued.
    while (!pending_.empty()) {
      if (auto settled = settle_front(); !settled) return settled;
    }
    return {};
  }

  // Empties the collector's list, so call it once, after settle_all.
  std::vector<OcrPage> take_pages() { return std::move(pages_); }
  uint32_t skipped() const { return skipped_; }
  uint32_t unoriented() const { return unoriented_; }

 private:
  JobContext& job_;
  uint32_t total_;
  uint32_t done_ = 0;
  uint32_t skipped_ = 0;
  uint32_t unoriented_ = 0;
  std::deque<PendingPage> pending_;
  std::vector<OcrPage> pages_;
};

// The error a page-at-a-time run would have ended with: the first failure
// among the pages before this point, else this one.
CommandError after_pending(PageCollector& collector, CommandError error) {
  // If page 5 cannot be drawn while page 3 is still being read and then fails, the error of page 3
  // is the one returned.
  if (auto settled = collector.settle_all(); !settled) return std::move(settled.error());
  return error;
}

// hardware_concurrency may return 0 when the count is unknown; a limit of 0 would make the
// caller's loop settle pages from an empty queue.
size_t parallel_recognitions() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

float ocr_render_scale(float width, float height) {
  const float longest = std::max(width, height);
  // PDF units are 1/72 inch, so 300 dpi is a scale of about 4.17 and a 612 by 792 page becomes
  // 2550 by 3300 pixels. The first term takes over when the longer side would exceed
  // kOcrMaxImageSide; the 1.0 keeps an empty page from dividing by zero.
  return std::min(kOcrMaxImageSide / std::max(longest, 1.0f), kOcrDpi / 72.0f);
}

Result<OcrDocumentInfo> ocr_document_info(Engine& engine, DocumentId doc) {
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  return OcrDocumentInfo{document.revision, document.page_count(), document.password.has_value()};
}

// Three results are possible: an error, an empty optional for a page that already has enough text,
// or the image. The text is checked first, so a skipped page costs no rendering.
Result<std::optional<OcrPageImage>> ocr_render_page(Engine& engine, DocumentId doc, uint32_t page,
                                                    bool skip_text) {
  if (skip_text) {
    auto text = page_text(engine, doc, page);
    if (!text) return fail(std::move(text.error()));
    // A page with exactly the threshold's number of characters is already skipped; white space
    // does not count.
    if (non_white_characters(**text) >= kOcrTextCharacterThreshold) return std::optional<OcrPageImage>();
  }
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  if (page >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  const PageSize size = document.page_sizes[page];

  OcrPageImage image;
  {
    auto loaded = load_page(document.pdf, page);
    if (!loaded) return fail(std::move(loaded.error()));
    image.view = page_view_matrix(document.pdf.api(), loaded->get());
  }
  // Kept with the image because the layout step needs the same scale that the pixels were drawn
  // with.
  image.scale = ocr_render_scale(size.width, size.height);
  auto rendered = render_page_bgra(engine, doc, page, image.scale);
  if (!rendered) return fail(std::move(rendered.error()));
  image.width = rendered->width;
  image.height = rendered->height;
  image.pixels = std::move(rendered->pixels);
  return std::optional<OcrPageImage>(std::move(image));
}

Result<Json> ocr_document(JobContext& job, DocumentId doc, const OcrOptions& options,
                          const PageRecognizer& recognizer, const OrientationReader& orientation) {
  // A recogniser passed in replaces the probe altogether: the language is then not checked, and
  // the orientation reader is used as given, even when empty.
  PageReaders readers{recognizer, orientation, false};
  if (!readers.recognize) {
    auto probed = probed_readers(options.language);
    if (!probed) return fail(std::move(probed.error()));
    readers = std::move(*probed);
  }

  auto info = run_on_engine(job.queue(), kPriorityBackground, [doc](Engine& engine) {
    return guarded([&] { return ocr_document_info(engine, doc); });
  });
  if (!info) return fail(std::move(info.error()));
  if (info->has_open_password) return fail(command_error("OCR_ENCRYPTED"));
  auto selection = select_pages(options.pages, info->page_count);
  if (!selection) return fail(std::move(selection.error()));

  const uint32_t total = static_cast<uint32_t>(selection->size());
  job.progress(0, total);
  // Declared after readers on purpose: on an early return it is destroyed first, and the futures
  // of std::async wait for their threads when destroyed, so no thread is left using readers.
  PageCollector collector(job, total);
  const size_t limit = parallel_recognitions();
  for (uint32_t page : *selection) {
    if (job.cancel_requested()) return fail(after_pending(collector, command_error("CANCELLED")));
    // One engine call per page, so other queued work can run between pages.
    auto image = run_on_engine(job.queue(), kPriorityBackground, [doc, page, skip = options.skip_text](Engine& engine) {
      return guarded([&] { return ocr_render_page(engine, doc, page, skip); });
    });
    if (!image) return fail(after_pending(collector, std::move(image.error())));
    if (*image) collector.add(recognize_async(readers, page, std::move(**image)));
    else collector.add(ready(PageOutcome{true, false, {page, {}}}));
    // With a limit of 4, the fourth page starts and the loop then waits for the oldest, leaving at
    // most three. This also bounds the page images held in memory. Pages already finished at the
    // front are settled without waiting.
    while (collector.in_flight() >= limit || collector.front_ready()) {
      if (auto settled = collector.settle_front(); !settled) return fail(std::move(settled.error()));
    }
  }
  if (auto settled = collector.settle_all(); !settled) return fail(std::move(settled.error()));
  // The last look at cancellation; from here the commit goes ahead.
  if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));

  // The revision is the one read before the first page was drawn, not the one current at this
  // moment.
  OcrCommitRequest request{collector.take_pages(), info->revision, doc, collector.skipped()};
  auto outcome = run_on_engine(job.queue(), kPriorityCommand, [request = std::move(request)](Engine& engine) {
    return guarded([&] { return commit_ocr_text_layer(engine, request); });
  });
  if (!outcome) return fail(std::move(outcome.error()));
  Json done = file_outcome_json(FileOutcome{{}, std::move(outcome->state), outcome->skipped});
  // Unoriented pages are not part of the commit request, so their count is added to the reply
  // here.
  done["unoriented"] = collector.unoriented();
  return done;
}
