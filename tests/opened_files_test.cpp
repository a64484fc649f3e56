// The opened-files queue: which launch arguments become queued PDF paths,
// how the queue is announced and drained, and start-up filling it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/dispatcher.h"
#include "files/opened_files.h"
#include "startup/app_services.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Keeps events in the order they were emitted, so tests can count them and look at their payloads.
// Channel requests get an error, since none of these commands needs one.
class RecordingHost : public CommandHost {
 public:
  std::expected<ChannelPtr, std::string> channel_from_json(const Json&) override {
    return std::unexpected(std::string("no channels here"));
  }
  void emit(std::string_view event, Json payload) override { events.emplace_back(event, std::move(payload)); }
  std::vector<std::pair<std::string, Json>> events;
};

// Wraps the answer under "ok" or "err" so that one comparison checks both the outcome and the
// value. The reply stays null until an answer arrives, and a later answer replaces an earlier one.
class RecordingResponder : public Responder {
 public:
  void resolve_json(Json value) override { reply = {{"ok", std::move(value)}}; }
  void resolve_bytes(SharedBytes) override { reply = "bytes"; }
  void reject(Json value) override { reply = {{"err", std::move(value)}}; }
  Json reply;
};

// Paths are turned into text without normalising them, so a ".." in an expected path stays there.
std::vector<std::string> strings(std::initializer_list<fs::path> paths) {
  std::vector<std::string> texts;
  for (const auto& path : paths) texts.push_back(path.string());
  return texts;
}

}  // namespace

TEST(OpenedFiles, KeepsOnlyExistingPdfFilesResolvedAgainstTheLaunchFolder) {
  const fs::path dir = fresh_test_dir("opened-filter");
  const std::string pdf = make_lettered_pdf(1);
  write_fixture(dir / "a.pdf", pdf);
  write_fixture(dir / "b.PDF", pdf);
  // Holds real PDF bytes, so it is the extension that keeps it out of the queue.
  write_fixture(dir / "c.txt", pdf);
  // The file exists, so its absence from the queue comes from the leading dash, which marks an
  // option.
  write_fixture(dir / "-x.pdf", pdf);
  write_fixture(dir / "sub" / "rel.pdf", pdf);
  // The byte FF never occurs in valid UTF-8. The file exists, so the name alone is the reason it
  // is left out.
  write_fixture(dir / "bad\xFF.pdf", pdf);
  fs::create_directories(dir / "folder.pdf");
  fs::create_symlink(dir / "a.pdf", dir / "scan.pdf");
  // The link's target is never created, so the link counts as a missing file.
  fs::create_symlink(dir / "gone.pdf", dir / "dangling.pdf");
  const std::string a = (dir / "a.pdf").string();

  struct Case {
    std::string name;
    std::vector<std::string> args;
    fs::path working_dir;
    std::vector<std::string> queued;
  };
  // Relative arguments are joined to the working folder before duplicates are looked for. From
  // "sub", "./rel.pdf" matches the queued "rel.pdf" and is dropped, while "../a.pdf" is kept with
  // its ".." in place.
  const std::vector<Case> cases = {
      {"only existing pdf files, in order",
       strings({"-psn_0_1234", dir / "a.pdf", dir / "b.PDF", dir / "c.txt", dir / "missing.pdf"}), "",
       strings({dir / "a.pdf", dir / "b.PDF"})},
      {"options, folders and links", {"-x.pdf", "folder.pdf", "scan.pdf", "dangling.pdf", "a.pdf/"}, dir,
       strings({dir / "scan.pdf"})},  // the link keeps its own name
      {"relative to the launch's own folder", {"rel.pdf", "a.pdf", "./rel.pdf", "../a.pdf"}, dir / "sub",
       strings({dir / "sub" / "rel.pdf", dir / "sub" / ".." / "a.pdf"})},
      {"duplicates after resolving", {a, "a.pdf", "./a.pdf", a}, dir, {a}},
      {"text that is not UTF-8", {(dir / "bad\xFF.pdf").string()}, "", {}},
      {"nothing", {}, dir, {}},
  };
  for (const auto& c : cases) {
    OpenedFilesQueue queue;
    // The return value tells whether this call queued something, so it must be false exactly when
    // the expected list is empty.
    EXPECT_EQ(queue.add_arguments(c.args, c.working_dir), !c.queued.empty()) << c.name;
    EXPECT_EQ(queue.take(), c.queued) << c.name;
    // Taking empties the queue, so a second take finds nothing.
    EXPECT_EQ(queue.take(), std::vector<std::string>{}) << c.name;
  }
}

TEST(OpenedFiles, HoldsAtMostThirtyTwoUntilTaken) {
  const fs::path dir = fresh_test_dir("opened-limit");
  std::vector<std::string> args;
  for (int i = 0; i < 40; ++i) {
    // A bare header line is enough, because queueing does not need a document that can be opened.
    // Numbering from 100 gives forty distinct names.
    args.push_back(write_fixture(dir / (std::to_string(100 + i) + ".pdf"), "%PDF-1.4\n").string());
  }
  OpenedFilesQueue queue;
  EXPECT_TRUE(queue.add_arguments(std::span(args).first(20), ""));
  EXPECT_TRUE(queue.add_arguments(std::span(args).subspan(10), ""));  // 10 repeats, 12 fit, 8 dropped
  // Path 39 was among those dropped, so it is no duplicate; it is turned away because the queue is
  // full.
  EXPECT_FALSE(queue.add_arguments(std::span(args).subspan(39), ""));
  const auto taken = queue.take();
  EXPECT_EQ(taken, std::vector<std::string>(args.begin(), args.begin() + 32));
  EXPECT_TRUE(queue.add_arguments(std::span(args).subspan(39), ""));  // room again
  EXPECT_EQ(queue.take(), std::vector<std::string>{args[39]});

  // One launch naming more than 32 files queues its first 32.
  EXPECT_TRUE(queue.add_arguments(args, dir));
  // These 32 paths were queued and taken before. Their being accepted again shows that duplicates
  // are checked against what is waiting, not against everything ever seen.
  EXPECT_EQ(queue.take(), taken);
}

TEST(OpenedFiles, DeliveryQueuesAndAlwaysAnnounces) {
  const fs::path dir = fresh_test_dir("opened-deliver");
  write_fixture(dir / "doc.pdf", "%PDF-1.4\n");
  StateRegistry states;
  RecordingHost host;
  const std::vector<std::string> args = {"doc.pdf"};

  // Without a registered queue the paths are dropped; the event still goes out.
  EXPECT_FALSE(deliver_opened_files(states, host, args, dir));
  auto queue = std::make_shared<OpenedFilesQueue>();
  // The test keeps its own shared pointer, so it can drain the same queue that delivery finds in
  // the registry.
  states.put(queue);
  EXPECT_TRUE(deliver_opened_files(states, host, args, dir));
  EXPECT_FALSE(deliver_opened_files(states, host, {}, dir));
  // Three deliveries give three events, including the one without a queue and the one without
  // arguments.
  ASSERT_EQ(host.events.size(), 3u);
  for (const auto& [event, payload] : host.events) {
    EXPECT_EQ(event, "pdf://opened-files");
    // The event carries no paths. A listener has to take them from the queue.
    EXPECT_EQ(payload, nullptr);
  }
  EXPECT_EQ(queue->take(), std::vector<std::string>{(dir / "doc.pdf").string()});
}

TEST(OpenedFiles, StartUpQueuesThePdfArgumentsForTheFirstTake) {
  const fs::path dir = fresh_test_dir("opened-start-up");
  write_fixture(dir / "first.pdf", "%PDF-1.4\n");
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  AppServiceOptions options;
  // The option and the text file are filtered out, and "first.pdf" is found only by resolving it
  // against the working folder set next.
  options.arguments = {"--new-window", "first.pdf", "notes.txt"};
  options.working_dir = dir;
  auto services = start_app_services(options);
  ASSERT_TRUE(services) << services.error().message;

  RecordingHost host;
  CommandContext context{(*services)->states, host, (*services)->runtime};
  std::vector<Json> replies;
  for (int call = 0; call < 2; ++call) {
    // A new responder for each call keeps the first reply from being overwritten by the second.
    auto responder = std::make_shared<RecordingResponder>();
    ReplyHandle reply(responder);
    Json no_args = Json::object();
    ASSERT_TRUE(dispatch_command(context, "opened_files_take", &no_args, reply));
    replies.push_back(responder->reply);
  }
  EXPECT_EQ(replies[0], Json({{"ok", {(dir / "first.pdf").string()}}}));
  // A drained queue answers with an empty array, not null or an error, so callers can loop over
  // either reply.
  EXPECT_EQ(replies[1], Json({{"ok", Json::array()}}));
}

TEST(OpenedFiles, TheDriverStartsWithAnEmptyQueueAndNeedsADataFolder) {
  const auto run = run_driver({request(1, "opened_files_take")});
  EXPECT_EQ(run.reply(1)["ok"], DriverJson::array());

  // Both variables are blank, so no data folder can be derived from the environment. The driver
  // then exits with 1 before answering the request.
  const auto without_folder = run_driver({request(1, "opened_files_take")},
                                         {.environment = {"XDG_DATA_HOME=", "HOME="}});
  EXPECT_EQ(without_folder.exit_code, 1);
  EXPECT_TRUE(without_folder.lines.empty());
}
