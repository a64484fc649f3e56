/*
 * Performs one blocking GET per call on a fresh curl handle and passes the status and the body to
 * the caller's handlers as data arrives. During easy_perform, curl calls on_write for the body; it
 * reports the status first and then forwards the piece, with a Transfer holding what it shares
 * with http_get. When a handler returns false, on_write returns 0, which curl takes for a write
 * error, so a stop is told apart from a failure by a flag of its own.
 */
#include "updater/http_client.h"

#include <cstdio>
#include <memory>

#include "updater/curl_library.h"

namespace {

constexpr long kMaxRedirects = 10;
constexpr const char* kAllowedProtocols = "http,https";

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// State of a single request, reached from the write callback through its user pointer. It owns
// nothing: the handle and the handlers must stay alive until easy_perform returns.
struct Transfer {
  const CurlApi* api = nullptr;
  CURL* curl = nullptr;
  HttpHandlers* handlers = nullptr;
  bool status_reported = false;
  bool body_started = false;
  bool stopped = false;

  bool report_status() {
    // Later pieces get true without asking the handler again, so on_status runs at most once per
    // request.
    if (status_reported) return true;
    status_reported = true;
    long status = 0;
    // curl gives the code of the last response it received, so after redirects this is the final
    // address's status.
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return !handlers->on_status || handlers->on_status(status);
  }
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Set before any handler runs, so that a connection lost from here on counts as a failure of the
  // body and not of the request.
  transfer.body_started = true;
  if (!transfer.report_status()) {
    transfer.stopped = true;
    return 0;
  }
  // For an empty piece, 0 is also the full length, so curl sees no error and on_piece is not
  // called.
  if (length == 0) return 0;
  if (transfer.handlers->on_piece && !transfer.handlers->on_piece(std::string_view(data, length))) {
    transfer.stopped = true;
    return 0;
  }
  return length;
}

std::string curl_text(const CurlApi& api, CURLcode code, const char* detail) {
  std::string text = api.easy_strerror(code);
  if (detail && detail[0]) {
    text += ": ";
    text += detail;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  }
  return text;
}

}  // namespace

std::expected<HttpDone, HttpError> http_get(std::string_view url, const HttpSettings& settings,
                                            HttpHandlers& handlers) {
  const CurlApi* api = curl_api();
  if (!api) return std::unexpected(HttpError{HttpStage::setup, "the HTTP client could not be set up"});
  // The deleter frees the handle on every return path, and is not called when easy_init gave null.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(api->easy_init(), api->easy_cleanup);
  if (!curl) return std::unexpected(HttpError{HttpStage::setup, "the HTTP client could not be set up"});
  if (url.empty()) return std::unexpected(HttpError{HttpStage::request, "builder error: empty URL"});
  if (!starts_with_ignoring_case(url, "http://") && !starts_with_ignoring_case(url, "https://")) {
    return std::unexpected(HttpError{HttpStage::request, "builder error: only http and https addresses are fetched"});
  }

  char detail[CURL_ERROR_SIZE] = {};
  Transfer transfer{api, curl.get(), &handlers};
  const std::string address(url);
  CURL* handle = curl.get();
  api->easy_setopt(handle, CURLOPT_URL, address.c_str());
  api->easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  // Keeps curl from using signals for its time-outs; signals concern the whole process, while the
  // update commands make their requests on separate threads.
  api->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  api->easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  api->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  api->easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // With 2, curl also requires the certificate to be issued for the host name in the address.
  api->easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (settings.ca_file) api->easy_setopt(handle, CURLOPT_CAINFO, settings.ca_file->c_str());
  // easy_setopt is variadic and reads a long for this option, so the count has to be converted
  // explicitly.
  if (settings.total_timeout) api->easy_setopt(handle, CURLOPT_TIMEOUT, long(settings.total_timeout->count()));
  if (settings.connect_timeout) {
    api->easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(settings.connect_timeout->count()));
  }
  if (settings.stall_timeout) {
    // The two options work as a pair: the transfer is given up when its speed stays below 1 byte
    // per second for the whole stall time.
    api->easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api->easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(settings.stall_timeout->count()));
  }
  api->easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_write);
  api->easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = api->easy_perform(handle);
  // Tested before the code, because a stop by a handler makes easy_perform return a write error
  // although the caller asked for it.
  if (transfer.stopped) return HttpDone{true};
  if (code != CURLE_OK) {
    // A refused connection gives the request stage; a connection that breaks after the first piece
    // gives the body stage.
    const HttpStage stage = transfer.body_started ? HttpStage::body : HttpStage::request;
    return std::unexpected(HttpError{stage, curl_text(*api, code, detail)});
  }
  // An empty body: the status is reported at the end.
  if (!transfer.report_status()) return HttpDone{true};
  return HttpDone{false};
}

std::string http_status_text(long status) {
  struct Reason {
    long code;
    const char* phrase;
  };
  static constexpr Reason kReasons[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
      {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
      {208, "Already Reported"}, {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
      {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
      {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"},
      {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
      {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
      {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
      {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
      {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  char code[16];
  // Shorter numbers are padded with zeros: 7 becomes "007 <unknown status code>".
  std::snprintf(code, sizeof code, "%03ld", status);
  for (const Reason& reason : kReasons) {
    if (reason.code == status) return std::string(code) + " " + reason.phrase;
  }
  return std::string(code) + " <unknown status code>";
}
