#pragma once
// The messages between the program and its page helpers
// (quorvane-text-worker): page texts for searches, page images for jobs. Every message is one frame: a 32-bit payload length
// in host byte order, then the payload, whose first byte is its kind. Both
// ends run on the same machine from the same build.
//
// To the helper:
//   open   [1][u8 has password][password bytes]      once, first
//   pages  [2][u32 n][n x u32 page]
//   render [4][u32 page][f32 width][f32 height][f32 scale][u8 R, G, B, A]
// From the helper:
//   opened [1][u32 page count]
//   text   [2][u32 page][u32 n][u32 t][n x u32 character][n x 4 x f32 box]
//          [t x u8 baseline turn] (t is n for a turned page's text, else 0)
//   image  [4][u32 page][u32 width][u32 height][width x height x 4 bytes]
//   error  [3][u32 page][u32 length][code][u32 length][message]
//          (page kOpenFailedPage when the document did not open)
//
// An image is far larger than any other message: its reader takes the
// header (kImageHeaderBytes) and then the pixels straight into their buffer.
//
// Decoding never trusts the other side: a payload whose sizes do not add up,
// a character that is no Unicode scalar value, a turn above 3 or an unknown kind reads as
// std::nullopt (garbage).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib/command_error.h"
#include "pdf/document/open_document.h"
#include "pdf/text/page_text.h"

// Larger frames are refused by both ends (a page's text is far smaller).
inline constexpr uint32_t kMaxTextFrameBytes = 256u << 20;
inline constexpr uint32_t kOpenFailedPage = 0xFFFFFFFFu;

enum class FrameKind : uint8_t { open_or_opened = 1, pages_or_text = 2, error = 3, render_or_image = 4 };

// Requests.
struct OpenRequest {
  std::optional<std::string> password;
};
struct PagesRequest {
  std::vector<uint32_t> pages;
};
// One whole page drawn as draw_whole_page draws it: the page's size as the
// program read it, the scale, B, G, R, A or R, G, B, A.
struct RenderRequest {
  uint32_t page = 0;
  PageSize size;
  float scale = 1;
  bool rgba = false;
};
using WorkerRequest = std::variant<OpenRequest, PagesRequest, RenderRequest>;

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

// The frame of an image up to its pixels: length prefix, kind, page, width,
// height. The pixels (width x height x 4 bytes) follow it. Nullopt when the
// frame would be longer than a 32-bit length can say.
inline constexpr size_t kImageHeaderBytes = 4 + 1 + 3 * 4;
std::optional<std::string> encode_image_header(uint32_t page, uint32_t width, uint32_t height);
struct ImageHeader {
  uint32_t page = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};
// The header after the length prefix and kind, from the 12 bytes that follow them.
ImageHeader decode_image_header(std::span<const uint8_t, 12> bytes);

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
