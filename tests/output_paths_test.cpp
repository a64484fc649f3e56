// Commands that write files the user names: an empty path is refused with
// "EMPTY_PATH" before anything is written (an export to "" used to write the
// hidden file ".txt" in the working folder), while a relative path keeps
// meaning the working folder.

#include <gtest/gtest.h>

#include <functional>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"

namespace fs = std::filesystem;

namespace {

// Builds the value a request passes as "onEvent". The number ties three places together: this
// argument, the wait on the same channel and the later look-up with channel_events, so all three
// have to use the same n.
DriverJson channel(int n) { return {{"__channel", n}}; }

// Carries no "id", so there is no reply to look up for it; what happened on the channel is read
// through channel_events.
DriverJson wait_for(int n) { return {{"cmd", "@wait"}, {"args", {{"channel", n}}}}; }

// Lists one level only and does not descend into subfolders. Hidden names such as ".txt" are
// listed like any other, which the checks for stray output depend on. The order of a
// directory_iterator is unspecified, so a caller that expects more than one name has to sort.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace

TEST(OutputPaths, EveryCommandThatWritesAFileRefusesAnEmptyPath) {
  const fs::path dir = fresh_test_dir("output-paths-empty");
  const fs::path source = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  // A real one-pixel image, so that the empty path is the only thing wrong with the images
  // request.
  const fs::path image = write_fixture(dir / "dot.png", encode_rgb_png(1, 1, {0, 0, 0}));
  // The working folder is kept apart from the fixtures: two.pdf and dot.png lie one level up and
  // do not show in its listing.
  const fs::path work = dir / "work";
  fs::create_directories(work);

  // Complete labels and a well-formed comparison keep the report request from being refused for
  // anything but its path.
  const DriverJson labels = {{"title", "Report"}, {"original", "A"},         {"revised", "B"},
                             {"summary", "None"}, {"page", "Page {n}"},      {"kinds", DriverJson::object()},
                             {"nameA", "a.pdf"},  {"nameB", "b.pdf"}};
  // Matches the report request below, which compares document 1 with itself: two pages on each
  // side, paired 0 with 0 and 1 with 1, and no changes.
  const DriverJson comparison = {
      {"pagesA", 2}, {"pagesB", 2}, {"pairs", {{0, 0}, {1, 1}}}, {"changes", DriverJson::array()}};
  // The empty path does not sit in the same place in each request: the size reduction takes it
  // inside "options" and the split takes it as "dir". Each command that reports through "onEvent"
  // has a channel of its own, 1 to 5, so an unexpected event can be traced to its command.
  const std::vector<DriverJson> refused = {
      request("save-as", "pdf_save_as", {{"doc", 1}, {"path", ""}}),
      request("export-txt", "pdf_export_start",
              {{"doc", 1}, {"options", {{"kind", "txt"}}}, {"path", ""}, {"onEvent", channel(1)}}),
      request("export-png", "pdf_export_start",
              {{"doc", 1}, {"options", {{"kind", "png"}}}, {"path", ""}, {"onEvent", channel(2)}}),
      request("images", "pdf_images_to_pdf_start",
              {{"images", {image.string()}}, {"path", ""}, {"onEvent", channel(3)}}),
      request("report", "pdf_compare_report_start",
              {{"a", 1}, {"b", 1}, {"result", comparison}, {"labels", labels}, {"path", ""}, {"onEvent", channel(4)}}),
      request("optimize", "pdf_optimize_start", {{"doc", 1}, {"options", {{"path", ""}}}, {"onEvent", channel(5)}}),
      request("extract", "pdf_pages_extract", {{"doc", 1}, {"pages", {0}}, {"path", ""}}),
      request("split", "pdf_pages_split", {{"doc", 1}, {"mode", {{"mode", "every"}, {"pages", 1}}}, {"dir", ""}}),
      request("merge", "pdf_merge_files", {{"paths", {source.string(), source.string()}}, {"path", ""}}),
  };
  // The open has to come first: the requests after it name the document as 1, the id given to the
  // first successful open.
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", source.string()}})};
  requests.insert(requests.end(), refused.begin(), refused.end());
  // The refused jobs are waited for as well, so that one which started after all can report before
  // the run ends; otherwise the check for silent channels below would prove little.
  for (int n = 1; n <= 5; ++n) requests.push_back(wait_for(n));
  // The same through relative paths: written in the working folder.
  requests.push_back(request("relative-export", "pdf_export_start",
                             {{"doc", 1}, {"options", {{"kind", "txt"}}}, {"path", "notes"}, {"onEvent", channel(6)}}));
  // The export reports its end through the channel, so notes.txt is only sure to be complete after
  // this wait.
  requests.push_back(wait_for(6));
  requests.push_back(request("relative-save-as", "pdf_save_as", {{"doc", 1}, {"path", "copy.pdf"}}));

  // The prefix makes the work folder the driver's working folder, which is where an empty or
  // relative path would lead. With && the driver does not start at all if the change of folder
  // fails.
  const auto run = run_driver(requests, {.command_prefix = "cd '" + work.string() + "' &&"});
  ASSERT_EQ(run.exit_code, 0);
  // The refused requests are kept in a list of their own so that their ids can be read back here;
  // a command added to the list is checked without further changes.
  for (const DriverJson& refusal : refused) {
    const DriverJson& id = refusal["id"];
    EXPECT_EQ(run.error_code(id), "EMPTY_PATH") << id;
    EXPECT_FALSE(run.reply(id)["err"]["message"].get<std::string>().empty()) << id;
  }
  // The refusal has to come as the reply to the start request, not as an error event from a job
  // already running.
  for (int n = 1; n <= 5; ++n) EXPECT_TRUE(run.channel_events(n).empty()) << "channel " << n;

  // Nothing but the two relative outputs appeared in the working folder.
  EXPECT_EQ(run.channel_events(6).back()["outputs"], DriverJson({"notes.txt"}));
  ASSERT_TRUE(run.reply("relative-save-as").contains("ok")) << run.reply("relative-save-as").dump();
  auto names = entries_of(work);
  std::sort(names.begin(), names.end());
  // The whole listing is compared, so a hidden leftover such as ".txt" fails here too. The export
  // was given "notes" and added the extension itself.
  EXPECT_EQ(names, (std::vector<std::string>{"copy.pdf", "notes.txt"}));
  // The first page of the lettered fixture shows an "A". Finding it in the very first byte also
  // shows that no byte order mark comes before the text.
  EXPECT_EQ(read_file_bytes(work / "notes.txt").substr(0, 1), "A");
}

// A path that names a folder, or whose file name is blank, names no file: a
// Markdown, DOCX, text or PNG export and a size reduction to "folder/" wrote
// "folder/.md", ".docx", ".txt", ".png" and ".pdf", and a size reduction to
// " " wrote " .pdf". Each command refuses them as it refuses an empty path,
// and nothing is written. A save onto a folder says so.
TEST(OutputPaths, PathsThatNameAFolderOrABlankFileAreRefusedAndWriteNothing) {
  const fs::path dir = fresh_test_dir("output-paths-folders");
  const fs::path source = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  const fs::path image = write_fixture(dir / "dot.png", encode_rgb_png(1, 1, {0, 0, 0}));
  const fs::path work = dir / "work";
  const fs::path folder = work / "folder";
  // The folder really exists, so "folder/" names something on disk and a wrongly accepted path
  // could be written to. This call creates the work folder on the way.
  fs::create_directories(folder);

  const DriverJson labels = {{"title", "Report"}, {"original", "A"},    {"revised", "B"},     {"summary", "None"},
                             {"page", "Page {n}"}, {"kinds", DriverJson::object()}, {"nameA", "a.pdf"}, {"nameB", "b.pdf"}};
  const DriverJson comparison = {
      {"pagesA", 2}, {"pagesB", 2}, {"pairs", {{0, 0}, {1, 1}}}, {"changes", DriverJson::array()}};
  // Shared by reference between the builders that start jobs; each call takes the next number, so
  // no two jobs share a channel. Seven of the ten builders use it, and with six paths it ends at
  // 42.
  int channels = 0;
  // Every command that writes a file, given the path.
  std::vector<std::function<DriverJson(const std::string&, const std::string&)>> commands = {
      [](const std::string& id, const std::string& path) {
        return request(id, "pdf_save_as", {{"doc", 1}, {"path", path}});
      },
      [&](const std::string& id, const std::string& path) {
        return request(id, "pdf_optimize_start", {{"doc", 1}, {"options", {{"path", path}}}, {"onEvent", channel(++channels)}});
      },
      [&](const std::string& id, const std::string& path) {
        return request(id, "pdf_images_to_pdf_start", {{"images", {image.string()}}, {"path", path}, {"onEvent", channel(++channels)}});
      },
      [&](const std::string& id, const std::string& path) {
        return request(id, "pdf_compare_report_start",
                       {{"a", 1}, {"b", 1}, {"result", comparison}, {"labels", labels}, {"path", path}, {"onEvent", channel(++channels)}});
      },
      [](const std::string& id, const std::string& path) {
        return request(id, "pdf_pages_extract", {{"doc", 1}, {"pages", {0}}, {"path", path}});
      },
      [&](const std::string& id, const std::string& path) {
        return request(id, "pdf_merge_files", {{"paths", {source.string(), source.string()}}, {"path", path}});
      },
  };
  for (const char* kind : {"md", "docx", "txt", "png"}) {
    // The kind is captured by value because the loop variable is gone by the time the builder is
    // called; the channel counter and the fixtures outlive the list and are captured by reference.
    commands.push_back([&, kind](const std::string& id, const std::string& path) {
      return request(id, "pdf_export_start",
                     {{"doc", 1}, {"options", {{"kind", kind}}}, {"path", path}, {"onEvent", channel(++channels)}});
    });
  }
  std::vector<DriverJson> refused;
  // The order of the first two paths matters: the message checks below expect "folder/" first and
  // " " second.
  for (const std::string path : {"folder/", " ", "folder/ ", "folder/\t", "folder/.", "folder/.."}) {
    for (const auto& command : commands) {
      // The running count keeps the ids unique, and the quoted path makes blanks visible in a
      // failure, as in "refused 10 ' '".
      refused.push_back(command("refused " + std::to_string(refused.size()) + " '" + path + "'", path));
    }
  }
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", source.string()}})};
  requests.insert(requests.end(), refused.begin(), refused.end());
  // The counter has its final value only after the builders have run, so this loop has to follow
  // them.
  for (int n = 1; n <= channels; ++n) requests.push_back(wait_for(n));
  // Unlike "folder/", this path has no trailing slash and its last part is not blank, so it gets
  // past the check for a missing file name and is refused with another code.
  requests.push_back(request("onto-folder", "pdf_save_as", {{"doc", 1}, {"path", folder.string()}}));
  requests.push_back(request("not-pdf", "pdf_save_as", {{"doc", 1}, {"path", "notes.txt"}}));

  const auto run = run_driver(requests, {.command_prefix = "cd '" + work.string() + "' &&"});
  ASSERT_EQ(run.exit_code, 0);
  for (const DriverJson& refusal : refused) {
    const DriverJson& id = refusal["id"];
    EXPECT_EQ(run.error_code(id), "EMPTY_PATH") << id;
  }
  for (int n = 1; n <= channels; ++n) EXPECT_TRUE(run.channel_events(n).empty()) << "channel " << n;
  EXPECT_EQ(run.reply(refused.front()["id"])["err"]["message"], "the output path names a folder, not a file");
  // Each path fills a block of commands.size() entries, so this index is the first command, the
  // save, with the second path, " ".
  EXPECT_EQ(run.reply(refused[commands.size()]["id"])["err"]["message"],
            "the output path's file name is blank");

  // A save onto a folder, and to a name without .pdf, say what is wrong.
  EXPECT_EQ(run.error_code("onto-folder"), "NOT_A_PDF");
  EXPECT_EQ(run.reply("onto-folder")["err"]["message"], "the path names a folder, not a PDF file");
  EXPECT_EQ(run.error_code("not-pdf"), "NOT_A_PDF");
  EXPECT_EQ(run.reply("not-pdf")["err"]["message"], "the file name does not end in .pdf");

  // Nothing was written, hidden or not.
  EXPECT_EQ(entries_of(work), std::vector<std::string>{"folder"});
  // The listing of the work folder does not descend, so a file such as "folder/.md" would only
  // show up here.
  EXPECT_TRUE(entries_of(folder).empty());
}
