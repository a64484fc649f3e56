/*
 * Turns the manifest's JSON text into a Manifest and decides where that text is to be fetched
 * from. The fields are read one after another, and the first problem ends the parsing with its own
 * text, so a caller gets a complete Manifest or none. Only presence and type are checked here;
 * whether the size and digest fit the archive is decided after the download.
 */
#include "updater/manifest.h"

#include <cstdlib>

#include "lib/json.h"
#include "lib/unicode_text.h"

#ifndef QV_UPDATE_BASE_URL
#define QV_UPDATE_BASE_URL ""
#endif

namespace {

UpdateResult<std::string> required_text(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return update_failure(std::string("missing field `") + key + "`");
  auto text = json_to<std::string>(*found);
  if (!text) return update_failure(text.error());
  return *text;
}

}  // namespace

UpdateResult<Manifest> parse_manifest(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return update_failure(parsed.error());
  const Json& object = *parsed;
  if (!object.is_object()) return update_failure(invalid_type(object, "a manifest object"));

  Manifest manifest;
  auto version = required_text(object, "version");
  if (!version) return std::unexpected(version.error());
  manifest.version = std::move(*version);
  auto url = required_text(object, "url");
  if (!url) return std::unexpected(url.error());
  manifest.url = std::move(*url);

  auto size = object.find("size");
  if (size == object.end()) return update_failure("missing field `size`");
  // A size written as 10.0 is refused here, since the parser holds it as a floating-point number;
  // the conversion below then has only integers to deal with.
  if (!size->is_number_integer()) return update_failure(invalid_type(*size, "u64"));
  auto size_value = json_to<uint64_t>(*size);
  if (!size_value) return update_failure(size_value.error());
  manifest.size = *size_value;

  auto sha512 = required_text(object, "sha512");
  if (!sha512) return std::unexpected(sha512.error());
  manifest.sha512 = std::move(*sha512);

  auto deb_url = object.find("debUrl");
  // A missing key and an explicit null both leave deb_url unset, but a value that cannot be read
  // as text fails the whole manifest.
  if (deb_url != object.end() && !deb_url->is_null()) {
    auto value = json_to<std::string>(*deb_url);
    if (!value) return update_failure(value.error());
    manifest.deb_url = std::move(*value);
  }
  return manifest;
}

std::string default_manifest_location() {
  if (const char* value = std::getenv("PDF_UPDATE_MANIFEST_URL"); value && is_valid_utf8(value)) return value;
  const std::string base = QV_UPDATE_BASE_URL;
  if (base.empty()) return {};
  // Nothing is put between the two parts, so the base has to end with a slash.
  return base + "production/releases/pdf/" + std::string(kManifestFileName);
}
