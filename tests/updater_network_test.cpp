// The update check and download against a local server on 127.0.0.1.

#include <gtest/gtest.h>

#include <thread>

#include "support/fixtures.h"
#include "support/local_http_server.h"
#include "support/update_test_environment.h"
#include "updater/sha512_digest.h"
#include "updater/update_check.h"
#include "updater/update_download.h"

namespace fs = std::filesystem;

namespace {

// Exercises update_check, update_download and download_update over real HTTP, and over an
// environment that hands out a body in fixed pieces. Tests place files in the server's web root,
// then either set manifest_location_value for a check or build a manifest for a download.
// update_download takes its manifest from the shared state and maintains the downloading flag
// there, while download_update is given the manifest directly. Outcomes are read from the error
// text, the recorded progress events and the contents of the updates folder.
std::string sha512_of(std::string_view bytes) {
  Sha512Digest digest;
  digest.update(bytes);
  return digest.finish_base64();
}

// Byte i is (i * 131 + i / 7) modulo 256, so byte 7 is 918 mod 256 = 150. The division stretches
// the repeat from 256 to 896 bytes, which helps lost or swapped pieces change the digest. A
// shorter pattern is a prefix of a longer one.
std::string pattern_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 7) & 0xff);
  return bytes;
}

// The error_code overloads turn a missing folder into an empty list instead of an exception, so a
// check for emptiness also holds when the folder was never created.
std::vector<fs::path> folder_entries(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (auto it = fs::directory_iterator(dir, error); !error && it != fs::directory_iterator(); it.increment(error))
    entries.push_back(it->path().filename());
  return entries;
}

class UpdaterNetwork : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir(std::string("updater-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "www");
    server.emplace(dir / "www");
    environment.cache = dir / "cache";
  }

  // Publishes the body and a manifest of the release describing it.
  Manifest publish(const std::string& name, const std::string& body, std::string version = "9.0.0") {
    write_fixture(dir / "www" / name, body);
    // Only describes the release. The caller decides whether to store it with set_manifest or to
    // pass it straight to download_update.
    return Manifest{std::move(version), server->url(name), body.size(), sha512_of(body), std::nullopt};
  }

  fs::path updates() const { return updates_dir(environment.cache); }

  fs::path dir;
  std::optional<LocalHttpServer> server;
  TestUpdateEnvironment environment;
  UpdaterState state;
};

TEST_F(UpdaterNetwork, CheckAnswersTheUpdateInfoAndRemembersTheManifest) {
  write_fixture(dir / "www" / "latest-linux.json",
                R"({"version":"v9.1.0","url":"https://x/Q.tar.gz","size":5,"sha512":"abc","unknown":1})");
  environment.manifest_location_value = server->url("latest-linux.json");
  auto info = update_check(state, environment);
  ASSERT_TRUE(info) << info.error();
  // Comparing the dumped text fixes the order of the keys as well as their values, and shows that
  // "latest" keeps the "v" the manifest had.
  EXPECT_EQ(info->dump(),
            R"({"current":"0.1.1","latest":"v9.1.0","available":true,"automatic":true,"ready":false})");
  ASSERT_TRUE(state.manifest());
  EXPECT_EQ(state.manifest()->url, "https://x/Q.tar.gz");

  // Not newer: remembered too, and a download then refuses without a request.
  write_fixture(dir / "www" / "latest-linux.json", R"({"version":"0.1.1","url":"u","size":5,"sha512":"abc"})");
  // The same version as the current 0.1.1 is a successful check with "available" false, and it
  // replaces the 9.1.0 manifest.
  info = update_check(state, environment);
  ASSERT_TRUE(info) << info.error();
  EXPECT_FALSE((*info)["available"].get<bool>());
  // From here a fresh look at the manifest would end in an HTTP error, so the message below proves
  // that the remembered one decided.
  environment.manifest_location_value = server->url("status/500");
  auto download = update_download(state, environment);
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error(), "UPDATE_NOT_AVAILABLE: Already on the latest version");
}

TEST_F(UpdaterNetwork, CheckFailuresKeepTheRememberedManifest) {
  write_fixture(dir / "www" / "dup.json", R"({"version":"9.0.0","url":"u","size":5,"sha512":"a","size":6})");
  write_fixture(dir / "www" / "bad.json", R"({"version":"9.0.0","url":"u","size":-1,"sha512":"a"})");
  // No served file has these values, so a failed check that overwrote the manifest would be
  // noticed at the end.
  const Manifest remembered{"1.0.0", "u", 1, "s", std::nullopt};
  state.set_manifest(remembered);

  environment.manifest_location_value = server->url("missing.json");
  auto failed = update_check(state, environment);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "UPDATE_CHECK_FAILED: manifest HTTP 404 Not Found");

  // A repeated key, a negative size and a successful status without a body all count as failed
  // checks, not as "no update".
  for (const char* path : {"dup.json", "bad.json", "status/204"}) {
    environment.manifest_location_value = server->url(path);
    failed = update_check(state, environment);
    ASSERT_FALSE(failed) << path;
    EXPECT_TRUE(failed.error().starts_with("UPDATE_CHECK_FAILED: ")) << failed.error();
  }
  // A missing location and schemes other than HTTP are refused too; a local file must not be read
  // as a manifest.
  for (const char* location : {"", "file:///etc/passwd", "ftp://127.0.0.1/x.json"}) {
    environment.manifest_location_value = location;
    failed = update_check(state, environment);
    ASSERT_FALSE(failed) << location;
    EXPECT_TRUE(failed.error().starts_with("UPDATE_CHECK_FAILED: ")) << failed.error();
  }
  // Compared once after all seven failures, so none of them may have changed or cleared it.
  EXPECT_EQ(state.manifest(), remembered);
}

TEST_F(UpdaterNetwork, RedirectsAreFollowedUpToTenAndOnlyToHttp) {
  write_fixture(dir / "www" / "m.json", R"({"version":"9.0.0","url":"u","size":5,"sha512":"a"})");
  environment.manifest_location_value = server->url("hops/10/m.json");
  EXPECT_TRUE(update_check(state, environment));
  // Ten redirects still reach the manifest and the eleventh is one too many.
  environment.manifest_location_value = server->url("hops/11/m.json");
  EXPECT_FALSE(update_check(state, environment));
  // The scheme rule applies to a redirect's target as well, not just to the first location.
  environment.manifest_location_value = server->url("goto/file:///etc/hostname");
  EXPECT_FALSE(update_check(state, environment));
}

TEST_F(UpdaterNetwork, DownloadReportsProgressAndKeepsOnlyTheVerifiedFile) {
  const std::string body = pattern_bytes(1'000'000);
  const Manifest manifest = publish("Release-9.tar.gz", body);
  state.set_manifest(manifest);
  fs::create_directories(updates());
  // A leftover under another name has to be gone afterwards, since the folder listing below
  // expects the new archive alone.
  write_fixture(updates() / "stale.tar.gz", "left from an earlier run");

  auto answer = update_download(state, environment);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(folder_entries(updates()), std::vector<fs::path>{"Release-9.tar.gz"});
  EXPECT_EQ(read_file_bytes(updates() / "Release-9.tar.gz"), body);
  // The file is both on disk and recorded for this version, which is what a later installation
  // relies on.
  ASSERT_EQ(downloaded_update(state, "9.0.0"), updates() / "Release-9.tar.gz");
  EXPECT_FALSE(state.downloading.load());

  ASSERT_FALSE(environment.progress.empty());
  uint64_t previous = 0;
  for (auto [received, total] : environment.progress) {
    EXPECT_EQ(total, body.size());
    EXPECT_GT(received, previous);
    // Events are at least kProgressStepBytes apart, except the last, which reports the remainder
    // however small it is.
    if (received != total) {
      EXPECT_GE(received - previous, kProgressStepBytes);
    }
    previous = received;
  }
  EXPECT_EQ(environment.progress.back().first, body.size());

  // Already on disk: answered without a request or an event.
  environment.progress.clear();
  // With the served file gone, any request would fail with 404, so success shows that the file on
  // disk was used.
  fs::remove(dir / "www" / "Release-9.tar.gz");
  EXPECT_TRUE(update_download(state, environment));
  EXPECT_TRUE(environment.progress.empty());

  // A deleted download is fetched again, and "ready" follows the file.
  fs::remove(updates() / "Release-9.tar.gz");
  // The state still remembers the download, but the answer also depends on the file existing.
  EXPECT_FALSE(downloaded_update(state, "9.0.0"));
}

TEST_F(UpdaterNetwork, AMismatchedBodyFailsVerificationAndLeavesNoFile) {
  const std::string body = pattern_bytes(300'000);
  struct Case {
    const char* name;
    std::string served;
    std::string digest;
  };
  // Each case breaks one thing. The digest is expected as padded base64: 64 bytes make 88
  // characters ending in "==", so cutting to 86 removes just the padding, and 128 characters is
  // the length of the hexadecimal form. Both are refused even though the manifest's size matches
  // the body.
  const Case cases[] = {
      {"wrong-digest", body, sha512_of(body + "x")},
      {"short", body.substr(0, body.size() - 1), sha512_of(body)},
      {"long", body + "x", sha512_of(body)},
      {"hex-digest", body, std::string(128, 'a')},
      {"unpadded-digest", body, sha512_of(body).substr(0, 86)},
  };
  for (const Case& c : cases) {
    environment.progress.clear();
    write_fixture(dir / "www" / c.name, c.served);
    const Manifest manifest{"9.0.0", server->url(c.name), body.size(), c.digest, std::nullopt};
    auto path = download_update(manifest, environment);
    ASSERT_FALSE(path) << c.name;
    EXPECT_EQ(path.error(), "UPDATE_VERIFY_FAILED: The downloaded file did not match the release") << c.name;
    EXPECT_TRUE(folder_entries(updates()).empty()) << c.name;
    // A short body never reaches the final event.
    if (c.served.size() < body.size()) {
      // With 299,999 of 300,000 bytes served, no event may claim completion.
      for (auto [received, total] : environment.progress) EXPECT_LT(received, total) << c.name;
    }
  }

  // A 404 fails as a download and leaves the folder empty too.
  const Manifest missing{"9.0.0", server->url("nothing.tar.gz"), 1, "s", std::nullopt};
  auto path = download_update(missing, environment);
  ASSERT_FALSE(path);
  EXPECT_TRUE(path.error().starts_with("UPDATE_DOWNLOAD_FAILED: ")) << path.error();
  EXPECT_TRUE(folder_entries(updates()).empty());
}

// A server that answers 200 and the body in pieces of a chosen size, counting
// the pieces it was asked to deliver.
class PiecewiseEnvironment : public TestUpdateEnvironment {
 public:
  std::string body;
  // Must be above 0, or the loop in http_get would not advance.
  size_t piece_size = 1;
  size_t pieces_taken = 0;

  // Ignores the address and settings, so no network is involved. HttpDone{true} means a handler
  // stopped the transfer, HttpDone{false} that the body ran to its end.
  std::expected<HttpDone, HttpError> http_get(std::string_view, const HttpSettings&, HttpHandlers& handlers) override {
    if (!handlers.on_status(200)) return HttpDone{true};
    for (size_t at = 0; at < body.size(); at += piece_size) {
      // Counted before delivery, so a piece the handler rejects is included.
      ++pieces_taken;
      if (!handlers.on_piece(std::string_view(body).substr(at, piece_size))) return HttpDone{true};
    }
    return HttpDone{false};
  }
};

TEST(UpdateDownloadPieces, EventsFollowTheStepAndAnOverlongBodyStopsAtOnce) {
  PiecewiseEnvironment environment;
  environment.cache = fresh_test_dir("update-pieces");
  environment.body = pattern_bytes(1'000'000);
  environment.piece_size = 100'000;
  const Manifest manifest{"9.0.0", "https://example.invalid/R.tar.gz", 1'000'000, sha512_of(environment.body), {}};
  ASSERT_TRUE(download_update(manifest, environment));
  // With pieces of 100,000 bytes an event waits until a full step has gathered, here at every
  // third piece. The last comes after only 100,000 more bytes because the total is reached.
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {
      {300'000, 1'000'000}, {600'000, 1'000'000}, {900'000, 1'000'000}, {1'000'000, 1'000'000}};
  EXPECT_EQ(environment.progress, expected);

  // The first 1,000,000 bytes are right, but the body goes on: the piece
  // that passes the size is the last one read.
  environment.progress.clear();
  environment.pieces_taken = 0;
  environment.body += pattern_bytes(500'000);
  auto overlong = download_update(manifest, environment);
  ASSERT_FALSE(overlong);
  EXPECT_EQ(overlong.error(), "UPDATE_VERIFY_FAILED: The downloaded file did not match the release");
  // Ten pieces make up the 1,000,000 bytes and the eleventh goes over, so the remaining four of
  // the 15 are not requested.
  EXPECT_EQ(environment.pieces_taken, 11u);
  // The event for the full size was already sent when the excess turned up, so it does not prove
  // that the file was accepted.
  EXPECT_EQ(environment.progress.back().first, 1'000'000u);
  EXPECT_TRUE(fs::is_empty(updates_dir(environment.cache)));
}

// Size 0 with the digest of no bytes is a valid release. The file is still created, but nothing is
// received, so there is no event to send.
TEST_F(UpdaterNetwork, EmptyReleaseIsAcceptedWithoutEvents) {
  const Manifest manifest = publish("empty.tar.gz", "");
  auto path = download_update(manifest, environment);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(fs::file_size(*path), 0u);
  EXPECT_TRUE(environment.progress.empty());
}

TEST_F(UpdaterNetwork, ASecondDownloadWhileOneRunsIsRefused) {
  Manifest manifest = publish("Slow.tar.gz", pattern_bytes(600'000));
  // The slow route keeps the first download running long enough for the second call to meet it.
  manifest.url = server->url("slow/Slow.tar.gz");
  state.set_manifest(manifest);

  UpdateResult<Json> first;
  // The runner alone writes first, and the test reads it only after join. Waiting for the
  // downloading flag makes sure the runner has claimed the download before the second call.
  std::thread runner([&] { first = update_download(state, environment); });
  while (!state.downloading.load()) std::this_thread::yield();
  auto second = update_download(state, environment);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "UPDATE_IN_PROGRESS: An update is already downloading");
  runner.join();
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(downloaded_update(state, manifest.version));
  EXPECT_FALSE(state.downloading.load());
}

TEST_F(UpdaterNetwork, ASelfSignedServerIsTrustedOnlyWithItsCertificateHandedIn) {
  const TlsFiles tls = make_test_certificate(dir);
  // A second server over the same folder, this one speaking TLS with the certificate just made.
  LocalHttpServer secure(dir / "www", tls);
  const std::string body = pattern_bytes(70'000);
  write_fixture(dir / "www" / "Secure.tar.gz", body);
  const Manifest manifest{"9.0.0", secure.url("Secure.tar.gz"), body.size(), sha512_of(body), std::nullopt};

  auto refused = download_update(manifest, environment);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("UPDATE_DOWNLOAD_FAILED: ")) << refused.error();

  // The same manifest and server succeed once the certificate is supplied, so trust was the only
  // thing missing before.
  environment.ca_file = tls.certificate;
  auto accepted = download_update(manifest, environment);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(read_file_bytes(*accepted), body);
}

}  // namespace
