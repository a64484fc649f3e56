// The recent-files library and bookmarks through the headless driver: the
// commands, the file "library.json" they write, and how a start reads it.

#include <gtest/gtest.h>

#include <chrono>

#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The tests send lists of requests to the program through run_driver and check the answers by
// request id, under "ok" or "err". Several also read library.json afterwards, byte for byte, or
// seed it before the start. Requests in one list work on the same library in memory, so their
// order matters. A library passes from one run to the next through the file, when both runs are
// given the same home. The small builders below keep the request lists short, and the current time
// in whole seconds brackets the stored opening times.
uint64_t now_seconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

fs::path library_file(const fs::path& home) { return driver_data_dir(home) / "library.json"; }

// A home folder whose library file holds text before the first run.
fs::path home_with_library(const std::string& name, const std::string& text) {
  // No run has taken place yet, so the data folder has to be made here before the file can go into
  // it.
  const fs::path home = fresh_test_dir(name);
  fs::create_directories(driver_data_dir(home));
  write_fixture(library_file(home), text);
  return home;
}

// Builds the request without sending it. The id may be a number or a string, and the page count is
// signed so that a test can also send a value the command has to refuse.
DriverJson touch(const DriverJson& id, const std::string& path, const std::string& name, int64_t page_count) {
  return request(id, "library_touch", {{"path", path}, {"name", name}, {"pageCount", page_count}});
}

// The answer to this request is the path's whole bookmark list after the change, not just the page
// that was switched.
DriverJson toggle(const DriverJson& id, const std::string& path, int64_t page) {
  return request(id, "bookmarks_toggle", {{"path", path}, {"page", page}});
}

// text with the number after each "openedAt": replaced by T; the numbers
// are returned in order.
std::vector<uint64_t> mask_opened_at(std::string& text) {
  const std::string key = "\"openedAt\": ";
  std::vector<uint64_t> values;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    // The position now stands on the first digit. Replacing the digits changes the length behind
    // this point but not the point itself, so the next search can go on from it.
    at += key.size();
    const size_t end = text.find_first_not_of("0123456789", at);
    // If something other than a digit follows the key, stoull throws and the test fails, so a
    // malformed time is not masked unnoticed.
    values.push_back(std::stoull(text.substr(at, end - at)));
    text.replace(at, end - at, "T");
  }
  return values;
}

// The paths of a "library_recent" answer, in order.
std::vector<std::string> recent_paths(const DriverJson& items) {
  std::vector<std::string> paths;
  for (const auto& item : items) paths.push_back(item["path"]);
  return paths;
}

}  // namespace

TEST(Library, WritesTheFileAsLaidOutAndReadsItBackAtTheNextStart) {
  const fs::path home = fresh_test_dir("library-layout");
  // One name with the kinds of characters JSON treats differently: letters beyond ASCII, a quote,
  // a backslash, control characters with and without a short escape, and a slash that needs none.
  const std::string odd_name = "\xC3\x9Cn\xC3\xAF \"quoted\" back\\slash\ttab\x01\x1f\b\f\n\r/end";
  const uint64_t before = now_seconds();
  // Requests 5 and 6 open both files again, which puts second.pdf back in front and gives
  // first.pdf its new name and page count. Request 4 names a path that is not in the list and must
  // not add it.
  const auto run = run_driver({touch(1, "/docs/first.pdf", "First", 3),
                               touch(2, "/docs/second.pdf", odd_name, 12),
                               request(3, "library_last_page", {{"path", "/docs/second.pdf"}, {"page", 7}}),
                               request(4, "library_last_page", {{"path", "/docs/unknown.pdf"}, {"page", 2}}),
                               touch(5, "/docs/first.pdf", "First again", 4),
                               touch(6, "/docs/second.pdf", odd_name, 12),
                               toggle(7, "/docs/second.pdf", 7),
                               toggle(8, "/docs/second.pdf", 1),
                               toggle(9, "/docs/second.pdf", 4),
                               toggle(10, "/docs/second.pdf", 7),
                               toggle(11, "/docs/a.pdf", 0),
                               toggle(12, "/docs/a.pdf", 0),
                               toggle(13, "/docs/B.pdf", 2)},
                              {.home = home});
  const uint64_t after = now_seconds();
  ASSERT_EQ(run.exit_code, 0);
  // Opening a document answers the last page stored for it: 0 at first, and 7 for second.pdf once
  // request 3 has set it. Each toggle answers the sorted list, so page 7 appears, is joined by 1
  // and 4, and goes again with request 10. Setting a last page answers null whether the path is
  // known or not.
  const std::vector<DriverJson> answers = {0, 0, nullptr, nullptr, 0, 7, {7}, {1, 7}, {1, 4, 7}, {1, 4},
                                           {0}, DriverJson::array(), {2}};
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(run.reply(i + 1)["ok"], answers[i]) << "request " << i + 1 << ": " << run.reply(i + 1).dump();
  }

  // The data folder did not exist; the first change created it.
  std::string text = read_file_bytes(library_file(home));
  const auto opened_at = mask_opened_at(text);
  // One time per recent entry: the second opening of a path replaces its entry instead of adding
  // another.
  ASSERT_EQ(opened_at.size(), 2u);
  for (uint64_t seconds : opened_at) {
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
  }
  EXPECT_EQ(text, "{\n"
                  "  \"recent\": [\n"
                  "    {\n"
                  "      \"path\": \"/docs/second.pdf\",\n"
                  "      \"name\": \"\xC3\x9Cn\xC3\xAF \\\"quoted\\\" back\\\\slash\\ttab\\u0001\\u001f\\b\\f\\n\\r/end\",\n"
                  "      \"openedAt\": T,\n"
                  "      \"pageCount\": 12,\n"
                  "      \"lastPage\": 7\n"
                  "    },\n"
                  "    {\n"
                  "      \"path\": \"/docs/first.pdf\",\n"
                  "      \"name\": \"First again\",\n"
                  "      \"openedAt\": T,\n"
                  "      \"pageCount\": 4,\n"
                  "      \"lastPage\": 0\n"
                  "    }\n"
                  "  ],\n"
                  "  \"bookmarks\": {\n"
                  "    \"/docs/B.pdf\": [\n"
                  "      2\n"
                  "    ],\n"
                  "    \"/docs/second.pdf\": [\n"
                  "      1,\n"
                  "      4\n"
                  "    ]\n"
                  "  }\n"
                  "}");

  // The next start reads it; reading commands write nothing.
  const std::string written = read_file_bytes(library_file(home));
  // This is a new run on the same home, so what it knows about these documents comes from the
  // file.
  const auto next = run_driver({request(1, "library_recent"),
                                request(2, "bookmarks_get", {{"path", "/docs/second.pdf"}}),
                                request(3, "bookmarks_get", {{"path", "/docs/a.pdf"}})},
                               {.home = home});
  const auto& recent = next.reply(1)["ok"];
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0]["name"], odd_name);
  std::vector<std::string> keys;
  for (auto it = recent[0].begin(); it != recent[0].end(); ++it) keys.push_back(it.key());
  // The order of the keys is part of the answer. The last one, "exists", is not in the file; it is
  // added when the list is asked for.
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "openedAt", "pageCount", "lastPage", "exists"}));
  EXPECT_EQ(recent[0]["lastPage"], 7);
  EXPECT_EQ(recent[0]["exists"], false);
  EXPECT_EQ(recent[1]["pageCount"], 4);
  EXPECT_EQ(next.reply(2)["ok"], DriverJson({1, 4}));
  // A path whose bookmarks are gone answers an empty list and not an error.
  EXPECT_EQ(next.reply(3)["ok"], DriverJson::array());
  // Guards against a start or a read that writes the file again, even with equal content laid out
  // differently.
  EXPECT_EQ(read_file_bytes(library_file(home)), written);
}

TEST(Library, KeepsTheThirtyNewestAndForgetsOrClearsWithoutTouchingBookmarks) {
  std::vector<DriverJson> requests;
  // These are 31 openings, one more than the list keeps. Numbering from 100 gives every path the
  // same length, and the page count i shows which opening an entry came from.
  for (int i = 0; i <= 30; ++i) {
    requests.push_back(touch("touch" + std::to_string(i), "/r/" + std::to_string(100 + i) + ".pdf", "R", i));
  }
  requests.push_back(request("recent", "library_recent"));
  // The bookmark is set before the path is forgotten and the list is cleared, so the last request
  // shows that it outlives both.
  requests.push_back(toggle("mark", "/r/120.pdf", 3));
  requests.push_back(request("forget", "library_forget", {{"path", "/r/120.pdf"}}));
  requests.push_back(request("forgotten", "library_recent"));
  requests.push_back(request("clear", "library_clear_recent"));
  requests.push_back(request("cleared", "library_recent"));
  requests.push_back(request("marks", "bookmarks_get", {{"path", "/r/120.pdf"}}));
  const auto run = run_driver(requests);

  const auto& recent = run.reply("recent")["ok"];
  ASSERT_EQ(recent.size(), 30u);
  EXPECT_EQ(recent.front()["path"], "/r/130.pdf");
  EXPECT_EQ(recent.front()["pageCount"], 30);
  EXPECT_EQ(recent.back()["path"], "/r/101.pdf");  // /r/100.pdf, opened first, is gone
  auto forgotten = recent_paths(run.reply("forgotten")["ok"]);
  EXPECT_EQ(forgotten.size(), 29u);
  EXPECT_EQ(std::count(forgotten.begin(), forgotten.end(), "/r/120.pdf"), 0);
  // The list runs from 130 down to 101, so 121 is at index 9. With 120 taken out, 119 moves up to
  // index 10 and the order of the others is kept.
  EXPECT_EQ(forgotten[9], "/r/121.pdf");
  EXPECT_EQ(forgotten[10], "/r/119.pdf");
  EXPECT_EQ(run.reply("forget")["ok"], nullptr);
  EXPECT_EQ(run.reply("clear")["ok"], nullptr);
  EXPECT_EQ(run.reply("cleared")["ok"], DriverJson::array());
  EXPECT_EQ(run.reply("marks")["ok"], DriverJson({3}));
}

TEST(Library, RefusesMalformedArgumentsWithTheShellsText) {
  // Each of the first four requests has one wrong argument: a value out of range, a missing key, a
  // string for a number and a number for a string. The last one then shows that the refused calls
  // left no entry behind.
  const auto run = run_driver({touch(1, "/a.pdf", "A", -1),
                               request(2, "library_touch", {{"path", "/a.pdf"}, {"pageCount", 1}}),
                               request(3, "bookmarks_toggle", {{"path", "/a.pdf"}, {"page", "3"}}),
                               request(4, "library_last_page", {{"path", 5}, {"page", 1}}),
                               request(5, "library_recent")});
  // The whole message is compared: first the argument and the command, then the reason. A number
  // outside the range is an invalid value, while something of another kind is an invalid type.
  EXPECT_EQ(run.reply(1)["err"],
            "invalid args `pageCount` for command `library_touch`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(run.reply(2)["err"],
            "invalid args `name` for command `library_touch`: command library_touch missing required key name");
  EXPECT_EQ(run.reply(3)["err"],
            "invalid args `page` for command `bookmarks_toggle`: invalid type: string \"3\", expected u32");
  EXPECT_EQ(run.reply(4)["err"],
            "invalid args `path` for command `library_last_page`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(run.reply(5)["ok"], DriverJson::array());  // nothing was changed
}

TEST(Library, AFileThatHoldsAPathTwiceIsChangedAtTheFirstEntry) {
  // The program itself keeps one entry per path, so a file like this has to be written by hand.
  // The different last pages, 3 and 9, show which of the two entries a command used.
  const std::string text = R"({"recent": [
      {"path": "/d/x.pdf", "name": "X1", "openedAt": 5, "pageCount": 2, "lastPage": 3},
      {"path": "/d/y.pdf", "name": "Y", "openedAt": 4, "pageCount": 1, "lastPage": 1},
      {"path": "/d/x.pdf", "name": "X2", "openedAt": 3, "pageCount": 2, "lastPage": 9}]})";
  const auto changed = run_driver({request(1, "library_last_page", {{"path", "/d/x.pdf"}, {"page", 6}}),
                                   request(2, "library_recent"),
                                   touch(3, "/d/x.pdf", "X", 2),
                                   request(4, "library_recent")},
                                  {.home = home_with_library("library-repeated", text)});
  const auto& after_last_page = changed.reply(2)["ok"];
  ASSERT_EQ(after_last_page.size(), 3u);
  EXPECT_EQ(after_last_page[0]["lastPage"], 6);
  // The third entry keeps its 9: setting the page stops at the first entry with the path.
  EXPECT_EQ(after_last_page[2]["lastPage"], 9);
  EXPECT_EQ(changed.reply(3)["ok"], 6);
  // Opening the document answers the page of the first entry, 6, and then replaces both old
  // entries with a single new one in front.
  EXPECT_EQ(recent_paths(changed.reply(4)["ok"]), (std::vector<std::string>{"/d/x.pdf", "/d/y.pdf"}));

  // The second run gets its home written anew, so it starts from the repeated entries again and
  // not from what the first run saved. Forgetting removes both of them.
  const auto forgotten = run_driver({request(1, "library_forget", {{"path", "/d/x.pdf"}}),
                                     request(2, "library_recent")},
                                    {.home = home_with_library("library-repeated", text)});
  EXPECT_EQ(recent_paths(forgotten.reply(2)["ok"]), (std::vector<std::string>{"/d/y.pdf"}));
}

TEST(Library, KeepsAtMostFiveHundredBookmarkedPathsDroppingTheFirstInByteOrder) {
  DriverJson bookmarks = DriverJson::object();
  // Paths 1000 to 1499 fill the limit exactly, so the next new path pushes one out. Four digits
  // each make byte order the same as number order.
  for (int i = 0; i < 500; ++i) bookmarks["/p/" + std::to_string(1000 + i) + ".pdf"] = {0};
  const fs::path home = home_with_library("library-bookmark-limit", DriverJson{{"bookmarks", bookmarks}}.dump());
  // Adding 2000 makes 501 paths and drops 1000, the first in byte order, while 1001 stays. Age
  // plays no part: /a.pdf is the newest path and still the one to go, because it sorts before /p.
  const auto run = run_driver({toggle(1, "/p/2000.pdf", 3),
                               request(2, "bookmarks_get", {{"path", "/p/1000.pdf"}}),
                               request(3, "bookmarks_get", {{"path", "/p/1001.pdf"}}),
                               toggle(4, "/a.pdf", 1),  // sorts first, so it is the one dropped
                               request(5, "bookmarks_get", {{"path", "/a.pdf"}}),
                               request(6, "bookmarks_get", {{"path", "/p/2000.pdf"}})},
                              {.home = home});
  EXPECT_EQ(run.reply(1)["ok"], DriverJson({3}));
  EXPECT_EQ(run.reply(2)["ok"], DriverJson::array());
  EXPECT_EQ(run.reply(3)["ok"], DriverJson({0}));
  // The toggle still answers the list with the new page, although the path has already lost its
  // place by the next request.
  EXPECT_EQ(run.reply(4)["ok"], DriverJson({1}));
  EXPECT_EQ(run.reply(5)["ok"], DriverJson::array());
  EXPECT_EQ(run.reply(6)["ok"], DriverJson({3}));
  const auto stored = DriverJson::parse(read_file_bytes(library_file(home)))["bookmarks"];
  EXPECT_EQ(stored.size(), 500u);
  // The file keeps the paths in byte order, so its first key is the lowest one left. It also shows
  // that the second toggle cost none of the /p paths.
  EXPECT_EQ(stored.begin().key(), "/p/1001.pdf");
  EXPECT_FALSE(stored.contains("/a.pdf"));
}

TEST(Library, ReadsWhatItCanAndLeavesADamagedFileAloneUntilTheNextChange) {
  const std::string valid = R"({"recent": [{"path": "/a.pdf", "name": "A", "openedAt": 1, "pageCount": 2, "lastPage": 1}]})";
  struct Case {
    // What library.json holds before the start. The file must still hold exactly this text after
    // the run.
    std::string text;
    // The "library_recent" answer without "exists" and the bookmarks of
    // /b.pdf; both empty for a file that cannot be used.
    std::string recent = "[]";
    std::string bookmarks = "[]";
  };
  // An entry needs a path, a name and a time; the page count and last page default to 0. Unknown
  // keys are skipped, but a repeated known key makes the file unusable, and one bad entry costs
  // the whole file. Page numbers go up to 4294967295, and one more is refused. Blanks and line
  // ends may follow the value, other text may not. Bookmark lists come back as stored, unsorted
  // and with repeats, and of two lists for one path the last counts. Objects may also be written
  // as arrays, with the values in field order.
  const std::vector<Case> cases = {
      // Not usable: empty library, file kept as it is.
      {valid + "x"},
      {"not json"},
      {""},
      {R"({"recent": [{"path": "/a.pdf", "name": "A", "pageCount": 1}]})"},
      {R"({"recent": [{"path": "/a.pdf", "name": "A", "openedAt": 1, "lastPage": -1}]})"},
      {R"({"recent": [{"path": "/a.pdf", "name": "A", "openedAt": 1, "lastPage": 1.5}]})"},
      {R"({"recent": [{"path": "/a.pdf", "name": "A", "openedAt": "1"}]})"},
      {R"({"recent": [{"path": "/a.pdf", "name": "A", "name": "B", "openedAt": 1}]})"},
      {R"({"recent": [], "recent": []})"},
      {R"({"recent": null})"},
      {R"({"recent": {}})"},
      {R"({"recent": [], "bookmarks": {"/b.pdf": [-1]}})"},
      {R"({"recent": [], "bookmarks": {"/b.pdf": [4294967296]}})"},
      {R"([["/a.pdf", "A"]])"},
      {R"([[], {}, []])"},
      {"[]\n{}"},
      // Usable.
      {valid + " \n\t\r", R"([{"path":"/a.pdf","name":"A","openedAt":1,"pageCount":2,"lastPage":1}])"},
      {R"({"recent": [{"path": "/a.pdf", "name": "A", "openedAt": 18446744073709551615}]})",
       R"([{"path":"/a.pdf","name":"A","openedAt":18446744073709551615,"pageCount":0,"lastPage":0}])"},
      {R"({"bookmarks": {"/b.pdf": [4294967295, 2, 2]}})", "[]", "[4294967295,2,2]"},
      {R"({"bookmarks": {"/b.pdf": [1], "/b.pdf": [2, 3]}})", "[]", "[2,3]"},
      {R"({"version": 9, "recent": [{"path": "/a.pdf", "name": "A", "openedAt": 1, "extra": {}}]})",
       R"([{"path":"/a.pdf","name":"A","openedAt":1,"pageCount":0,"lastPage":0}])"},
      {R"([[["/a.pdf", "A", 5, 2], ["/c.pdf", "C", 6, 3, 1]], {"/b.pdf": [7]}])",
       R"([{"path":"/a.pdf","name":"A","openedAt":5,"pageCount":2,"lastPage":0},)"
       R"({"path":"/c.pdf","name":"C","openedAt":6,"pageCount":3,"lastPage":1}])",
       "[7]"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // Every case gets a home of its own, named by its number, so that no file is left over from
    // the case before.
    const fs::path home = home_with_library("library-read-" + std::to_string(i), c.text);
    const auto run = run_driver({request(1, "library_recent"), request(2, "bookmarks_get", {{"path", "/b.pdf"}})},
                                {.home = home});
    // A file that cannot be read must not keep the program from starting.
    ASSERT_EQ(run.exit_code, 0) << c.text;
    DriverJson recent = run.reply(1)["ok"];
    // The expected answers list just the stored fields, while "exists" depends on the machine the
    // test runs on.
    for (auto& item : recent) item.erase("exists");
    EXPECT_EQ(recent, DriverJson::parse(c.recent)) << c.text;
    EXPECT_EQ(run.reply(2)["ok"], DriverJson::parse(c.bookmarks)) << c.text;
    EXPECT_EQ(read_file_bytes(library_file(home)), c.text) << "start-up or a read changed the file";
  }

  // The first change, even one that changes nothing in memory, replaces the
  // damaged file with the library in memory.
  const fs::path home = home_with_library("library-damaged-then-changed", valid + "x");
  // The damaged file gave an empty library, so /a.pdf is unknown and this request has no entry to
  // change. It still saves, which is how the old text gets replaced.
  const auto changed = run_driver({request(1, "library_last_page", {{"path", "/a.pdf"}, {"page", 5}})}, {.home = home});
  EXPECT_EQ(changed.reply(1)["ok"], nullptr);
  // Empty lists and objects are written on one line. The entry for /a.pdf that stood in the
  // damaged text is lost at this point.
  EXPECT_EQ(read_file_bytes(library_file(home)), "{\n  \"recent\": [],\n  \"bookmarks\": {}\n}");
}

TEST(Library, RecentReportsWhichPathsNameARegularFile) {
  const fs::path dir = fresh_test_dir("library-exists");
  write_fixture(dir / "file.pdf", "x");
  fs::create_directories(dir / "folder.pdf");
  fs::create_symlink(dir / "file.pdf", dir / "link.pdf");
  // The target of this link is not there, and a link can be made without it. It differs from the
  // link above only in that, so the pair shows that links are followed to what they point to.
  fs::create_symlink(dir / "gone.pdf", dir / "broken.pdf");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"file.pdf", true}, {"link.pdf", true}, {"folder.pdf", false}, {"broken.pdf", false}, {"missing.pdf", false}};
  std::vector<DriverJson> requests;
  // The file name serves as request id and as document name, so that an answer can be traced back
  // to its case.
  for (const auto& [name, exists] : cases) requests.push_back(touch(name, (dir / name).string(), name, 1));
  requests.push_back(request("recent", "library_recent"));
  const auto run = run_driver(requests);
  const auto& recent = run.reply("recent")["ok"];
  ASSERT_EQ(recent.size(), cases.size());
  for (const auto& item : recent) {
    // The list comes newest first, the reverse of the table, so each item is looked up by name and
    // not by index.
    const auto found = std::find_if(cases.begin(), cases.end(), [&](const auto& c) { return c.first == item["name"]; });
    // This has to end the test on a miss, because the next line reads through found.
    ASSERT_NE(found, cases.end());
    EXPECT_EQ(item["exists"], found->second) << found->first;
  }
}

TEST(Library, ChangesStillAnswerWhenTheDataFolderCannotBeCreated) {
  const fs::path dir = fresh_test_dir("library-unwritable");
  // An ordinary file stands where the data folder's parent should be, and no folder can be created
  // below a file. That makes saving fail without touching any permissions.
  const fs::path blocker = write_fixture(dir / "not-a-folder", "x");
  const auto run = run_driver({touch(1, "/a.pdf", "A", 4), toggle(2, "/a.pdf", 1), request(3, "library_recent")},
                              {.environment = {"XDG_DATA_HOME=" + blocker.string()}});
  ASSERT_EQ(run.exit_code, 0);
  // The answers are the same as with a working folder: 0 for a document opened for the first time,
  // then the new bookmark list. The list of recent files comes from memory, so it holds the entry
  // although nothing could be saved.
  EXPECT_EQ(run.reply(1)["ok"], 0);
  EXPECT_EQ(run.reply(2)["ok"], DriverJson({1}));
  EXPECT_EQ(recent_paths(run.reply(3)["ok"]), std::vector<std::string>{"/a.pdf"});
}
