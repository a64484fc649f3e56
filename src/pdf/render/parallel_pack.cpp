#include "pdf/render/parallel_pack.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "pdf/render/compact_pixels.h"

namespace {

// Parts are cut at whole blocks of eight pixels, the unit pack_pixels reads.
constexpr size_t kPartAlign = 8 * 4;

enum class PartState { waiting, taken, done };

struct Part {
  std::span<const uint8_t> pixels;
  std::span<uint8_t> out;
  std::optional<size_t> length;
  PartState state = PartState::done;
};

}  // namespace

struct ParallelPacker::State {
  std::mutex mutex;
  std::condition_variable work;      // helpers wait here for waiting parts
  std::condition_variable finished;  // the caller waits here for taken parts
  // parts[0] is the caller's own; the vector is resized only while every
  // part is done.
  std::vector<Part> parts;
  bool stopping = false;
  unsigned helpers = 0;
  std::vector<std::thread> threads;

  // The first part still waiting, now taken (mutex held).
  Part* take_waiting() {
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i].state == PartState::waiting) {
        parts[i].state = PartState::taken;
        return &parts[i];
      }
    }
    return nullptr;
  }

  // Packs a taken part with the mutex released, then marks it done.
  void pack_taken(std::unique_lock<std::mutex>& lock, Part& part) {
    lock.unlock();
    const std::optional<size_t> length = pack_pixels(part.pixels, part.out);
    lock.lock();
    part.length = length;
    part.state = PartState::done;
    finished.notify_all();
  }

  void help() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (Part* part = take_waiting()) {
        pack_taken(lock, *part);
        continue;
      }
      work.wait(lock);
    }
  }

  // Starts the helpers once; with none started the caller packs alone.
  void start_helpers() {
    if (!threads.empty() || helpers == 0) return;
    try {
      for (unsigned i = 0; i < helpers; ++i) {
        threads.emplace_back([this] {
          pthread_setname_np(pthread_self(), "pdf-pack");
          help();
        });
      }
    } catch (const std::system_error&) {
      // Fewer helpers than asked for; the caller takes what they leave.
    }
    if (threads.empty()) helpers = 0;
  }
};

ParallelPacker::ParallelPacker(unsigned helpers) : state_(std::make_shared<State>()) { state_->helpers = helpers; }

ParallelPacker::~ParallelPacker() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->work.notify_all();
  for (std::thread& thread : state_->threads) thread.join();
}

std::optional<size_t> ParallelPacker::pack(std::span<const uint8_t> pixels, std::span<uint8_t> out) {
  State& state = *state_;
  state.start_helpers();
  // Two parts a thread, so that whoever finishes first takes another and
  // the caller rarely waits for a part that is slow to pack.
  const size_t count = state.helpers == 0 ? 1 : 2 * (size_t{state.helpers} + 1);
  const size_t blocks = pixels.size() / kPartAlign;
  if (count == 1 || pixels.size() < kSplitBytes || blocks < count) return pack_pixels(pixels, out);

  // Each part packs into its own share of out.
  const size_t share = out.size() / count;
  {
    std::lock_guard lock(state.mutex);
    state.parts.assign(count, Part{});
    size_t from = 0;
    for (size_t k = 0; k < count; ++k) {
      const size_t to = k + 1 == count ? pixels.size() : blocks * (k + 1) / count * kPartAlign;
      Part& part = state.parts[k];
      part.pixels = pixels.subspan(from, to - from);
      part.out = k + 1 == count ? out.subspan(k * share) : out.subspan(k * share, share);
      part.state = k == 0 ? PartState::taken : PartState::waiting;
      from = to;
    }
  }
  state.work.notify_all();

  std::unique_lock lock(state.mutex);
  state.pack_taken(lock, state.parts[0]);
  // What no helper has started yet is packed here.
  while (Part* part = state.take_waiting()) state.pack_taken(lock, *part);
  state.finished.wait(lock, [&] {
    return std::ranges::all_of(state.parts, [](const Part& part) { return part.state == PartState::done; });
  });
  const bool every_part_fits =
      std::ranges::all_of(state.parts, [](const Part& part) { return part.length.has_value(); });
  if (!every_part_fits) {
    lock.unlock();
    return pack_pixels(pixels, out);
  }
  // Each part's packing starts at or after the end of the ones before it
  // (every share is at least as long as what was written into it).
  size_t written = 0;
  for (const Part& part : state.parts) {
    std::memmove(out.data() + written, part.out.data(), *part.length);
    written += *part.length;
  }
  return written;
}
