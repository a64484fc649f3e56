#pragma once
// The messages between the program and its text helpers
// (quorvane-text-worker). Every message is one frame: a 32-bit payload length
// in host byte order, then the payload, whose first byte is its kind. Both
// ends run on the same machine from the same build.
//
// To the helper:
//   open   [1][u8 has password][password bytes]      once, first
//   pages  [2][u32 n][n x u32 page]
// From the helper:
//   opened [1][u32 page count]
//   text   [2][u32 page][u32 n][n x u32 character][n x 4 x f32 box]
//   error  [3][u32 page][u32 length][code][u32 length][message]
//          (page kOpenFailedPage when the document did not open)
//
// Decoding never trusts the other side: a payload whose sizes do not add up,
// a character that is no Unicode scalar value or an unknown kind reads as
// std::nullopt (garbage).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib/command_error.h"
#include "pdf/text/page_text.h"

// Larger frames are refused by both ends (a page's text is far smaller).
inline constexpr uint32_t kMaxTextFrameBytes = 256u << 20;
inline constexpr uint32_t kOpenFailedPage = 0xFFFFFFFFu;

enum class FrameKind : uint8_t { open_or_opened = 1, pages_or_text = 2, error = 3 };

// Requests.
struct OpenRequest {
  std::optional<std::string> password;
};
struct PagesRequest {
  std::vector<uint32_t> pages;
};
using WorkerRequest = std::variant<OpenRequest, PagesRequest>;

// Answers.
struct OpenedAnswer {
  uint32_t page_count = 0;
};
struct PageTextAnswer {
  uint32_t page = 0;
  SharedPageText text;
};
struct PageErrorAnswer {
  uint32_t page = 0;
  CommandError error;
};
using WorkerAnswer = std::variant<OpenedAnswer, PageTextAnswer, PageErrorAnswer>;

// Whole frames, length prefix included.
std::string encode_request(const WorkerRequest& request);
std::string encode_answer(const WorkerAnswer& answer);

// Payloads, without the length prefix.
std::optional<WorkerRequest> decode_request(std::span<const uint8_t> payload);
std::optional<WorkerAnswer> decode_answer(std::span<const uint8_t> payload);

// Collects bytes as they arrive and hands out whole payloads.
class FrameReader {
 public:
  void append(std::span<const uint8_t> bytes);
  // The next whole payload, if one is complete; nullopt otherwise. A length
  // above kMaxTextFrameBytes makes the reader broken for good.
  std::optional<std::vector<uint8_t>> next();
  bool broken() const { return broken_; }

 private:
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  bool broken_ = false;
};
