/*
 * Reads page texts ahead of the engine with helper processes, all served by one coordinator
 * thread. start marks the wanted pages, and the Coordinator polls the helpers, sends them chunks
 * of pages and settles a slot for each answer. The consumer works on the same slots: claim tells
 * whether to read a page itself, wait or take, when_ready registers a callback for pages in
 * flight, and take hands a text out once. Slots change under the mutex in State, which the thread
 * keeps alive by itself. Whatever the helpers leave settles as an error or goes back to the
 * engine.
 */
#include "pdf/textworker/page_text_prefetch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>

#include "pdf/textworker/text_frames.h"
#include "pdf/textworker/worker_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a helper may work on its requests without answering one page.
constexpr auto kPageTimeout = std::chrono::seconds(30);
// How often the stop flag is looked at while waiting.
constexpr int kPollMilliseconds = 50;
// The second request lets a helper go on while the answer to the first is still being read.
constexpr size_t kRequestsInFlight = 2;

// pending: wanted, not handed out yet; assigned: sent to a helper; claimed:
// the engine extracts it itself.
enum class SlotState : uint8_t { unwanted, pending, assigned, claimed, settled, unavailable };

// outcome holds a value only while the state is settled; unavailable means the engine has to read
// the page.
struct Slot {
  SlotState state = SlotState::unwanted;
  std::optional<Result<SharedPageText>> outcome;
};

CommandError helper_failed_error(uint32_t page) {
  return error_with_message("PDFIUM_ERROR",
                            "The text helper ended without the text of page " + std::to_string(page));
}

}  // namespace

struct PageTextPrefetch::State {
  PrefetchPlan plan;
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<uint32_t> waiting_pages;
  std::function<void()> waiter;
  Counts counts;
  // Set by the destructor only; a cancelled job sets plan.stop instead, and stop_requested looks
  // at both.
  std::atomic<bool> stopping{false};
  std::atomic<bool> finished{false};
  OwnedFd wake;

  bool stop_requested() const { return stopping.load() || (plan.stop && plan.stop->load()); }

  // With the mutex held: the waiter, taken out, when its pages are settled.
  std::function<void()> ready_waiter_locked() {
    // Only assigned pages hold the waiter back. Pending ones do not, since the caller can still
    // claim them. The exchange empties waiter, so it is called at most once.
    if (!waiter) return {};
    for (uint32_t page : waiting_pages) {
      if (page < slots.size() && slots[page].state == SlotState::assigned) return {};
    }
    return std::exchange(waiter, {});
  }

  void settle(uint32_t page, std::optional<Result<SharedPageText>> outcome, bool from_helper) {
    std::function<void()> ready;
    {
      std::lock_guard lock(mutex);
      Slot& slot = slots[page];
      // Pages claimed, settled or already given up are left alone, which lets settle_rest go over
      // the whole plan.
      if (slot.state != SlotState::pending && slot.state != SlotState::assigned) return;
      slot.state = outcome ? SlotState::settled : SlotState::unavailable;
      slot.outcome = std::move(outcome);
      // Counts pages a helper answered, with a text or with an error.
      if (from_helper) counts.fetched += 1;
      ready = ready_waiter_locked();
    }
    // Called after the mutex is released, because the callback may call claim or take, which lock
    // it again.
    if (ready) ready();
  }

  // With the mutex held: up to count pending pages from plan.pages[next] on,
  // marked as assigned; next moves past them and past claimed pages.
  std::vector<uint32_t> assign_locked(size_t& next, size_t count) {
    std::vector<uint32_t> chunk;
    // With count 4, pages 1 to 6 and page 2 claimed, the chunk is 1, 3, 4, 5 and next points at
    // page 6. An empty chunk therefore means the plan is used up.
    while (next < plan.pages.size() && chunk.size() < count) {
      const uint32_t page = plan.pages[next++];
      if (slots[page].state != SlotState::pending) continue;
      slots[page].state = SlotState::assigned;
      chunk.push_back(page);
    }
    return chunk;
  }

  // Every page still pending or assigned: an error (helpers kept failing) or left to
  // the engine (nullopt).
  void settle_rest(const std::optional<CommandError>& error) {
    for (uint32_t page : plan.pages) {
      std::optional<Result<SharedPageText>> outcome;
      if (error) outcome = fail(*error);
      settle(page, std::move(outcome), false);
    }
  }
};

namespace {

// Touched by the coordinator thread only, so it needs no lock.
struct Helper {
  TextWorkerProcess process;
  FrameReader reader;
  bool opened = false;
  // Requests sent and not yet answered in full, oldest first.
  std::deque<std::vector<uint32_t>> in_flight;
  // Pages of the oldest request already answered; it also gives the index of the page expected
  // next.
  size_t answered_in_front = 0;
  Clock::time_point last_answer = Clock::now();
};

// Runs on the prefetch thread. plan_ refers into the state, which therefore has to outlive this
// object.
class Coordinator {
 public:
  explicit Coordinator(PageTextPrefetch::State& state) : state_(state), plan_(state.plan) {}

  void run() {
    auto memory = sealed_memory_file(plan_.bytes ? plan_.bytes->span() : std::span<const uint8_t>());
    if (!memory) return state_.settle_rest(std::nullopt);
    memory_ = std::move(*memory);
    // As many replacements as helpers: a plan for 3 starts at most 6 processes in all.
    replacements_ = plan_.helpers;
    for (unsigned i = 0; i < plan_.helpers; ++i) start_helper();

    while (!state_.stop_requested()) {
      // All pages handed out or claimed, and all requests answered: nothing is left to wait for.
      if (next_ == plan_.pages.size() && nothing_in_flight()) break;
      if (helpers_.empty()) {
        // Each attempt uses up a replacement even when the helper does not start, so this cannot
        // go on for ever.
        if (any_opened_ && replacements_ > 0) {
          replacements_ -= 1;
          start_helper();
          continue;
        }
        break;
      }
      wait_and_read();
      check_timeouts();
    }

    for (auto& helper : helpers_) helper->process.end();
    // Without a helper that opened the document, or after a stop, the rest goes back to the engine
    // instead of failing.
    if (state_.stop_requested() || !any_opened_) return state_.settle_rest(std::nullopt);
    // Helpers kept failing on this document: the pages left are not read.
    state_.settle_rest(error_with_message("PDFIUM_ERROR", "The text helpers could not read the document"));
  }

 private:
  void start_helper() {
    auto process = TextWorkerProcess::spawn(plan_.program, plan_.pdfium_library, memory_.get());
    if (!process) return;
    auto helper = std::make_unique<Helper>(Helper{std::move(*process), {}, false, {}, 0, Clock::now()});
    {
      std::lock_guard lock(state_.mutex);
      state_.counts.started += 1;
    }
    if (!helper->process.send(encode_request(OpenRequest{plan_.password}))) return;
    helpers_.push_back(std::move(helper));
  }

  bool nothing_in_flight() const {
    for (const auto& helper : helpers_) {
      if (!helper->in_flight.empty()) return false;
    }
    return true;
  }

  // Tops the helper up to two requests; false only when sending failed, upon which the caller
  // drops the helper.
  bool assign(Helper& helper) {
    while (helper.in_flight.size() < kRequestsInFlight && next_ < plan_.pages.size()) {
      std::vector<uint32_t> chunk;
      {
        std::lock_guard lock(state_.mutex);
        // At least one page per request: a chunk of 0 would look like the end of the plan.
        chunk = state_.assign_locked(next_, std::max<uint32_t>(plan_.chunk, 1));
      }
      if (chunk.empty()) break;
      // Time spent idle must not count as time without an answer.
      if (helper.in_flight.empty()) helper.last_answer = Clock::now();
      // Recorded before sending, so that drop also settles these pages if the send fails.
      helper.in_flight.push_back(chunk);
      if (!helper.process.send(encode_request(PagesRequest{std::move(chunk)}))) return false;
    }
    return true;
  }

  // A helper that died, hung or answered garbage: the pages it was asked for
  // settle as errors; the helper is killed and reaped.
  void drop(size_t index, bool failed) {
    Helper& helper = *helpers_[index];
    if (failed) {
      std::lock_guard lock(state_.mutex);
      state_.counts.failed += 1;
    }
    bool first = true;
    for (const auto& chunk : helper.in_flight) {
      // Pages already answered are skipped in the oldest request only. With 10, 11, 12 and 13, 14
      // in flight and one answered, pages 11 to 14 settle as errors; they are not asked for again.
      for (size_t i = first ? helper.answered_in_front : 0; i < chunk.size(); ++i) {
        state_.settle(chunk[i], fail(helper_failed_error(chunk[i])), false);
      }
      first = false;
    }
    helper.process.end();
    helpers_.erase(helpers_.begin() + static_cast<std::ptrdiff_t>(index));
    // With no page left to hand out, a new helper would have nothing to do.
    if (failed && any_opened_ && replacements_ > 0 && next_ < plan_.pages.size()) {
      replacements_ -= 1;
      start_helper();
    }
  }

  // Handles one answer; false when it is garbage or the helper is of no use.
  bool handle(Helper& helper, const WorkerAnswer& answer) {
    // The first answer has to be the one to the open request; the first pages are sent only after
    // it.
    if (!helper.opened) {
      const auto* opened = std::get_if<OpenedAnswer>(&answer);
      if (!opened || opened->page_count != plan_.page_count) {
        // The document does not open there as it does here: no use retrying.
        unusable_ = true;
        return false;
      }
      helper.opened = true;
      any_opened_ = true;
      return assign(helper);
    }
    if (helper.in_flight.empty()) return false;
    // Answers must follow the order of the request. The index is valid because empty chunks are
    // never queued and a finished one is removed at once.
    const uint32_t expected = helper.in_flight.front()[helper.answered_in_front];
    if (const auto* text = std::get_if<PageTextAnswer>(&answer)) {
      if (text->page != expected) return false;
      state_.settle(expected, text->text, true);
    } else if (const auto* failed = std::get_if<PageErrorAnswer>(&answer)) {
      if (failed->page != expected) return false;
      state_.settle(expected, fail(failed->error), true);
    } else {
      return false;
    }
    helper.last_answer = Clock::now();
    // The oldest request is complete, so its place is filled again while the helper works on the
    // other one.
    if (++helper.answered_in_front == helper.in_flight.front().size()) {
      helper.in_flight.pop_front();
      helper.answered_in_front = 0;
      return assign(helper);
    }
    return true;
  }

  // Reads what a helper sent; false when it must be dropped.
  bool read_from(Helper& helper) {
    bool ended = false;
    // Takes everything that has arrived until recv would block, then decodes the whole frames.
    for (;;) {
      const ssize_t got = ::recv(helper.process.channel(), buffer_.data(), buffer_.size(), 0);
      if (got > 0) {
        helper.reader.append(std::span<const uint8_t>(buffer_.data(), static_cast<size_t>(got)));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    // Runs even when the helper has ended, so answers sent before its end still count.
    while (auto payload = helper.reader.next()) {
      auto answer = decode_answer(*payload);
      if (!answer) return false;
      if (!handle(helper, *answer)) return false;
    }
    return !ended && !helper.reader.broken();
  }

  void wait_and_read() {
    std::vector<pollfd> fds;
    fds.push_back({state_.wake.get(), POLLIN, 0});
    for (const auto& helper : helpers_) fds.push_back({helper->process.channel(), POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), kPollMilliseconds);
    if (ready <= 0) return;
    // From the back, because drop erases the entry and may append a replacement: lower indexes
    // keep matching their place in fds, which is shifted by one for the wake descriptor.
    for (size_t i = helpers_.size(); i-- > 0;) {
      if (fds[i + 1].revents == 0) continue;
      // Cleared for each helper; handle sets it when the document opens differently, and drop then
      // neither counts a failure nor starts a replacement.
      unusable_ = false;
      if (!read_from(*helpers_[i])) drop(i, !unusable_);
    }
  }

  void check_timeouts() {
    const auto now = Clock::now();
    for (size_t i = helpers_.size(); i-- > 0;) {
      const Helper& helper = *helpers_[i];
      if (!helper.in_flight.empty() && now - helper.last_answer > kPageTimeout) drop(i, true);
    }
  }

  PageTextPrefetch::State& state_;
  const PrefetchPlan& plan_;
  OwnedFd memory_;
  std::vector<std::unique_ptr<Helper>> helpers_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(256 * 1024);
  size_t next_ = 0;
  unsigned replacements_ = 0;
  bool any_opened_ = false;
  bool unusable_ = false;
};

}  // namespace

std::shared_ptr<PageTextPrefetch> PageTextPrefetch::start(PrefetchPlan plan) {
  auto state = std::make_shared<State>();
  state->slots.resize(plan.page_count);
  std::vector<uint32_t> wanted;
  for (uint32_t page : plan.pages) {
    // Drops repeats and pages out of range: pages 5, 3, 5, 99 of a document of 10 become 5, 3.
    // Later code indexes slots by these numbers without checking.
    if (page < plan.page_count && state->slots[page].state == SlotState::unwanted) {
      state->slots[page].state = SlotState::pending;
      wanted.push_back(page);
    }
  }
  plan.pages = std::move(wanted);
  state->plan = std::move(plan);
  state->wake = OwnedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  return std::make_shared<PageTextPrefetch>(std::move(state));
}

PageTextPrefetch::PageTextPrefetch(std::shared_ptr<State> state) : state_(std::move(state)) {
  // Without the wake descriptor no thread is started and all wanted pages are left to the engine.
  if (!state_->wake) {
    state_->settle_rest(std::nullopt);
    state_->finished.store(true);
    return;
  }
  try {
    thread_ = std::thread([state = state_] {
      pthread_setname_np(pthread_self(), "pdf-text-helpers");
      try {
        Coordinator(*state).run();
      } catch (...) {
        // Pages settled before the exception keep their outcome; the others go to the engine.
        state->settle_rest(std::nullopt);
      }
      // Set last, so once finished is true no page is pending or assigned any more.
      state->finished.store(true);
    });
  } catch (...) {
    state_->settle_rest(std::nullopt);
    state_->finished.store(true);
  }
}

PageTextPrefetch::~PageTextPrefetch() {
  state_->stopping.store(true);
  if (state_->wake) {
    const uint64_t one = 1;
    // Wakes the poll at once instead of after up to 50 ms; the stop flag is already set when the
    // thread looks.
    [[maybe_unused]] const ssize_t written = ::write(state_->wake.get(), &one, sizeof one);
  }
  if (!thread_.joinable()) return;
  // The callback runs on this thread and may release the last reference to the prefetch. A thread
  // cannot join itself, so it is detached and ends on its own with its share of the state.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
  else thread_.join();
}

void PageTextPrefetch::when_ready(std::vector<uint32_t> pages, std::function<void()> ready) {
  {
    std::lock_guard lock(state_->mutex);
    // There is one waiter: a new call replaces an earlier one, which is then never called.
    state_->waiting_pages = std::move(pages);
    state_->waiter = std::move(ready);
    ready = state_->ready_waiter_locked();
  }
  // Not empty when none of the pages is in flight; the callback then runs here, on the caller's
  // thread, before when_ready returns.
  if (ready) ready();
}

PageClaim PageTextPrefetch::claim(uint32_t page) {
  std::lock_guard lock(state_->mutex);
  if (page >= state_->slots.size()) return PageClaim::yours;
  Slot& slot = state_->slots[page];
  switch (slot.state) {
    case SlotState::assigned:
      return PageClaim::in_flight;
    case SlotState::settled:
      return PageClaim::settled;
    case SlotState::pending:
      // From now on assign_locked passes over the page, so no helper is asked for it as well.
      slot.state = SlotState::claimed;
      return PageClaim::yours;
    default:
      // Also for pages never wanted, claimed before, given up or taken: no helper will deliver
      // them, so the engine reads them.
      return PageClaim::yours;
  }
}

std::optional<Result<SharedPageText>> PageTextPrefetch::take(uint32_t page) {
  std::lock_guard lock(state_->mutex);
  if (page >= state_->slots.size()) return std::nullopt;
  Slot& slot = state_->slots[page];
  if (slot.state != SlotState::settled) return std::nullopt;
  // A second take finds nothing, and a later claim gives the page to the caller.
  slot.state = SlotState::unavailable;
  return std::exchange(slot.outcome, std::nullopt);
}

// Read without the mutex: the plan does not change once the prefetch is started.
uint64_t PageTextPrefetch::revision() const { return state_->plan.revision; }

bool PageTextPrefetch::finished() const { return state_->finished.load(); }

PageTextPrefetch::Counts PageTextPrefetch::counts() const {
  std::lock_guard lock(state_->mutex);
  return state_->counts;
}
