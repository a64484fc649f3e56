/*
 * Hands a list of page renders to helper processes and gives the results back by index. The pool
 * sizes each render and puts the document's bytes into a sealed memory file; each pool thread then
 * spawns a helper, has it open the document and keeps asking start_next for work, while take waits
 * for a settled outcome. Threads and consumer meet in State, where an item's state, the byte
 * budget and the retry queue change under one mutex. The last thread to end settles whatever is
 * left, so a waiting take comes back.
 */
#include "pdf/textworker/page_render_pool.h"

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "pdf/render/page_drawing.h"
#include "pdf/textworker/text_frames.h"
#include "pdf/textworker/worker_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a helper may go without sending a byte of the answer it owes.
constexpr auto kAnswerTimeout = std::chrono::seconds(30);
// How often the stop flag is looked at while waiting.
constexpr int kPollMilliseconds = 50;
// With two requests sent, a helper finds the next one waiting when it finishes a render, instead
// of idling until its answer has been read.
constexpr size_t kRendersInFlight = 2;
// An answer other than an image (an error, the page count) is small.
constexpr uint32_t kMaxSmallFrameBytes = 1u << 20;

// The usual path is pending, started, settled, taken. lose moves a started item back to pending
// for its second try, and claim moves a pending one straight to taken.
enum class ItemState : uint8_t { pending, started, settled, taken };

struct Item {
  WantedRender wanted;
  size_t bytes = 0;
  ItemState state = ItemState::pending;
  // Counted in the pool's reserved bytes until taken.
  bool reserved = false;
  // Lost once with a helper that failed: the next loss settles it.
  bool lost = false;
  // Empty in a settled item means that no helper drew it and the consumer has to.
  std::optional<Result<PageImage>> outcome;
};

CommandError lost_error(uint32_t page) {
  return error_with_message("PDFIUM_ERROR", "The page helper ended without the image of page " + std::to_string(page));
}

}  // namespace

// The width is widened to size_t before multiplying, so with a 64-bit size_t a large page does not
// wrap: 40000 x 30000 x 4 is 4,800,000,000 bytes, more than 32 bits hold.
size_t render_bytes(const WantedRender& wanted) {
  const PixelSize size = page_pixel_size(wanted.size, wanted.scale);
  return size_t{static_cast<uint32_t>(size.width)} * static_cast<uint32_t>(size.height) * 4;
}

// Held by shared_ptr from the pool and from each thread's lambda. The items vector keeps its
// length once the threads run, so references into it stay valid across waits.
struct PageRenderPool::State {
  RenderPoolPlan plan;
  std::mutex mutex;
  // Notified when an item settles, is lost or is taken; a take can free the bytes another thread
  // waits for.
  std::condition_variable changed;
  std::vector<Item> items;
  // The first item never started, and items lost once, to start again.
  size_t next = 0;
  // Indexes of items whose state is pending although they lie before next, so the scan in
  // start_next does not meet them again.
  std::deque<size_t> retry;
  size_t reserved_bytes = 0;
  std::vector<Bytes> free_buffers;
  Counts counts;
  // One allowance shared by the threads, not one per thread.
  unsigned replacements_left = 0;
  unsigned threads_running = 0;
  // Once a helper has opened the document, renders left over at the end become errors rather than
  // work for the engine.
  bool any_opened = false;
  std::atomic<bool> stopping{false};
  OwnedFd memory;
  std::vector<std::thread> threads;

  bool stop_requested() const { return stopping.load() || (plan.stop && plan.stop->load()); }

  // With the mutex held.
  void settle_locked(size_t index, std::optional<Result<PageImage>> outcome) {
    Item& item = items[index];
    // A settled or taken item keeps what it has, so a late second settling cannot replace an
    // outcome.
    if (item.state == ItemState::settled || item.state == ItemState::taken) return;
    item.state = ItemState::settled;
    item.outcome = std::move(outcome);
  }

  void settle(size_t index, std::optional<Result<PageImage>> outcome) {
    {
      std::lock_guard lock(mutex);
      settle_locked(index, std::move(outcome));
    }
    changed.notify_all();
  }

  // The renders a failed helper held: each is tried once more, alone, on
  // another helper; the second loss settles it.
  void lose(const std::deque<size_t>& in_flight) {
    {
      std::lock_guard lock(mutex);
      // Walking backwards while pushing to the front keeps the order: with 3 and 4 in flight, 4 is
      // pushed first, then 3, and the queue begins 3, 4.
      for (auto it = in_flight.rbegin(); it != in_flight.rend(); ++it) {
        Item& item = items[*it];
        if (stop_requested()) {
          settle_locked(*it, std::nullopt);
        } else if (item.lost) {
          settle_locked(*it, fail(lost_error(item.wanted.page)));
        } else {
          item.lost = true;
          item.state = ItemState::pending;
          retry.push_front(*it);
        }
      }
    }
    changed.notify_all();
  }

  // The next render for a helper with in_flight renders: a lost one only
  // when it has none (and it is then sent alone), otherwise the next in
  // order when admitted. Waits for admission when the helper has nothing
  // to do. Nullopt when nothing is left or the pool stops.
  std::optional<std::pair<size_t, bool>> start_next(size_t in_flight) {
    std::unique_lock lock(mutex);
    for (;;) {
      if (stop_requested()) return std::nullopt;
      // A retried render skips the budget test because its bytes are still reserved from the first
      // try; only take gives them back.
      if (in_flight == 0 && !retry.empty()) {
        const size_t index = retry.front();
        retry.pop_front();
        items[index].state = ItemState::started;
        return std::pair{index, true};
      }
      while (next < items.size() && items[next].state != ItemState::pending) ++next;
      if (next >= items.size()) return std::nullopt;
      Item& item = items[next];
      // With a limit of 256 MiB and renders of 100 MiB, two start (200) and the third waits (300)
      // until one is taken. A single render of 300 MiB still starts once nothing is reserved;
      // otherwise it would wait for ever.
      if (reserved_bytes == 0 || reserved_bytes + item.bytes <= plan.max_bytes_ahead) {
        reserved_bytes += item.bytes;
        item.reserved = true;
        item.state = ItemState::started;
        return std::pair{next++, false};
      }
      // The helper still owes an answer, so its thread goes to read that instead of waiting here
      // for room.
      if (in_flight > 0) return std::nullopt;
      // The wait is timed because whoever sets plan.stop does not notify this condition variable.
      changed.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
    }
  }

  // With the mutex held, by the last thread to end: every render not settled
  // yet. Lost ones fail; the others are left to the engine unless the
  // helpers opened the document and then kept failing.
  void settle_rest_locked() {
    // A stop is not a failure: with one requested, the items outside the retry queue settle as not
    // rendered even if a helper had opened the document.
    const bool helpers_failed = any_opened && !stop_requested();
    for (size_t index : retry) settle_locked(index, fail(lost_error(items[index].wanted.page)));
    retry.clear();
    for (size_t index = 0; index < items.size(); ++index) {
      // An item can still be started here when an exception ended its thread before the answer was
      // settled.
      if (items[index].state != ItemState::pending && items[index].state != ItemState::started) continue;
      if (helpers_failed) {
        settle_locked(index, fail(error_with_message("PDFIUM_ERROR", "The page helpers could not draw the document")));
      } else {
        settle_locked(index, std::nullopt);
      }
    }
    next = items.size();
  }

  Bytes take_buffer() {
    std::lock_guard lock(mutex);
    if (free_buffers.empty()) return {};
    Bytes buffer = std::move(free_buffers.back());
    free_buffers.pop_back();
    return buffer;
  }
};

namespace {

// failed may bring a replacement helper. unusable does not: the helper could not be spawned or did
// not open the document with the expected page count.
enum class Outcome { done, failed, unusable };
enum class Read { ok, stopped, broken };

// Drives one opened helper from a single thread. Answers must come in the order of the requests,
// so the front of in_flight_ is always the one being read.
class HelperRun {
 public:
  HelperRun(PageRenderPool::State& state, TextWorkerProcess& process) : state_(state), process_(process) {}

  Outcome run() {
    if (!process_.send(encode_request(OpenRequest{state_.plan.password}))) return Outcome::unusable;
    // read_exact compares against deadline_, so it has to be set before the first read.
    deadline_ = Clock::now() + kAnswerTimeout;
    std::vector<uint8_t> payload;
    if (read_small_frame(payload) != Read::ok) return Outcome::unusable;
    auto opened = decode_answer(payload);
    if (!opened || !std::holds_alternative<OpenedAnswer>(*opened) ||
        std::get<OpenedAnswer>(*opened).page_count != state_.plan.page_count) {
      return Outcome::unusable;
    }
    {
      std::lock_guard lock(state_.mutex);
      state_.any_opened = true;
    }

    for (;;) {
      // A render on its second try stays alone in the helper, so if that helper fails too, no
      // other render is lost with it.
      bool alone = !in_flight_.empty() && state_.items[in_flight_.front()].lost;
      while (!alone && in_flight_.size() < kRendersInFlight) {
        auto started = state_.start_next(in_flight_.size());
        if (!started) break;
        // Queued before sending, so that a failed send passes this render to lose along with the
        // others.
        in_flight_.push_back(started->first);
        alone = started->second;
        const WantedRender& wanted = state_.items[started->first].wanted;
        if (!process_.send(encode_request(RenderRequest{wanted.page, wanted.size, wanted.scale, wanted.rgba}))) {
          return fail_all();
        }
      }
      if (in_flight_.empty()) return Outcome::done;
      // start_next may have waited long for room in the budget; the helper's time starts only now
      // that it owes an answer.
      deadline_ = Clock::now() + kAnswerTimeout;
      auto answer = read_answer(in_flight_.front());
      if (answer == Read::stopped) {
        for (size_t index : in_flight_) state_.settle(index, std::nullopt);
        return Outcome::done;
      }
      if (answer == Read::broken) return fail_all();
      in_flight_.pop_front();
    }
  }

 private:
  Outcome fail_all() {
    state_.lose(in_flight_);
    in_flight_.clear();
    return Outcome::failed;
  }

  // Reads until size bytes have come. The stop flag and the deadline are looked at when recv
  // reports that nothing is there, which needs a channel that does not block.
  Read read_exact(uint8_t* into, size_t size) {
    while (size > 0) {
      const ssize_t got = ::recv(process_.channel(), into, size, 0);
      if (got > 0) {
        into += got;
        size -= static_cast<size_t>(got);
        // Any progress renews the time allowed, so a large image that arrives slowly but steadily
        // is not cut off.
        deadline_ = Clock::now() + kAnswerTimeout;
        continue;
      }
      if (got == 0) return Read::broken;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return Read::broken;
      if (state_.stop_requested()) return Read::stopped;
      if (Clock::now() > deadline_) return Read::broken;
      pollfd wait{process_.channel(), POLLIN, 0};
      ::poll(&wait, 1, kPollMilliseconds);
    }
    // A stop counts even when all bytes arrived: the caller then drops the answer and the render
    // settles as not rendered.
    return state_.stop_requested() ? Read::stopped : Read::ok;
  }

  Read read_small_frame(std::vector<uint8_t>& payload) {
    uint32_t length = 0;
    if (Read got = read_exact(reinterpret_cast<uint8_t*>(&length), sizeof length); got != Read::ok) return got;
    // Checked before the resize, so a garbage length cannot ask for more than 1 MiB.
    if (length == 0 || length > kMaxSmallFrameBytes) return Read::broken;
    payload.resize(length);
    return read_exact(payload.data(), length);
  }

  // Reads the answer to items[index] and settles it; broken when the answer
  // is for another page, of another size, or no answer.
  Read read_answer(size_t index) {
    const WantedRender wanted = state_.items[index].wanted;
    // Four bytes of length in the machine's own byte order, then the kind. The kind decides
    // whether the rest goes to a small payload or directly into a pixel buffer.
    uint8_t start[5];
    if (Read got = read_exact(start, sizeof start); got != Read::ok) return got;
    uint32_t length = 0;
    std::memcpy(&length, start, sizeof length);
    const uint8_t kind = start[4];

    if (kind == static_cast<uint8_t>(FrameKind::render_or_image)) {
      const PixelSize size = page_pixel_size(wanted.size, wanted.scale);
      const size_t bytes = render_bytes(wanted);
      // The length does not count its own four bytes, hence the subtraction. Only the exact size
      // of the wanted image passes, so the pixel read below ends where the frame ends.
      if (length != bytes + (kImageHeaderBytes - 4)) return Read::broken;
      uint8_t header_bytes[12];
      if (Read got = read_exact(header_bytes, sizeof header_bytes); got != Read::ok) return got;
      const ImageHeader header = decode_image_header(header_bytes);
      if (header.page != wanted.page || header.width != static_cast<uint32_t>(size.width) ||
          header.height != static_cast<uint32_t>(size.height)) {
        return Read::broken;
      }
      PageImage image;
      image.width = header.width;
      image.height = header.height;
      image.pixels = state_.take_buffer();
      try {
        image.pixels.resize(bytes);
      } catch (const std::bad_alloc&) {
        return Read::broken;
      }
      if (Read got = read_exact(image.pixels.data(), bytes); got != Read::ok) return got;
      {
        std::lock_guard lock(state_.mutex);
        // Counted before settling, so a consumer that has taken the image already finds it in
        // counts.
        state_.counts.rendered += 1;
      }
      state_.settle(index, std::move(image));
      return Read::ok;
    }

    if (kind != static_cast<uint8_t>(FrameKind::error) || length == 0 || length > kMaxSmallFrameBytes) {
      return Read::broken;
    }
    std::vector<uint8_t> payload(length);
    // decode_answer expects the kind as the first payload byte; it was read with the length, so it
    // is put back and only length - 1 bytes follow.
    payload[0] = kind;
    if (Read got = read_exact(payload.data() + 1, length - 1); got != Read::ok) return got;
    auto answer = decode_answer(payload);
    const auto* failed = answer ? std::get_if<PageErrorAnswer>(&*answer) : nullptr;
    if (!failed || failed->page != wanted.page) return Read::broken;
    {
      std::lock_guard lock(state_.mutex);
      state_.counts.rendered += 1;
    }
    // An error for the right page is a proper answer: it settles without a second try and the
    // helper goes on with its next render.
    state_.settle(index, fail(failed->error));
    return Read::ok;
  }

  PageRenderPool::State& state_;
  TextWorkerProcess& process_;
  std::deque<size_t> in_flight_;
  Clock::time_point deadline_;
};

// One helper after another on one thread: a replacement follows a helper
// that failed while the pool has replacements left and work to do.
void run_helpers(PageRenderPool::State& state) {
  for (;;) {
    Outcome outcome = Outcome::unusable;
    if (auto process = TextWorkerProcess::spawn(state.plan.program, state.plan.pdfium_library, state.memory.get())) {
      {
        std::lock_guard lock(state.mutex);
        state.counts.started += 1;
      }
      outcome = HelperRun(state, *process).run();
      process->end();
    }
    std::lock_guard lock(state.mutex);
    if (outcome == Outcome::failed) state.counts.failed += 1;
    const bool work_left = !state.retry.empty() || state.next < state.items.size();
    // A replacement needs a document that opened at least once, since a helper that never opened
    // it says nothing for another try, and work that is still waiting.
    if (outcome == Outcome::failed && state.any_opened && state.replacements_left > 0 && work_left &&
        !state.stop_requested()) {
      state.replacements_left -= 1;
      continue;
    }
    return;
  }
}

}  // namespace

std::unique_ptr<PageRenderPool> PageRenderPool::start(RenderPoolPlan plan) {
  auto state = std::make_shared<State>();
  // Sized before the plan is moved into the state, which empties plan.renders.
  for (const WantedRender& wanted : plan.renders) state->items.push_back({wanted, render_bytes(wanted)});
  state->plan = std::move(plan);
  state->replacements_left = state->plan.helpers;
  auto memory = sealed_memory_file(state->plan.bytes ? state->plan.bytes->span() : std::span<const uint8_t>());
  // On failure memory stays empty; the constructor then starts no thread and settles everything as
  // not rendered.
  if (memory) state->memory = std::move(*memory);
  return std::make_unique<PageRenderPool>(std::move(state));
}

PageRenderPool::PageRenderPool(std::shared_ptr<State> state) : state_(std::move(state)) {
  // Held over the whole loop: a thread that ends at once must wait here to lower threads_running,
  // so it cannot reach zero before the others are counted.
  std::lock_guard lock(state_->mutex);
  if (state_->memory) {
    for (unsigned i = 0; i < state_->plan.helpers; ++i) {
      try {
        state_->threads.emplace_back([state = state_] {
          pthread_setname_np(pthread_self(), "pdf-page-render");
          // An exception leaving a thread function would end the whole program; caught here, it
          // leaves this thread's items to settle_rest_locked.
          try {
            run_helpers(*state);
          } catch (...) {
          }
          {
            std::lock_guard lock(state->mutex);
            if (--state->threads_running == 0) state->settle_rest_locked();
          }
          state->changed.notify_all();
        });
        state_->threads_running += 1;
      } catch (...) {
        // When the system grants no more threads, the pool works with those it has.
        break;
      }
    }
  }
  // No memory file, no helpers wanted or no thread started: settled now, because no thread will do
  // it later.
  if (state_->threads_running == 0) state_->settle_rest_locked();
}

PageRenderPool::~PageRenderPool() {
  // Set before the joins, or they would wait for all the work. A thread that misses the
  // notification sees the flag at its next poll, within about 50 ms.
  state_->stopping.store(true);
  state_->changed.notify_all();
  for (auto& thread : state_->threads) {
    if (thread.joinable()) thread.join();
  }
}

std::optional<Result<PageImage>> PageRenderPool::take(size_t index) {
  std::unique_lock lock(state_->mutex);
  if (index >= state_->items.size()) return std::nullopt;
  Item& item = state_->items[index];
  state_->changed.wait(lock, [&] { return item.state == ItemState::settled || item.state == ItemState::taken; });
  if (item.state == ItemState::taken) return std::nullopt;
  item.state = ItemState::taken;
  // The bytes come back here and not at settling, so images drawn but not yet taken count against
  // max_bytes_ahead.
  if (item.reserved) state_->reserved_bytes -= item.bytes;
  item.reserved = false;
  auto outcome = std::exchange(item.outcome, std::nullopt);
  lock.unlock();
  state_->changed.notify_all();
  return outcome;
}

bool PageRenderPool::claim(size_t index) {
  std::lock_guard lock(state_->mutex);
  if (index >= state_->items.size()) return false;
  Item& item = state_->items[index];
  // A lost item is pending too, but its index sits in retry, from where start_next starts items
  // without looking at their state.
  if (item.state != ItemState::pending || item.lost) return false;
  item.state = ItemState::taken;
  return true;
}

void PageRenderPool::give_back(Bytes buffer) {
  std::lock_guard lock(state_->mutex);
  // Bounds the idle buffers: with 3 helpers at most 3 * 2 + 2 = 8 are kept, and further ones are
  // freed.
  if (buffer.capacity() > 0 && state_->free_buffers.size() < state_->plan.helpers * kRendersInFlight + 2) {
    state_->free_buffers.push_back(std::move(buffer));
  }
}

PageRenderPool::Counts PageRenderPool::counts() const {
  std::lock_guard lock(state_->mutex);
  return state_->counts;
}
