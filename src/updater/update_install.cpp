#include "updater/update_install.h"

#include <algorithm>

#include "lib/child_process.h"
#include "updater/sha512_digest.h"
#include "updater/update_download.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInstallFailed = "UPDATE_INSTALL_FAILED";

bool has_app_extension(const fs::path& path) { return path.extension() == ".app"; }

void remove_ignoring(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The extraction folder: the archive's path with its extension replaced.
fs::path extraction_dir(const fs::path& archive) {
  fs::path folder = archive;
  folder.replace_extension("mount");
  return folder;
}

// The path of a running bundle's program (relative to the bundle, "." when
// the program is the bundle itself) in another bundle.
fs::path program_in(const fs::path& bundle, const fs::path& program) {
  return program == "." ? bundle : bundle / program;
}

bool is_inside(const fs::path& path, const fs::path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// A symbolic link inside the extracted tree whose target, resolved both by
// text and through the links on the way, leaves the extraction folder; none
// when every link stays inside.
std::optional<std::string> link_leaving(const fs::path& root) {
  std::error_code error;
  const fs::path real_root = fs::weakly_canonical(root, error);
  if (error) return error.message();
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_symlink(error)) continue;
    const fs::path target = fs::read_symlink(it->path(), error);
    if (error) return error.message();
    const fs::path joined = (it->path().parent_path() / target).lexically_normal();
    std::error_code resolve_error;
    const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / target, resolve_error);
    if (target.is_absolute() || !is_inside(joined, root.lexically_normal()) || resolve_error ||
        !is_inside(resolved, real_root)) {
      return "The update archive holds a link that leads outside it: " + it->path().lexically_relative(root).string();
    }
  }
  if (error) return error.message();
  return std::nullopt;
}

// The archive on disk still is the release the manifest describes.
bool archive_matches(const fs::path& archive, const Manifest& manifest) {
  auto digest = digest_file(archive);
  return digest && digest->size == manifest.size && digest->sha512_base64 == manifest.sha512;
}

// Steps after the extraction: find the new bundle, check that the running
// bundle is this program's installation, copy the new one beside it and
// swap them. program is the running program's path inside the bundle. The
// failure text, or none.
std::optional<std::string> replace_bundle(const fs::path& extracted, const fs::path& bundle, const fs::path& program,
                                          UpdateEnvironment& environment) {
  if (auto leaving = link_leaving(extracted)) return leaving;
  std::vector<fs::path> entries;
  std::error_code error;
  for (auto it = fs::directory_iterator(extracted, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) return error.message();
  auto new_app = find_app_bundle(entries);
  if (!new_app) return "The update disk image has no app";

  if (bundle.filename().empty()) return "Bad app path";
  // The nearest ".app" folder above the program may be any folder of the
  // user's (a project named "Projects.app" holding a build of the program):
  // it is this program's installation only when the new bundle holds the
  // program where the running bundle does. Checked before anything beside
  // the bundle is touched.
  std::error_code ignored;
  if (!fs::is_regular_file(program_in(*new_app, program), ignored)) {
    return "The folder " + bundle.string() + " is not this program's installation: the update has no " +
           program.string();
  }
  const std::string name = bundle.filename().string();
  const fs::path staged = bundle.parent_path() / ("." + name + ".update");
  const fs::path old = bundle.parent_path() / ("." + name + ".old");
  remove_ignoring(staged);
  remove_ignoring(old);

  auto copied = environment.run_program({"cp", "-a", "-H", "--", new_app->string(), staged.string()});
  if (!copied) return copied.error();
  if (*copied != 0) {
    remove_ignoring(staged);
    return "Could not copy the new app next to " + bundle.string();
  }
  // The relaunch starts the program at its own path, after this one has
  // ended: a copy that cannot be started there is refused while the
  // running bundle is still in place.
  if (!is_executable_file(program_in(staged, program))) {
    remove_ignoring(staged);
    return "The new program cannot be started: " + program_in(bundle, program).string();
  }

  if (auto failed = environment.rename(bundle, old)) {
    remove_ignoring(staged);
    return failed.message();
  }
  if (auto failed = environment.rename(staged, bundle)) {
    (void)environment.rename(old, bundle);
    remove_ignoring(staged);
    return failed.message();
  }
  remove_ignoring(old);
  return std::nullopt;
}

// From the executable's path on: the failure text, or none after the
// relaunch was started.
std::optional<std::string> install_archive(const fs::path& archive, UpdateEnvironment& environment) {
  auto executable = environment.executable_path();
  if (!executable) return executable.error();
  auto bundle = enclosing_app_bundle(*executable);
  if (!bundle) return "The app is not running from an .app bundle";
  const fs::path program = executable->lexically_relative(*bundle);

  // A folder left by an earlier attempt would mix its files into this one.
  const fs::path extracted = extraction_dir(archive);
  remove_ignoring(extracted);
  std::error_code ignored;
  fs::create_directories(extracted, ignored);

  auto unpacked = environment.run_program({"tar", "-x", "-z", "-f", archive.string(), "-C", extracted.string()});
  if (!unpacked) {
    remove_ignoring(extracted);
    return unpacked.error();
  }
  if (*unpacked != 0) {
    remove_ignoring(extracted);
    return "Could not open the update disk image";
  }

  std::optional<std::string> failure = replace_bundle(extracted, *bundle, program, environment);
  remove_ignoring(extracted);
  if (failure) {
    environment.show_to_user(archive);
    return failure;
  }
  auto relaunched = environment.start_detached({"sh", "-c", kRelaunchScript, executable->string()});
  if (!relaunched) return relaunched.error();
  environment.end_application(0);
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_app_bundle(const std::vector<fs::path>& entries) {
  for (const fs::path& entry : entries) {
    if (has_app_extension(entry.filename())) return entry;
  }
  return std::nullopt;
}

std::optional<fs::path> enclosing_app_bundle(const fs::path& path) {
  for (fs::path candidate = path; !candidate.empty(); candidate = candidate.parent_path()) {
    if (has_app_extension(candidate.filename())) return candidate;
    if (candidate == candidate.parent_path()) break;
  }
  return std::nullopt;
}

UpdateResult<Json> update_install(UpdaterState& state, UpdateEnvironment& environment) {
  if (state.installing.exchange(true)) return update_failure(std::string(kAlreadyInstalling));
  FlagRelease release(state.installing);
  // Both would empty the updates folder and write the same file.
  if (state.downloading.load()) return update_failure(std::string(kAlreadyDownloading));

  auto manifest = require_update(state, environment);
  if (!manifest) return std::unexpected(manifest.error());
  std::optional<fs::path> archive = downloaded_update(state, manifest->version);
  if (!archive) {
    auto fetched = download_update(*manifest, environment);
    if (!fetched) return std::unexpected(fetched.error());
    archive = std::move(*fetched);
  }
  // The file may have changed on disk since it was verified.
  if (!archive_matches(*archive, *manifest)) {
    remove_ignoring(*archive);
    return update_failure(std::string(kUpdateVerifyFailed));
  }
  if (auto failure = install_archive(*archive, environment)) {
    return update_failure(update_error(kInstallFailed, std::move(*failure)));
  }
  return Json(nullptr);
}
