// The update commands through the dispatcher: the manifest location from
// "PDF_UPDATE_MANIFEST_URL", the updates folder in the XDG cache folder,
// plain-text rejections and "update-progress" through the host's events.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/local_http_server.h"
#include "updater/sha512_digest.h"
#include "updater/updater_state.h"

namespace fs = std::filesystem;

namespace {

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
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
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
  ScopedVariable cache("XDG_CACHE_HOME", (dir / "cache").string());

  {
    ScopedVariable location("PDF_UPDATE_MANIFEST_URL", server.url("missing.json"));
    EXPECT_EQ(call_in_process(context, "update_check", Json::object()),
              Json({{"err", "UPDATE_CHECK_FAILED: manifest HTTP 404 Not Found"}}));
  }
  ScopedVariable location("PDF_UPDATE_MANIFEST_URL", server.url("latest-linux.json"));
  EXPECT_EQ(call_in_process(context, "update_check", Json::object()).dump(),
            R"({"ok":{"current":"0.1.1","latest":"9.0.0","available":true,"automatic":true,"ready":false}})");
  EXPECT_EQ(call_in_process(context, "update_download", Json::object()), Json({{"ok", nullptr}}));
  EXPECT_TRUE(fs::exists(dir / "cache" / "app.quorvane.pdf" / "updates" / "Quorvane-9.tar.gz"));
  EXPECT_EQ(call_in_process(context, "update_check", Json::object())["ok"]["ready"], true);

  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0]["event"], "update-progress");
  EXPECT_GE(host.events[0]["payload"]["received"].get<uint64_t>(), 262'144u);
  EXPECT_LT(host.events[0]["payload"]["received"].get<uint64_t>(), 400'000u);
  EXPECT_EQ(host.events[1].dump(), R"({"event":"update-progress","payload":{"received":400000,"total":400000}})");
}

}  // namespace
