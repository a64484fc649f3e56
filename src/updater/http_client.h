#pragma once
// HTTP GET over libcurl for the updater. Certificates are always verified
// (against the system's trusted certificates, or a CA file handed in); only
// http and https addresses are fetched, redirects included, and at most 10
// redirects are followed.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct HttpSettings {
  // The whole request, from connecting until the body has been read.
  std::optional<std::chrono::seconds> total_timeout;
  // Giving up when no connection is made within this time.
  std::optional<std::chrono::seconds> connect_timeout;
  // Giving up when not one byte arrives within this time.
  std::optional<std::chrono::seconds> stall_timeout;
  // Trusted certificates instead of the system's.
  std::optional<std::filesystem::path> ca_file;
};

struct HttpHandlers {
  // Called once with the final status, before the first piece of the body
  // (after the end for an empty body). Returning false stops the transfer.
  std::function<bool(long status)> on_status;
  // Each piece of the body as it arrives. Returning false stops the transfer.
  std::function<bool(std::string_view piece)> on_piece;
};

enum class HttpStage {
  setup,    // the client could not be set up
  request,  // no response: bad address, no connection, TLS, time-out
  body,     // the response started but its body could not be read
};

struct HttpError {
  HttpStage stage;
  std::string text;
};

// How a transfer ended: at the end of the body, or stopped by a handler.
struct HttpDone {
  bool stopped = false;
};

std::expected<HttpDone, HttpError> http_get(std::string_view url, const HttpSettings& settings,
                                            HttpHandlers& handlers);

// "404 Not Found": the three-digit code, a blank and the standard reason
// phrase, or "<unknown status code>" for a code without one.
std::string http_status_text(long status);
