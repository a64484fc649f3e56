// Text helper processes: their messages, the page text they extract (the
// engine's own, character for character and box for box), their failures,
// and searches that use them.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "pdf/document/documents.h"
#include "pdf/engine/pdfium_loader.h"
#include "pdf/text/page_text.h"
#include "pdf/textworker/page_text_prefetch.h"
#include "pdf/textworker/text_frames.h"
#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// Skips the four-byte length that starts each encoded frame, since the decoders take the payload
// alone. The span points into the string's own memory: a temporary frame lasts only until the end
// of the full expression, so the decode has to happen within that same expression. A frame shorter
// than four bytes would make the size wrap around.
std::span<const uint8_t> payload_of(const std::string& frame) {
  return {reinterpret_cast<const uint8_t*>(frame.data()) + 4, frame.size() - 4};
}

// Four characters with one box and one turn each. U+1F600 lies beyond 16 bits, so it shows that
// characters travel whole, and the coordinates are exact binary fractions, so the boxes can be
// compared with plain equality. Turn 3 is the largest value the decoder accepts, as the refused
// cases of the frame test show.
SharedPageText sample_text() {
  auto text = std::make_shared<PageText>();
  text->chars = U"a\U0001F600\r\n";
  text->boxes = {{1.5f, 2.25f, 3, 4}, {-1, 0.125f, 7, 8}, {}, {}};
  text->turns = {1, 3, 0, 0};
  return text;
}

// An open test document as the engine holds it, and its page texts.
struct EngineDocument {
  SharedBytes bytes;
  std::optional<std::string> password;
  uint32_t page_count = 0;
  // One entry per page in page order. A page the engine fails on keeps its error here, so that the
  // helper's error can be compared with it.
  std::vector<Result<SharedPageText>> texts;
};

// Runs as one task on the test engine and copies out what the comparison needs, so the reference
// to the open document is not used outside that task. The id has to belong to an open document,
// because the lookup is dereferenced unchecked.
EngineDocument engine_document(DocumentId id) {
  return *on_test_engine([id](Engine& engine) -> Result<EngineDocument> {
    EngineDocument out;
    OpenDocument& document = **get_document(engine, id);
    out.bytes = document.pdf.bytes();
    out.password = document.password;
    out.page_count = document.page_count();
    for (uint32_t page = 0; page < out.page_count; ++page) out.texts.push_back(page_text(engine, id, page));
    return out;
  });
}

// Asks for every page in ascending order. Tests change single fields of the returned plan to
// provoke a failure, such as a page count of 7 for a document of 6 pages.
PrefetchPlan plan_for(const EngineDocument& document, const char* program, unsigned helpers) {
  PrefetchPlan plan;
  plan.bytes = document.bytes;
  plan.password = document.password;
  plan.page_count = document.page_count;
  for (uint32_t page = 0; page < document.page_count; ++page) plan.pages.push_back(page);
  plan.program = program;
  // The helpers get the library this process loaded itself, so both sides extract with the same
  // PDFium and their boxes can be expected to match exactly.
  plan.pdfium_library = load_pdfium_once(default_pdfium_search()).library;
  plan.helpers = helpers;
  return plan;
}

struct Fetched {
  // Two layers: an empty optional means that no helper answered for the page, while a present
  // value holds either its text or an error.
  std::vector<std::optional<Result<SharedPageText>>> pages;
  PageTextPrefetch::Counts counts;
};

// Runs a prefetch of every page of the plan to its end.
Fetched fetch_all(const PrefetchPlan& plan) {
  auto prefetch = PageTextPrefetch::start(plan);
  // The deadline turns a helper that hangs into a failed expectation after 60 seconds instead of a
  // test run that never ends.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!prefetch->finished() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(prefetch->finished());
  Fetched out;
  // Pages are taken only after the wait, so an empty entry means the page got no answer, not that
  // its answer was still on the way. The prefetch itself is destroyed on return, which is why
  // callers can look for leftover child processes right afterwards.
  for (uint32_t page = 0; page < plan.page_count; ++page) out.pages.push_back(prefetch->take(page));
  out.counts = prefetch->counts();
  return out;
}

// Compares floats exactly, with no tolerance. An empty list of turns differs from a list of zeros,
// so the two forms of upright text are kept apart.
bool same_text(const PageText& a, const PageText& b) {
  return a.chars == b.chars && a.boxes == b.boxes && a.turns == b.turns;
}

// A failed ASSERT leaves only this function, and the calling test carries on. The name tells its
// several comparisons apart in the output.
void expect_engine_text(const EngineDocument& document, const Fetched& fetched, const std::string& name) {
  ASSERT_EQ(fetched.pages.size(), document.texts.size()) << name;
  for (size_t page = 0; page < document.texts.size(); ++page) {
    const auto& mine = document.texts[page];
    const auto& theirs = fetched.pages[page];
    ASSERT_TRUE(theirs.has_value()) << name << " page " << page;
    // Both sides must agree on whether the page has text at all. Texts are then compared in full,
    // but errors by code only, so their messages may differ.
    ASSERT_EQ(mine.has_value(), theirs->has_value()) << name << " page " << page;
    if (mine) EXPECT_TRUE(same_text(**mine, ***theirs)) << name << " page " << page;
    else EXPECT_EQ(mine.error().code, theirs->error().code) << name << " page " << page;
  }
}

// With WNOHANG the call returns 0 while a child still runs and a process id when one has exited
// unreaped; only -1 with ECHILD means there are no children. So a helper that is still running
// counts too. A positive result also reaps that child, so a second call could answer differently.
bool has_unreaped_children() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

}  // namespace

// Sends each kind of message through encode and decode, then damages a good answer in one way at a
// time, and last feeds the frame reader byte by byte.
TEST(TextFrames, AnswersTravelWholeAndGarbageIsRefused) {
  const SharedPageText text = sample_text();
  auto decoded = decode_answer(payload_of(encode_answer(PageTextAnswer{7, text})));
  ASSERT_TRUE(decoded && std::holds_alternative<PageTextAnswer>(*decoded));
  EXPECT_EQ(std::get<PageTextAnswer>(*decoded).page, 7u);
  EXPECT_TRUE(same_text(*std::get<PageTextAnswer>(*decoded).text, *text));

  auto error = decode_answer(payload_of(encode_answer(PageErrorAnswer{3, error_with_message("PDFIUM_ERROR", "m")})));
  ASSERT_TRUE(error && std::holds_alternative<PageErrorAnswer>(*error));
  EXPECT_EQ(std::get<PageErrorAnswer>(*error).error, error_with_message("PDFIUM_ERROR", "m"));

  // The password has a zero byte in the middle and an explicit length of 3. Treating it as a C
  // string anywhere on the way would cut it to "p".
  auto open = decode_request(payload_of(encode_request(OpenRequest{std::string("p\0w", 3)})));
  ASSERT_TRUE(open && std::holds_alternative<OpenRequest>(*open));
  EXPECT_EQ(std::get<OpenRequest>(*open).password, std::string("p\0w", 3));
  auto pages = decode_request(payload_of(encode_request(PagesRequest{{4, 5, 9}})));
  ASSERT_TRUE(pages && std::holds_alternative<PagesRequest>(*pages));
  EXPECT_EQ(std::get<PagesRequest>(*pages).pages, (std::vector<uint32_t>{4, 5, 9}));

  // Text without turns has to come back without them, not with four zeros, which same_text would
  // report as different.
  auto upright = std::make_shared<PageText>(*text);
  upright->turns.clear();
  auto decoded_upright = decode_answer(payload_of(encode_answer(PageTextAnswer{7, upright})));
  ASSERT_TRUE(decoded_upright && std::holds_alternative<PageTextAnswer>(*decoded_upright));
  EXPECT_TRUE(same_text(*std::get<PageTextAnswer>(*decoded_upright).text, *upright));

  const std::string good = encode_answer(PageTextAnswer{7, text});
  // Length, kind, page, character count and turn count come first.
  std::string surrogate = good;
  // A lone surrogate half is not a valid character. The first character follows the 4 length bytes
  // and 13 bytes of header: 1 for the kind and 4 each for page, character count and turn count, so
  // it starts at byte 17.
  const char32_t bad = 0xD800;
  std::memcpy(surrogate.data() + 4 + 13, &bad, sizeof bad);
  std::string turn_of_five = good;
  // Turns come last in the frame, one byte each, so the last byte is the turn of the final line
  // feed. It changes from 0 to 5.
  turn_of_five.back() = 5;
  struct Case {
    const char* name;
    // Held as a string with its own length because several payloads contain zero bytes. The count
    // case claims 0x0fffffff characters but ends right after that number.
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"unknown kind", std::string("\x09\x00\x00\x00\x00", 5)},
      {"text cut short", std::string(payload_of(good).begin(), payload_of(good).end() - 1)},
      {"text with a byte too many", std::string(payload_of(good).begin(), payload_of(good).end()) + "x"},
      {"surrogate character", std::string(payload_of(surrogate).begin(), payload_of(surrogate).end())},
      {"turn above three", std::string(payload_of(turn_of_five).begin(), payload_of(turn_of_five).end())},
      {"character count beyond the frame", std::string("\x02\x07\x00\x00\x00\xff\xff\xff\x0f", 9)},
      {"error without a code", std::string("\x03\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 13)},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.payload.data());
    EXPECT_FALSE(decode_answer({bytes, c.payload.size()})) << c.name;
  }

  // Frames arrive in pieces; a length above the limit breaks the reader.
  FrameReader reader;
  // Two frames lie end to end with nothing between them, so the reader has to find the border from
  // the length prefix alone.
  const std::string two = good + encode_answer(OpenedAnswer{12});
  for (char byte : two) reader.append({reinterpret_cast<const uint8_t*>(&byte), 1});
  auto first = reader.next();
  auto second = reader.next();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(decode_answer(*first).has_value());
  EXPECT_EQ(std::get<OpenedAnswer>(*decode_answer(*second)).page_count, 12u);
  EXPECT_FALSE(reader.next());
  // One byte above the limit, and only the length is appended. The reader must therefore give up
  // on the number itself, without waiting for a payload.
  const uint32_t huge = kMaxTextFrameBytes + 1;
  reader.append({reinterpret_cast<const uint8_t*>(&huge), sizeof huge});
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.broken());
}

// The pages differ in rotation and crop box, since both affect where a character's box ends up;
// the last page has no text.
TEST(TextHelpers, ExtractExactlyTheEnginesPageText) {
  FixturePage upright;
  upright.lines = {"Hello world", "Second line with more words"};
  FixturePage turned = upright;
  turned.rotate = 90;
  turned.crop_box = std::vector<float>{50, 100, 562, 742};
  FixturePage upside = upright;
  upside.rotate = 180;
  const std::string plain = make_pdf({upright, turned, upside, FixturePage{}});
  const DocumentId id = open_test_document(plain);
  const EngineDocument document = engine_document(id);
  const Fetched fetched = fetch_all(plan_for(document, QV_TEXT_WORKER, 2));
  expect_engine_text(document, fetched, "fixture");
  EXPECT_EQ(fetched.counts.started, 2u);
  EXPECT_EQ(fetched.counts.failed, 0u);
  // The empty page counts as fetched as well: having no text is an answer, not a failure.
  EXPECT_EQ(fetched.counts.fetched, 4u);

  // An encrypted document opens in the helper with the password sent to it.
  const DocumentId locked = *try_open_test_document(encrypt_pdf(plain, "secret", "owner", 4), "locked.pdf", "secret");
  const EngineDocument encrypted = engine_document(locked);
  // Checked first because plan_for copies this password. Without it the helper could not open the
  // file, and the comparison would fail for a misleading reason.
  ASSERT_EQ(encrypted.password, "secret");
  expect_engine_text(encrypted, fetch_all(plan_for(encrypted, QV_TEXT_WORKER, 1)), "encrypted");
  EXPECT_FALSE(has_unreaped_children());
}

TEST(TextHelpers, ExtractTheEnginesPageTextFromCorpusFiles) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  int compared = 0;
  // Takes every ninth file to limit the running time. Files that do not open or have no pages are
  // passed over and do not count as compared.
  for (size_t i = 0; i < files.size(); i += 9) {
    const auto id = try_open_test_document(read_file_bytes(files[i]), "corpus.pdf");
    if (!id) continue;
    const EngineDocument document = engine_document(*id);
    if (document.page_count == 0) continue;
    expect_engine_text(document, fetch_all(plan_for(document, QV_TEXT_WORKER, 2)), files[i].filename().string());
    // Closed inside the loop so that the sampled documents do not pile up in the engine.
    on_test_engine([&](Engine& engine) -> Result<bool> { return close_document(engine, *id); });
    ++compared;
  }
  // Guards against a run that passes because nearly everything was skipped. Eleven comparisons
  // need indexes 0 to 90, so a corpus has to hold at least 91 files.
  EXPECT_GT(compared, 10);
  EXPECT_FALSE(has_unreaped_children());
}

TEST(TextHelpers, AFailingHelperCostsOnlyThePagesItWasAskedFor) {
  std::vector<std::vector<std::string>> lines;
  // Forty pages are far more than two helpers hold at once, so work is left over when one of them
  // fails.
  for (int page = 0; page < 40; ++page) lines.push_back({"page " + std::to_string(page)});
  const EngineDocument document = engine_document(open_test_document(make_text_pdf(lines)));

  struct Case {
    const char* variable;
    uint32_t page;
  } cases[] = {{"QV_FAILING_WORKER_CRASH", 9}, {"QV_FAILING_WORKER_GARBAGE", 22}};
  for (const auto& c : cases) {
    ::setenv(c.variable, std::to_string(c.page).c_str(), 1);
    PrefetchPlan plan = plan_for(document, QV_FAILING_TEXT_WORKER, 2);
    // The variable is set only around this call, because the helpers learn the page to fail on
    // from their environment. Left set, it would also trigger in the next case.
    const Fetched fetched = fetch_all(plan);
    ::unsetenv(c.variable);

    // Exactly one failure shows that the fatal page is not handed to another helper, which would
    // fail on it in turn.
    EXPECT_EQ(fetched.counts.failed, 1u) << c.variable;
    // A replacement starts when pages were still to be handed out.
    EXPECT_GE(fetched.counts.started, 2u) << c.variable;
    // Two helpers at the start and at most one replacement.
    EXPECT_LE(fetched.counts.started, 3u) << c.variable;
    // The page has an entry, and that entry is an error. This differs from a page no helper could
    // serve, which stays empty.
    ASSERT_TRUE(fetched.pages[c.page].has_value() && !fetched.pages[c.page]->has_value()) << c.variable;
    EXPECT_EQ(fetched.pages[c.page]->error().code, "PDFIUM_ERROR");
    // The failed helper held at most two requests of four pages; every other
    // page is the engine's text.
    int lost = 0;
    for (uint32_t page = 0; page < document.page_count; ++page) {
      ASSERT_TRUE(fetched.pages[page].has_value()) << c.variable << " page " << page;
      if (!*fetched.pages[page]) {
        ++lost;
        continue;
      }
      EXPECT_TRUE(same_text(**document.texts[page], ***fetched.pages[page])) << c.variable << " page " << page;
    }
    // Two requests of four pages make eight, the fatal page included.
    EXPECT_LE(lost, 8) << c.variable;
    EXPECT_FALSE(has_unreaped_children()) << c.variable;
  }
}

// Covers a program that cannot be started and helpers that disagree with the plan about the page
// count. Both leave every page empty rather than in error, and neither adds to the failed count.
TEST(TextHelpers, PagesStayWithTheEngineWhenNoHelperCanServe) {
  const EngineDocument document = engine_document(open_test_document(make_lettered_pdf(6)));
  PrefetchPlan missing = plan_for(document, "/nonexistent/quorvane-text-worker", 2);
  PrefetchPlan miscounted = plan_for(document, QV_TEXT_WORKER, 2);
  miscounted.page_count = 7;  // the helpers count 6 pages
  for (const PrefetchPlan* plan : {&missing, &miscounted}) {
    const Fetched fetched = fetch_all(*plan);
    for (const auto& page : fetched.pages) EXPECT_FALSE(page.has_value());
    EXPECT_EQ(fetched.counts.failed, 0u);
  }
  EXPECT_FALSE(has_unreaped_children());
}

namespace {

// 240 pages: "needle" on every third page, twice, and on page 13 once more.
constexpr int kNeedlePages = 240;

// Pages 0, 3, up to 237 make 80 pages with two hits each, and page 13, not a multiple of three,
// adds one: 161 hits on 81 pages. Its capital N is found because the search ignores case.
std::string needle_document() {
  std::vector<std::vector<std::string>> lines;
  for (int page = 0; page < kNeedlePages; ++page) {
    if (page % 3 == 0) lines.push_back({"a needle in the hay,", "and another needle"});
    else if (page == 13) lines.push_back({"Needle alone"});
    else lines.push_back({"only hay here"});
  }
  return make_text_pdf(lines);
}

DriverJson search_request(int id, int channel, int from_page) {
  return request(id, "pdf_search_start",
                 {{"doc", 1}, {"query", "needle"}, {"fromPage", from_page}, {"onEvent", {{"__channel", channel}}}});
}

DriverJson wait_for(int channel) { return DriverJson{{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// A first search, the same search again, a page turned, and a search of the
// changed document (its text read from a save of the change).
std::vector<std::vector<std::string>> search_events(const fs::path& file, std::vector<std::string> environment) {
  // The searches start at pages 200, 0 and 7, yet each is expected to find all 161 hits, so the
  // start page changes the order of events and not their number. Each wait stands before the next
  // step, so the rotation comes after the second search.
  DriverOptions options;
  options.environment = std::move(environment);
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}), search_request(2, 1, 200),
                               wait_for(1), search_request(3, 2, 0), wait_for(2),
                               request(4, "pdf_pages_rotate", {{"doc", 1}, {"pages", {13, 14}}, {"degrees", 90}}),
                               search_request(5, 3, 7), wait_for(3)},
                              options);
  EXPECT_EQ(run.exit_code, 0);
  // If the rotation failed, the third search would run on the unchanged document and prove nothing
  // about changed ones.
  EXPECT_TRUE(run.reply(4).contains("ok")) << run.reply(4).dump();
  std::vector<std::vector<std::string>> events(3);
  for (int channel = 1; channel <= 3; ++channel) {
    for (const auto& event : run.channel_events(channel)) events[channel - 1].push_back(event.dump());
  }
  return events;
}

}  // namespace

TEST(SearchWithTextHelpers, SameEventsWithAndWithoutHelpers) {
  const fs::path dir = fresh_test_dir("search-helpers");
  const fs::path file = write_fixture(dir / "needles.pdf", needle_document());
  const auto alone = search_events(file, {std::string("QUORVANE_TEXT_WORKER=")});
  const auto helped = search_events(file, {std::string("QUORVANE_TEXT_WORKER=") + QV_TEXT_WORKER});
  EXPECT_EQ(helped, alone);
  for (const auto& events : alone) {
    // 81 events for pages with hits, 40 for progress over the 240 pages, and one at the end. The
    // rotation of pages 13 and 14 leaves these numbers as they are.
    ASSERT_EQ(events.size(), 81u + 40u + 1u);  // pages with hits, batches, the end
    EXPECT_EQ(events.back(), R"({"type":"done","totalHits":161,"truncated":false})");
  }

  // Helpers that crash (on page 3) or answer garbage (on page 30) cost at
  // most the hits of the pages they were sent; every event sent is one the
  // engine alone sends, in the same order, and every search ends.
  const auto failing = search_events(file, {std::string("QUORVANE_TEXT_WORKER=") + QV_FAILING_TEXT_WORKER,
                                            "QV_FAILING_WORKER_CRASH=3", "QV_FAILING_WORKER_GARBAGE=30"});
  for (size_t search = 0; search < 3; ++search) {
    const auto& events = failing[search];
    const auto& reference = alone[search];
    ASSERT_FALSE(events.empty());
    // Only the type is compared, since the total may be lower once pages are lost.
    EXPECT_TRUE(events.back().starts_with(R"({"type":"done")")) << events.back();
    size_t at = 0, lost = 0;
    // Walks both lists in step and leaves out the final event. Reference events passed over to
    // reach a match are the lost ones, and they may be hits but not progress. If the reference
    // runs out, the event was either unknown or out of order.
    for (size_t i = 0; i + 1 < events.size(); ++i) {
      while (at < reference.size() && reference[at] != events[i]) {
        lost += reference[at].starts_with(R"({"type":"hits")");
        EXPECT_FALSE(reference[at].starts_with(R"({"type":"progress")")) << search << ": " << reference[at];
        ++at;
      }
      ASSERT_LT(at, reference.size()) << search << ": not sent without helpers: " << events[i];
      ++at;
    }
    // Two helpers can fail in a search, one on each page, and each costs at most eight pages.
    EXPECT_LE(lost, 16u) << search;
  }
}
