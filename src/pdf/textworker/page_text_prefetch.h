#pragma once
// Page texts extracted ahead of need by text helper processes: the engine
// thread hands over the document's current bytes and the pages it will want
// in order; a thread of the prefetch feeds the helpers (a few pages per
// request, two requests in flight each) and collects their answers. The
// engine thread stays the owner of the open document: it takes the texts
// when it needs them and keeps them in its own stores. It may also claim a
// page no helper has been sent yet and extract it itself (while the helpers
// start, or when they fall behind); helpers never get a claimed page.
//
// A helper that dies or answers garbage costs the pages it was asked for:
// they settle as "PDFIUM_ERROR" and a replacement takes the remaining pages
// (at most as many replacements as helpers). When no helper can open the
// document at all (or a helper's page count differs from ours), the pages
// settle as not prefetched and the engine extracts them itself. Every helper
// is killed and reaped when the work is done, when the stop flag is set or
// when the prefetch is destroyed.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/text/page_text.h"

enum class PageClaim { yours, settled, in_flight };

struct PrefetchPlan {
  SharedBytes bytes;
  std::optional<std::string> password;
  // The revision of the open document these bytes are (the bytes it was
  // opened from are revision 1); readers hand texts out only while the
  // document is still at it.
  uint64_t revision = 1;
  // The open document's page count; a helper that counts otherwise is not used.
  uint32_t page_count = 0;
  // Pages wanted, in the order they will be needed; each at most once.
  std::vector<uint32_t> pages;
  std::filesystem::path program;
  std::filesystem::path pdfium_library;
  unsigned helpers = 1;
  // Pages per request.
  uint32_t chunk = 4;
  // Set by someone else (a cancelled search): the prefetch stops soon after.
  std::shared_ptr<std::atomic<bool>> stop;
};

class PageTextPrefetch {
 public:
  struct State;

  // Starts the prefetch's thread; the helpers start on it.
  static std::shared_ptr<PageTextPrefetch> start(PrefetchPlan plan);
  explicit PageTextPrefetch(std::shared_ptr<State> state);
  PageTextPrefetch(const PageTextPrefetch&) = delete;
  PageTextPrefetch& operator=(const PageTextPrefetch&) = delete;
  // Stops the helpers and waits for the thread (unless run on it).
  ~PageTextPrefetch();

  // Calls ready once no page of pages is with a helper any more (each is
  // settled, claimed, not wanted or not yet handed out): at once on this
  // thread when that holds, otherwise later on the prefetch's thread. One
  // waiter at a time; a second call replaces the first's callback.
  void when_ready(std::vector<uint32_t> pages, std::function<void()> ready);

  // Where a page stands for its reader: yours (extract it yourself; a page
  // not handed out yet becomes claimed), settled (take it) or in flight
  // (with a helper: wait with when_ready).
  PageClaim claim(uint32_t page);

  // The settled outcome of a page, handed out once: its text or the error of
  // its extraction. Nullopt when the prefetch has nothing for the page (not
  // wanted, not settled yet, or not prefetched): extract it yourself.
  std::optional<Result<SharedPageText>> take(uint32_t page);

  // The document revision the helpers read (PrefetchPlan::revision).
  uint64_t revision() const;

  // How the work went, for tests and benchmarks.
  struct Counts {
    uint32_t started = 0;   // helpers started, replacements included
    uint32_t failed = 0;    // helpers that died or answered garbage
    uint32_t fetched = 0;   // pages settled by a helper's answer
  };
  Counts counts() const;
  // True once the helpers are done: every wanted page settled, claimed or
  // left to the engine, and every helper reaped.
  bool finished() const;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};
