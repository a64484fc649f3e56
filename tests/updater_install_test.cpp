// The installation: a release archive from a local server replaces a bundle
// in a temporary folder, and the relaunched copy proves it runs.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "support/fixtures.h"
#include "support/local_http_server.h"
#include "support/update_test_environment.h"
#include "updater/sha512_digest.h"
#include "updater/update_download.h"
#include "updater/update_install.h"

namespace fs = std::filesystem;

namespace {

// Runs update_install against a temporary installation and checks what is left on disk. SetUp
// builds a web root, a local server and an old bundle in the Apps folder, and points the
// environment's executable into that bundle. A test then publishes an archive, which also puts the
// matching manifest into the shared state, so publishing has to come before the call. Results are
// read from the Apps folder, from the exit statuses, shown items and progress events the
// environment records, and from a marker written by the relaunched script.
constexpr const char* kBundleName = "Test App.app";

std::string sha512_of(std::string_view bytes) {
  Sha512Digest digest;
  digest.update(bytes);
  return digest.finish_base64();
}

// The permissions call replaces the mode instead of adding to it, so the owner can run the script
// while group and others can only read it.
void write_script(const fs::path& path, const std::string& body) {
  write_fixture(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Polls every 50 ms because the relaunched program is a separate process and may write its file
// after update_install has returned. The steady clock keeps the limit independent of changes to
// the system time.
bool wait_for_file(const fs::path& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Every file under root by its path relative to root, with its bytes and
// whether it may be executed; folders by their path alone.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (!entry.is_regular_file()) {
      tree[name] = "<folder>";
      continue;
    }
    // The prefix makes a lost or gained execute bit show up as a difference even when the bytes
    // are equal: a plain file holding "old" is stored as "-:old", a script as "x:" and its text.
    const bool executable = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    tree[name] = (executable ? "x:" : "-:") + read_file_bytes(entry.path());
  }
  return tree;
}

class UpdaterInstall : public testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder, so tests of this fixture do not share files.
    dir = fresh_test_dir(std::string("install-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "www");
    server.emplace(dir / "www");
    environment.cache = dir / "cache";

    bundle = dir / "Apps" / kBundleName;
    write_script(bundle / "bin" / "run.sh", "echo old");
    write_fixture(bundle / "old-only.txt", "old");
    environment.executable = bundle / "bin" / "run.sh";
    // The space and double quotes check that an awkward path reaches the script intact.
    // release_tree puts the path in single quotes for the shell, so a single quote in it would end
    // the quoting early.
    marker = dir / "relaunched \"marker\".txt";
  }

  // A release folder holding the new bundle, whose program writes the marker.
  fs::path release_tree() {
    const fs::path tree = dir / "release";
    write_script(tree / kBundleName / "bin" / "run.sh", "echo relaunched > '" + marker.string() + "'");
    write_fixture(tree / kBundleName / "new-only.txt", "new");
    return tree;
  }

  // Packs the tree's top-level entries into an archive and publishes it as
  // the release of the state's manifest.
  void publish_tree(const fs::path& tree) {
    std::vector<std::string> command = {"tar", "-c", "-z", "-f", (dir / "Release.tar.gz").string(), "-C",
                                        tree.string()};
    // Entries are named relative to the folder given with -C, so the archive starts at "Test
    // App.app/" with no "release/" folder above it.
    for (const auto& entry : fs::directory_iterator(tree)) command.push_back(entry.path().filename().string());
    // ASSERT_EQ needs a function returning void, and a failure leaves this helper but not the test
    // that called it.
    ASSERT_EQ(run_quietly(command), 0);
    publish_bytes(read_file_bytes(dir / "Release.tar.gz"));
  }

  // Size and digest are computed from the very bytes served, so even a corrupt archive passes
  // verification and its failure comes from the later step of opening it. A second call overwrites
  // both the served file and the manifest.
  void publish_bytes(const std::string& bytes) {
    write_fixture(dir / "www" / "Release-9.0.tar.gz", bytes);
    state.set_manifest(Manifest{"9.0.0", server->url("Release-9.0.tar.gz"), bytes.size(), sha512_of(bytes), {}});
  }

  // Directory order is unspecified; the comparisons hold because they expect exactly one entry.
  std::vector<std::string> apps_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "Apps")) names.push_back(entry.path().filename().string());
    return names;
  }

  // Comparing the whole listing, not just the bundle, also catches a working copy or a set-aside
  // old bundle left next to it.
  void expect_old_bundle_in_place() {
    EXPECT_EQ(apps_folder(), std::vector<std::string>{kBundleName});
    EXPECT_TRUE(fs::exists(bundle / "old-only.txt"));
    EXPECT_FALSE(fs::exists(bundle / "new-only.txt"));
    EXPECT_TRUE(environment.exit_statuses.empty());
  }

  fs::path dir;
  fs::path bundle;
  fs::path marker;
  // Optional because the server is built from a folder that SetUp has yet to create when the
  // members are constructed.
  std::optional<LocalHttpServer> server;
  TestUpdateEnvironment environment;
  UpdaterState state;
};

TEST_F(UpdaterInstall, SwapsTheBundleAndRelaunchesTheNewCopy) {
  publish_tree(release_tree());
  auto answer = update_install(state, environment);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->is_null());

  EXPECT_EQ(apps_folder(), std::vector<std::string>{kBundleName});
  EXPECT_TRUE(fs::exists(bundle / "new-only.txt"));
  EXPECT_FALSE(fs::exists(bundle / "old-only.txt"));
  // One request to exit, with status 0. The environment records it, which lets the test go on in
  // the same process.
  EXPECT_EQ(environment.exit_statuses, std::vector<int>{0});
  EXPECT_TRUE(environment.shown.empty());
  EXPECT_FALSE(state.installing.load());
  // Downloaded on the way, with events, but not recorded for a later download.
  ASSERT_FALSE(environment.progress.empty());
  // The last event has received equal to total, so a listener sees the download complete.
  EXPECT_EQ(environment.progress.back().first, environment.progress.back().second);
  EXPECT_FALSE(state.downloaded());

  // The old script only echoes "old", so the marker can come only from the new copy.
  ASSERT_TRUE(wait_for_file(marker, std::chrono::seconds(5)));
  EXPECT_EQ(read_file_bytes(marker), "relaunched\n");
}

TEST_F(UpdaterInstall, ABrokenOrEmptyArchiveLeavesTheBundleAlone) {
  struct Case {
    const char* name;
    std::function<void()> publish;
    const char* error;
    // Whether the failure adds an entry to environment.shown: an archive that cannot be opened
    // adds none, one that opens but holds no app adds one.
    bool shown;
  };
  const Case cases[] = {
      {"corrupt", [&] { publish_bytes(std::string(5000, '\x5a')); },
       "UPDATE_INSTALL_FAILED: Could not open the update disk image", false},
      {"no bundle",
       [&] {
         // The folder is "Test App" without the extension, so the archive unpacks but offers
         // nothing that counts as a bundle.
         const fs::path tree = dir / "plain";
         write_fixture(tree / "Test App" / "bin" / "run.sh", "x");
         write_fixture(tree / "readme.txt", "x");
         publish_tree(tree);
       },
       "UPDATE_INSTALL_FAILED: The update disk image has no app", true},
  };
  for (const Case& c : cases) {
    // Cleared for each case because the environment is shared by them. The exit statuses are not
    // cleared, so they have to stay empty through the whole loop.
    environment.shown.clear();
    c.publish();
    auto answer = update_install(state, environment);
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(environment.shown.size(), c.shown ? 1u : 0u) << c.name;
    expect_old_bundle_in_place();
    // A flag left set after a failure would make the next case end in UPDATE_IN_PROGRESS instead
    // of its own error.
    EXPECT_FALSE(state.installing.load());
  }
}

TEST_F(UpdaterInstall, AFailedSecondRenamePutsTheOldBundleBack) {
  publish_tree(release_tree());
  // Fails just the renames whose source name ends in ".update", which is the new bundle moving
  // into place. For other sources the default error_code reports no fault.
  environment.rename_fault = [](const fs::path& from, const fs::path&) {
    return from.filename().string().ends_with(".update") ? std::make_error_code(std::errc::permission_denied)
                                                          : std::error_code();
  };
  auto answer = update_install(state, environment);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("UPDATE_INSTALL_FAILED: ")) << answer.error();
  expect_old_bundle_in_place();
  EXPECT_EQ(environment.shown.size(), 1u);
  EXPECT_FALSE(fs::exists(marker));
}

// The nearest ".app" folder above the program is replaced only when it is
// this program's installation: the release holds a program that can be
// started at the running program's path inside it. Otherwise no file beside
// the program changes, nothing is relaunched and the application goes on.
TEST_F(UpdaterInstall, AFolderThatIsNotThisProgramsInstallationIsLeftAlone) {
  struct Case {
    const char* name;
    fs::path program;  // the running program, inside the Apps folder
    // Its first component is the bundle folder in the release; the rest is the path looked up
    // inside the bundle.
    fs::path release_program;  // inside the release tree
    fs::perms release_mode;
    std::string error;
  };
  const fs::path apps = dir / "Apps";
  // In the first case the nearest bundle is Projects.app and the program lies at
  // quorvane/build/quorvane-pdf in it, while the release has only bin/quorvane-pdf, so the lookup
  // fails. In the second the paths agree, but mode 0600 leaves nobody an execute bit.
  const Case cases[] = {
      {"a project folder whose name ends in .app, holding a build of the program",
       "Projects.app/quorvane/build/quorvane-pdf", "Quorvane.app/bin/quorvane-pdf", fs::perms::owner_all,
       "UPDATE_INSTALL_FAILED: The folder " + (apps / "Projects.app").string() +
           " is not this program's installation: the update has no quorvane/build/quorvane-pdf"},
      {"a release whose program at that path cannot be executed", fs::path(kBundleName) / "bin" / "run.sh",
       fs::path(kBundleName) / "bin" / "run.sh", fs::perms::owner_read | fs::perms::owner_write,
       "UPDATE_INSTALL_FAILED: The new program cannot be started: " + (bundle / "bin" / "run.sh").string()},
  };
  write_script(apps / "Projects.app" / "quorvane" / "build" / "quorvane-pdf", "echo old");
  write_fixture(apps / "Projects.app" / "thesis" / "chapter1.txt", "It was a dark and stormy night.");
  // Taken once, after the project files are written, so each case is compared with the same
  // untouched state, thesis included.
  const auto before = tree_of(apps);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path tree = dir / "release";
    // Without this the first case's Quorvane.app would be packed into the second case's archive as
    // well.
    fs::remove_all(tree);
    write_script(tree / c.release_program, "echo relaunched > '" + marker.string() + "'");
    // Has to follow write_script, which makes the file executable.
    fs::permissions(tree / c.release_program, c.release_mode);
    // The first path component, for example "Quorvane.app" from "Quorvane.app/bin/quorvane-pdf".
    write_fixture(tree / c.release_program.begin()->string() / "new-only.txt", "new");
    publish_tree(tree);
    environment.executable = apps / c.program;
    environment.shown.clear();

    auto answer = update_install(state, environment);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(tree_of(apps), before);
    EXPECT_TRUE(environment.exit_statuses.empty());
    EXPECT_EQ(environment.shown.size(), 1u);
    EXPECT_FALSE(state.installing.load());
  }
}

TEST_F(UpdaterInstall, ALinkLeadingOutOfTheArchiveIsRefused) {
  const fs::path tree = release_tree();
  // The target is resolved from the folder holding the link, bin. One ".." reaches the bundle, two
  // the archive's root, and four end two levels above it. tar stores the link itself and does not
  // follow it.
  fs::create_directory_symlink("../../../..", tree / kBundleName / "bin" / "up");
  publish_tree(tree);
  auto answer = update_install(state, environment);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("UPDATE_INSTALL_FAILED: The update archive holds a link")) << answer.error();
  expect_old_bundle_in_place();
}

TEST_F(UpdaterInstall, RefusalsBeforeAnythingIsExtracted) {
  publish_tree(release_tree());

  environment.executable = dir / "bin" / "run.sh";
  auto answer = update_install(state, environment);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "UPDATE_INSTALL_FAILED: The app is not running from an .app bundle");
  environment.executable = bundle / "bin" / "run.sh";

  // A verified download changed on disk since.
  ASSERT_TRUE(update_download(state, environment));
  // The download above is recorded in the state, so the installation takes this file from disk and
  // has to check its digest again before using it.
  const fs::path archive = updates_dir(environment.cache) / "Release-9.0.tar.gz";
  write_fixture(archive, "tampered");
  answer = update_install(state, environment);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "UPDATE_VERIFY_FAILED: The downloaded file did not match the release");

  // Setting the flag by hand imitates a download running on another thread, without any timing.
  state.downloading.store(true);
  answer = update_install(state, environment);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "UPDATE_IN_PROGRESS: An update is already downloading");
  state.downloading.store(false);

  state.installing.store(true);
  answer = update_install(state, environment);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "UPDATE_IN_PROGRESS: An update is already being installed");
  // The refused call must not clear a flag it did not set; otherwise a third call could start
  // beside the running installation.
  EXPECT_TRUE(state.installing.load());
  // The two flags exclude each other in both directions: an installation blocks a download just as
  // a download blocks an installation.
  auto download = update_download(state, environment);
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error(), "UPDATE_IN_PROGRESS: An update is already being installed");
  state.installing.store(false);

  expect_old_bundle_in_place();
}

}  // namespace
