/*
 * Converts the JSON options of a protection request into SecurityOptions. The object form and the
 * positional array share one path: kKeys fixes the position of each key, and read_field maps that
 * position to a member. Members start at their defaults, and the first bad value ends the reading.
 */
#include "pdf/security/security_options.h"

#include <array>

namespace {

// The switch in read_field and the array form both depend on this order; changing it alone would
// put values in the wrong members.
constexpr std::array<const char*, 6> kKeys = {"openPassword", "permissionsPassword", "allowPrint",
                                              "allowCopy",    "allowEdit",           "currentPassword"};

std::expected<void, std::string> read_field(SecurityOptions& options, size_t index, const Json& value) {
  auto read_password = [&](std::optional<std::string>& field) -> std::expected<void, std::string> {
    if (value.is_null()) return {};
    auto text = json_to<std::string>(value);
    if (!text) return std::unexpected(text.error());
    // An empty text leaves the field unset, as null does, so removes_security only has to test for
    // presence.
    if (!text->empty()) field = std::move(*text);
    return {};
  };
  auto read_flag = [&](bool& field) -> std::expected<void, std::string> {
    auto flag = json_to<bool>(value);
    if (!flag) return std::unexpected(flag.error());
    field = *flag;
    return {};
  };
  switch (index) {
    case 0: return read_password(options.open_password);
    case 1: return read_password(options.permissions_password);
    case 2: return read_flag(options.allow_print);
    case 3: return read_flag(options.allow_copy);
    case 4: return read_flag(options.allow_edit);
    default: return read_password(options.current_password);
  }
}

}  // namespace

std::expected<SecurityOptions, std::string> read_security_options(const Json& value) {
  SecurityOptions options;
  if (value.is_object()) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
      auto found = value.find(kKeys[i]);
      if (found == value.end()) continue;
      if (auto read = read_field(options, i, *found); !read) return std::unexpected(read.error());
    }
    return options;
  }
  if (value.is_array()) {
    if (value.size() > kKeys.size()) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct SecurityOptions with 6 elements");
    }
    // A shorter array leaves the trailing members at their defaults: [null, null, false] withholds
    // printing and still allows copying and editing.
    for (size_t i = 0; i < value.size(); ++i) {
      if (auto read = read_field(options, i, value[i]); !read) return std::unexpected(read.error());
    }
    return options;
  }
  return std::unexpected(invalid_type(value, "struct SecurityOptions"));
}

// current_password plays no part: a request that carries only that one still counts as a removal.
bool removes_security(const SecurityOptions& options) {
  return !options.open_password && !options.permissions_password && allows_everything(options);
}
