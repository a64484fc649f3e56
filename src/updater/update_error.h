#pragma once
// The updater's failures. Unlike every other command, the update commands
// reject with a plain text: "<CODE>: <detail>", or a bare text without a code
// for a few local failures (a folder or file that cannot be made, an HTTP
// client that cannot be set up, an unusable file name in the release address).

#include <expected>
#include <string>
#include <string_view>

using UpdateFailure = std::string;

template <class T>
using UpdateResult = std::expected<T, UpdateFailure>;

inline std::string update_error(std::string_view code, std::string detail) {
  std::string text(code);
  text += ": ";
  text += detail;
  return text;
}

inline std::unexpected<UpdateFailure> update_failure(std::string text) { return std::unexpected(std::move(text)); }

inline constexpr std::string_view kUpdateVerifyFailed =
    "UPDATE_VERIFY_FAILED: The downloaded file did not match the release";
inline constexpr std::string_view kAlreadyDownloading = "UPDATE_IN_PROGRESS: An update is already downloading";
inline constexpr std::string_view kAlreadyInstalling = "UPDATE_IN_PROGRESS: An update is already being installed";
