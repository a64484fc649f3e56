#pragma once
// The "options" of "pdf_security_apply" and the permission flags they ask
// for. An empty text counts as no password everywhere.

#include <expected>
#include <optional>
#include <string>

#include "lib/json.h"

struct SecurityOptions {
  std::optional<std::string> open_password;
  std::optional<std::string> permissions_password;
  bool allow_print = true;
  bool allow_copy = true;
  bool allow_edit = true;
  std::optional<std::string> current_password;
};

// An object with the keys "openPassword", "permissionsPassword",
// "allowPrint", "allowCopy", "allowEdit", "currentPassword" (each optional,
// other keys ignored), or an array of those values by position. Texts may be
// null. Empty texts become none. Error: the argument error's reason.
std::expected<SecurityOptions, std::string> read_security_options(const Json& value);

// No password and every permission allowed: the request removes protection.
bool removes_security(const SecurityOptions& options);

inline bool allows_everything(const SecurityOptions& options) {
  return options.allow_print && options.allow_copy && options.allow_edit;
}
