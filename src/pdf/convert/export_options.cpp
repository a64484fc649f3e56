/*
 * Reads the JSON options one field at a time into the request and stops at the first error, so the
 * fields read before a bad one are already set when it fails.
 */
#include "pdf/convert/export_options.h"

namespace {

// Used for the error text alone; export_kind_from_text decides what is accepted, so the two must
// be kept in step.
constexpr const char* kKindNames = "`png`, `jpg`, `webp`, `txt`, `docx`, `md`, `html`";

template <class T>
std::expected<void, std::string> read_optional(const Json& options, const char* key, std::optional<T>& field) {
  auto found = options.find(key);
  // An explicit null counts as absent: the field keeps the value it had.
  if (found == options.end() || found->is_null()) return {};
  auto value = json_to<T>(*found);
  if (!value) return std::unexpected(value.error());
  field = std::move(*value);
  return {};
}

}  // namespace

std::expected<void, std::string> read_export_options(const Json& value, ExportRequest& request) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct ExportOptions"));
  auto kind = value.find("kind");
  if (kind == value.end()) return std::unexpected(std::string("missing field `kind`"));
  auto text = json_to<std::string>(*kind);
  if (!text) return std::unexpected(text.error());
  auto parsed = export_kind_from_text(*text);
  if (!parsed) return std::unexpected("unknown variant `" + *text + "`, expected one of " + kKindNames);
  request.kind = *parsed;
  if (auto read = read_optional(value, "dpi", request.dpi); !read) return read;
  if (auto read = read_optional(value, "quality", request.quality); !read) return read;
  return read_optional(value, "pages", request.pages);
}
