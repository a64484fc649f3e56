/*
 * Fetches the release manifest and answers whether a newer release exists and whether it is
 * already on the disk. update_check fetches anew each time and stores the result in the
 * UpdaterState; require_update prefers that stored manifest and fetches only when there is none.
 * fetch_manifest does not touch the state, which is why a failed check leaves an earlier manifest
 * in place.
 */
#include "updater/update_check.h"

#include "updater/version.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kManifestTimeout = std::chrono::seconds(20);
constexpr std::string_view kCheckFailed = "UPDATE_CHECK_FAILED";

}  // namespace

UpdateResult<Manifest> fetch_manifest(UpdateEnvironment& environment) {
  HttpSettings settings;
  settings.total_timeout = kManifestTimeout;
  settings.ca_file = environment.trusted_ca_file();

  // A transfer stopped by a handler is not an error of the client, so the refused status is
  // carried out of the handler in this variable.
  std::optional<long> refused_status;
  std::string body;
  HttpHandlers handlers;
  handlers.on_status = [&](long status) {
    if (status < 200 || status > 299) {
      refused_status = status;
      return false;
    }
    return true;
  };
  handlers.on_piece = [&](std::string_view piece) {
    body.append(piece);
    return true;
  };

  const std::string location = environment.manifest_location();
  auto done = environment.http_get(location, settings, handlers);
  if (!done) {
    if (done.error().stage == HttpStage::setup) return update_failure(done.error().text);
    return update_failure(update_error(kCheckFailed, done.error().text));
  }
  // Comes before the parsing, since the body of a refused response was never collected and would
  // only give a misleading JSON error.
  if (refused_status) return update_failure(update_error(kCheckFailed, "manifest HTTP " + http_status_text(*refused_status)));
  auto manifest = parse_manifest(body);
  if (!manifest) return update_failure(update_error(kCheckFailed, "error decoding response body: " + manifest.error()));
  return manifest;
}

UpdateResult<Manifest> require_update(UpdaterState& state, UpdateEnvironment& environment) {
  std::optional<Manifest> manifest = state.manifest();
  if (!manifest) {
    auto fetched = fetch_manifest(environment);
    if (!fetched) return std::unexpected(fetched.error());
    manifest = std::move(*fetched);
  }
  // The comparison is made for a stored manifest too, so an earlier check that found nothing newer
  // does not lead to a download.
  if (!is_newer_version(manifest->version, running_version())) {
    return update_failure(update_error("UPDATE_NOT_AVAILABLE", "Already on the latest version"));
  }
  return std::move(*manifest);
}

std::optional<fs::path> downloaded_update(const UpdaterState& state, std::string_view version) {
  auto downloaded = state.downloaded();
  if (!downloaded || downloaded->version != version) return std::nullopt;
  std::error_code error;
  // With an error code this does not throw; a file that was deleted or cannot be examined counts
  // as not downloaded.
  if (!fs::is_regular_file(downloaded->path, error)) return std::nullopt;
  return downloaded->path;
}

UpdateResult<Json> update_check(UpdaterState& state, UpdateEnvironment& environment) {
  auto manifest = fetch_manifest(environment);
  if (!manifest) return std::unexpected(manifest.error());
  const std::string current = running_version();
  Json info = {
      {"current", current},
      {"latest", manifest->version},
      {"available", is_newer_version(manifest->version, current)},
      {"automatic", true},
      {"ready", downloaded_update(state, manifest->version).has_value()},
  };
  // Has to follow the building of info, which still reads the version from the manifest moved away
  // here.
  state.set_manifest(std::move(*manifest));
  return info;
}
