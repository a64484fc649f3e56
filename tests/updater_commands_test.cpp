// The update commands through the dispatcher: the manifest location from
// "PDF_UPDATE_MANIFEST_URL", the updates folder in the XDG cache folder,
// plain-text rejections and "update-progress" through the host's events.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include <chrono>
#include <thread>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/local_http_server.h"
#include "updater/sha512_digest.h"
#include "updater/updater_state.h"

namespace fs = std::filesystem;

namespace {

// Keeps the events in the order they arrive. The lock covers emit, which may be called from a
// worker thread; the test reads the list without it, after the command calls have returned.
class RecordingHost : public InProcessHost {
 public:
  void emit(std::string_view event, Json payload) override {
    std::lock_guard lock(mutex_);
    events.push_back({{"event", std::string(event)}, {"payload", std::move(payload)}});
  }
  std::vector<Json> events;

 private:
  std::mutex mutex_;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // Keeps the name as a pointer, so it must outlive the object; the callers pass literals. The old
  // value is copied before setenv, which may invalidate the pointer getenv returned.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was not set is removed again rather than left empty, since the two mean
  // different things to the update commands. Nested objects for one name unwind correctly because
  // the inner one is destroyed first.
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UpdateCommands, CheckAndDownloadThroughTheDispatcher) {
  const fs::path dir = fresh_test_dir("update-commands");
  fs::create_directories(dir / "www");
  LocalHttpServer server(dir / "www");
  // Longer than the 262,144 bytes after which progress is expected, and shorter than twice that,
  // so the download gives one event on the way and one at its end.
  const std::string body(400'000, 'q');
  Sha512Digest digest;
  digest.update(body);
  write_fixture(dir / "www" / "Quorvane-9.tar.gz", body);
  const Json manifest = {{"version", "9.0.0"}, {"url", server.url("Quorvane-9.tar.gz")},
                         {"size", body.size()}, {"sha512", digest.finish_base64()}};
  write_fixture(dir / "www" / "latest-linux.json", manifest.dump());

  StateRegistry states;
  states.put(std::make_shared<UpdaterState>());
  RecordingHost host;
  TaskRuntime runtime(1);
  CommandContext context{states, host, runtime};
  // Must be set before the download so that the updates folder is created under the test's own
  // folder and not in the user's cache.
  ScopedVariable cache("XDG_CACHE_HOME", (dir / "cache").string());

  {
    // The inner block puts the variable back before the next case sets its own value.
    ScopedVariable location("PDF_UPDATE_MANIFEST_URL", server.url("missing.json"));
    EXPECT_EQ(call_in_process(context, "update_check", Json::object()),
              Json({{"err", "UPDATE_CHECK_FAILED: manifest HTTP 404 Not Found"}}));
  }
  {
    // Set but empty: used as it is, an unusable address; no fall-back.
    ScopedVariable location("PDF_UPDATE_MANIFEST_URL", "");
    const Json answer = call_in_process(context, "update_check", Json::object());
    ASSERT_TRUE(answer.contains("err") && answer["err"].is_string()) << answer.dump();
    EXPECT_TRUE(answer["err"].get<std::string>().starts_with("UPDATE_CHECK_FAILED: ")) << answer.dump();
  }
  ScopedVariable location("PDF_UPDATE_MANIFEST_URL", server.url("latest-linux.json"));
  // Compared as text, so the order of the keys counts too. Nothing has been downloaded yet, hence
  // "ready" is false; the same check after the download turns it true.
  EXPECT_EQ(call_in_process(context, "update_check", Json::object()).dump(),
            R"({"ok":{"current":"0.1.1","latest":"9.0.0","available":true,"automatic":true,"ready":false}})");
  EXPECT_EQ(call_in_process(context, "update_download", Json::object()), Json({{"ok", nullptr}}));
  EXPECT_TRUE(fs::exists(dir / "cache" / "app.quorvane.pdf" / "updates" / "Quorvane-9.tar.gz"));
  EXPECT_EQ(call_in_process(context, "update_check", Json::object())["ok"]["ready"], true);

  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0]["event"], "update-progress");
  // The first event depends on how the data arrives in chunks, so it is held to a range; the last
  // one is exact.
  EXPECT_GE(host.events[0]["payload"]["received"].get<uint64_t>(), 262'144u);
  EXPECT_LT(host.events[0]["payload"]["received"].get<uint64_t>(), 400'000u);
  EXPECT_EQ(host.events[1].dump(), R"({"event":"update-progress","payload":{"received":400000,"total":400000}})");
}

// The headless driver installed in a bundle installs a release and ends at
// once with status 0 while its engine thread runs; the new copy starts.
TEST(UpdateCommands, TheDriverEndsAfterAnInstallAndTheNewCopyStarts) {
  const fs::path dir = fresh_test_dir("update-driver-install");
  const fs::path bundle = dir / "Apps" / "Driver.app";
  fs::create_directories(bundle / "bin");
  // The install replaces the bundle the driver runs from, so it works on a copy and the built
  // driver stays untouched.
  fs::copy_file(QV_DRIVER, bundle / "bin" / "quorvane-cmd");
  fs::permissions(bundle / "bin" / "quorvane-cmd", fs::perms::owner_all);

  const fs::path marker = dir / "started.txt";
  const fs::path release = dir / "release";
  // The new release is a shell script that writes a marker file, so the marker proves that the
  // installed copy was really started.
  write_fixture(release / "Driver.app" / "bin" / "quorvane-cmd", "#!/bin/sh\necho started > '" + marker.string() + "'\n");
  // tar records the file mode, so the execute bit has to be set before packing for the unpacked
  // program to run.
  fs::permissions(release / "Driver.app" / "bin" / "quorvane-cmd", fs::perms::owner_all);
  fs::create_directories(dir / "www");
  ASSERT_EQ(run_quietly({"tar", "-czf", (dir / "www" / "Driver-9.tar.gz").string(), "-C", release.string(),
                         "Driver.app"}),
            0);
  // The size and digest in the manifest are taken from the finished archive, because the
  // compressed length is not known beforehand.
  const std::string archive = read_file_bytes(dir / "www" / "Driver-9.tar.gz");
  LocalHttpServer server(dir / "www");
  Sha512Digest digest;
  digest.update(archive);
  const Json manifest = {{"version", "9.0.0"}, {"url", server.url("Driver-9.tar.gz")},
                         {"size", archive.size()}, {"sha512", digest.finish_base64()}};
  write_fixture(dir / "www" / "latest-linux.json", manifest.dump());

  DriverOptions options;
  options.driver = (bundle / "bin" / "quorvane-cmd").string();
  options.environment = {"PDF_UPDATE_MANIFEST_URL=" + server.url("latest-linux.json"),
                         "PDFIUM_DYNAMIC_LIB_PATH=" + (fs::path(QV_DRIVER).parent_path() / "pdfium").string()};
  // The third request is there to go unanswered: a reply to app_info would mean the driver carried
  // on after the install.
  const DriverRun run = run_driver({request(1, "pdf_open", {{"path", (dir / "none.pdf").string()}}),
                                    request(2, "update_install"), request(3, "app_info")},
                                   options);
  EXPECT_EQ(run.exit_code, 0);
  // The open's answer, the download's progress, and nothing after the install.
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0]["id"], 1);
  // The archive is small, so its single progress event already reports the full size.
  EXPECT_EQ(run.lines[1].dump(), R"({"emit":"update-progress","payload":{"received":)" +
                                     std::to_string(archive.size()) + R"(,"total":)" +
                                     std::to_string(archive.size()) + "}}");

  // The new copy runs on its own after the driver has ended, so the test polls for the marker for
  // up to five seconds instead of expecting it at once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(marker));
  EXPECT_EQ(read_file_bytes(marker), "started\n");
  // Neither the replaced bundle nor the unpacked one may be left beside the installed program.
  EXPECT_FALSE(fs::exists(dir / "Apps" / ".Driver.app.old"));
  EXPECT_FALSE(fs::exists(dir / "Apps" / ".Driver.app.update"));
}

}  // namespace
