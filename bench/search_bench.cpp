// Search benchmark. Generates a 1,000-page text document, then times in one
// run: `pdftotext file - | grep -c WORD`; a first search for WORD through
// "pdf_search_start" on a freshly opened document (its page text extracted
// by the text helpers); the same search again on that document (its page
// text kept); and a first search with the helpers turned off (every page
// extracted on the engine thread). Each figure is the median of several
// rounds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatcher.h"
#include "startup/app_services.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 1000;
constexpr int kRounds = 5;
constexpr const char* kWord = "quorum";

// Plain prose-like pages: 60 lines of about 82 characters of 7 pt text
// (about 5 million characters in all), drawn from a fixed vocabulary with a
// fixed seed; the searched word appears about six times per page.
std::string make_document() {
  static const char* const words[] = {
      "the",     "of",     "and",      "to",      "in",       "a",        "is",      "that",
      "for",     "it",     "as",       "was",     "with",     "be",       "by",      "on",
      "not",     "he",     "this",     "are",     "or",       "his",      "from",    "at",
      "which",   "but",    "have",     "an",      "they",     "you",      "were",    "her",
      "council", "member", "minutes",  "motion",  "agenda",   "meeting",  "vote",    "report",
      "budget",  "second", "approved", "members", "chair",    "session",  "present", "absent",
      "public",  "notice", "record",   "clerk",   "proposal", "amended",  "review",  "section"};
  constexpr size_t kWordCount = sizeof words / sizeof words[0];
  // The fixed starting value makes every run build the same document, so figures from different
  // runs compare. It must not be zero: shifts and xors of zero stay zero, and every draw would be
  // the same.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<FixturePage> pages(kPages);
  for (FixturePage& page : pages) {
    page.line_font_size = 7;
    for (int line = 0; line < 60; ++line) {
      std::string text;
      // The length is tested before a word is added, so a line ends with the word that takes it to
      // 82 characters or beyond. With words of at most 8 letters plus a blank, 81 characters can
      // grow to 90, never more.
      while (text.size() < 82) {
        if (!text.empty()) text += ' ';
        // Seven draws in 1000 give the searched word. The vocabulary does not contain it, so this
        // branch is its only source; adding it to the table would change the number of hits.
        text += next() % 1000 < 7 ? kWord : words[next() % kWordCount];
      }
      page.lines.push_back(text);
    }
  }
  return make_pdf(pages);
}

struct Timed {
  double seconds = 0;
  std::string output;
};

// Runs the command and collects its standard output, without the trailing newlines so that it fits
// inside a printed line. A pipe that cannot be opened gives zero seconds and empty output. Output
// lines longer than the buffer arrive in several pieces and are joined again by the appending.
Timed run_shell(const std::string& command) {
  const auto start = Clock::now();
  Timed timed;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return timed;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) timed.output += buffer;
  // Waits for the shell to end, so the clock read after it covers the whole life of the command
  // and not just its output.
  pclose(pipe);
  timed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  while (!timed.output.empty() && timed.output.back() == '\n') timed.output.pop_back();
  return timed;
}

// Turns one reply into a future that a plain function can wait on. The promise can be set once
// only, so each call needs its own responder. A bytes answer becomes null, and a rejection an
// object with the single key "error".
class PromiseResponder : public Responder {
 public:
  std::future<Json> future() { return promise_.get_future(); }
  void resolve_json(Json value) override { promise_.set_value(std::move(value)); }
  void resolve_bytes(SharedBytes) override { promise_.set_value(nullptr); }
  void reject(Json value) override { promise_.set_value(Json{{"error", std::move(value)}}); }

 private:
  std::promise<Json> promise_;
};

// Resolves with the search's final event.
class FinalEventChannel : public EventChannel {
 public:
  std::future<Json> future() { return promise_.get_future(); }
  void send(Json event) override {
    const std::string type = event.value("type", "");
    // Progress and result events are dropped here. A second final event would throw, since the
    // promise is already set; search() therefore installs a new channel each time.
    if (type == "done" || type == "failed" || type == "cancelled") promise_.set_value(std::move(event));
  }

 private:
  std::promise<Json> promise_;
};

class BenchHost : public CommandHost {
 public:
  std::shared_ptr<FinalEventChannel> next_channel = std::make_shared<FinalEventChannel>();
  // The channel number in the arguments is ignored: whatever next_channel holds at that moment is
  // handed out.
  std::expected<ChannelPtr, std::string> channel_from_json(const Json&) override { return next_channel; }
  void emit(std::string_view, Json) override {}
};

// Makes a command synchronous by blocking until its reply arrives. The arguments are passed by
// pointer and stay alive in the caller for that whole wait. An unknown name returns at once, as no
// answer would come.
Json call(CommandContext& context, const std::string& name, const Json& args) {
  auto responder = std::make_shared<PromiseResponder>();
  auto answer = responder->future();
  ReplyHandle reply(responder);
  if (!dispatch_command(context, name, &args, reply)) return Json{{"error", "unknown command"}};
  return answer.get();
}

// Seconds from "pdf_search_start" to the final event, and that event.
std::pair<double, Json> search(CommandContext& context, BenchHost& host, uint32_t doc) {
  // Must come before the command is sent, because the host hands out this channel while the
  // arguments are read.
  host.next_channel = std::make_shared<FinalEventChannel>();
  auto final_event = host.next_channel->future();
  const auto start = Clock::now();
  // The direct answer is not used; the clock runs on until the final event.
  call(context, "pdf_search_start",
       Json{{"doc", doc}, {"query", kWord}, {"onEvent", Json{{"__channel", 1}}}});
  Json event = final_event.get();
  return {std::chrono::duration<double>(Clock::now() - start).count(), std::move(event)};
}

// Takes a copy, so the caller's order of rounds is kept. The list must not be empty. Five rounds
// of 3, 1, 2, 5, 4 sort to 1 to 5, and index 5 / 2 = 2 gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "quorvane-search-bench";
  fs::create_directories(dir);
  const fs::path file = write_fixture(dir / "search-1000.pdf", make_document());
  std::cout << "document: " << file.string() << " (" << kPages << " pages, " << fs::file_size(file)
            << " bytes), word \"" << kWord << "\"\n";

  auto services = start_app_services({});
  if (!services) {
    std::cerr << services.error().message << "\n";
    return 1;
  }
  BenchHost host;
  CommandContext context{(*services)->states, host, (*services)->runtime};

  auto open = [&]() -> std::optional<uint32_t> {
    const Json state = call(context, "pdf_open", Json{{"path", file.string()}});
    // A rejected call comes back as an object with "error" and no "id", so this one test covers
    // every failure.
    if (!state.contains("id")) {
      std::cerr << "pdf_open failed: " << state.dump() << "\n";
      return std::nullopt;
    }
    return state["id"].get<uint32_t>();
  };

  std::vector<double> tool, first, again, alone;
  std::string tool_count;
  Json first_event, again_event, alone_event;
  for (int round = 0; round < kRounds; ++round) {
    // The quotes keep a path with blanks in one piece. grep -c counts matching lines, not hits: a
    // line with the word twice counts once.
    Timed timed = run_shell("pdftotext '" + file.string() + "' - | grep -c " + kWord);
    tool.push_back(timed.seconds);
    tool_count = timed.output;

    ::setenv("QUORVANE_TEXT_WORKER", QV_TEXT_WORKER_PATH, 1);
    auto doc = open();
    if (!doc) return 1;
    auto [cold, cold_event] = search(context, host, *doc);
    // Must follow the first search on the same open document, with no close between them;
    // otherwise it would measure another first search.
    auto [warm, warm_event] = search(context, host, *doc);
    first.push_back(cold);
    again.push_back(warm);
    first_event = cold_event;
    again_event = warm_event;
    // Closed here so that the next measurement opens the file anew instead of using page text kept
    // by these two searches.
    call(context, "pdf_close", Json{{"doc", *doc}});

    ::setenv("QUORVANE_TEXT_WORKER", "", 1);
    doc = open();
    if (!doc) return 1;
    auto [single, single_event] = search(context, host, *doc);
    alone.push_back(single);
    alone_event = single_event;
    call(context, "pdf_close", Json{{"doc", *doc}});
  }

  const double tool_s = median(tool), first_s = median(first), again_s = median(again);
  const double alone_s = median(alone);
  std::printf("machine: %u cores, load average %s\n", std::thread::hardware_concurrency(),
              run_shell("cut -d' ' -f1-3 /proc/loadavg").output.c_str());
  std::printf("pdftotext | grep -c           %8.3f s   (%s matching lines)\n", tool_s, tool_count.c_str());
  std::printf("first search (text helpers)   %8.3f s   %s\n", first_s, first_event.dump().c_str());
  std::printf("search again                  %8.3f s   %s\n", again_s, again_event.dump().c_str());
  std::printf("first search (engine thread)  %8.3f s   %s\n", alone_s, alone_event.dump().c_str());
  // Both ratios divide by the tool's time: 0.8 s against 2.0 s prints 0.40, so smaller is better.
  // The next line divides the other way, and there larger is better.
  std::printf("first search / pdftotext+grep: %.2f (goal below 1); engine thread only: %.2f\n", first_s / tool_s,
              alone_s / tool_s);
  std::printf("first search / search again:   %.1fx (goal at least 10x)\n", first_s / again_s);
  // _exit does not flush stdio buffers, so without this the report could be lost when output goes
  // to a file or pipe.
  std::fflush(stdout);
  // Ends the process without running destructors, while the application services still exist.
  _exit(0);
}
