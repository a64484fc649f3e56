/*
 * Builds and parses the length-prefixed messages, and cuts an incoming byte stream into payloads.
 * The encoders return whole frames, prefix included, while the decoders expect the payload alone,
 * as FrameReader::next() hands it out. Numbers are copied in their memory form and fields carry no
 * names, so an encoder and its decoder must be changed together. Image frames bypass Writer: just
 * their header is built here, and the pixels are sent separately.
 */
#include "pdf/textworker/text_frames.h"

#include <cstring>

namespace {

class Writer {
 public:
  // Leaves room for the length prefix, which is not known until finish().
  Writer() { out_.resize(sizeof(uint32_t)); }
  void reserve(size_t size) { out_.reserve(sizeof(uint32_t) + size); }
  void byte(uint8_t value) { out_.push_back(static_cast<char>(value)); }
  void u32(uint32_t value) { raw(&value, sizeof value); }
  void raw(const void* data, size_t size) { out_.append(static_cast<const char*>(data), size); }
  void text(const std::string& value) {
    u32(static_cast<uint32_t>(value.size()));
    raw(value.data(), value.size());
  }
  // The length leaves out the prefix itself: an opened answer has 1 kind byte and 4 count bytes,
  // so it says 5 and the frame is 9 bytes. The buffer is moved out, so a Writer is finished once.
  std::string finish() {
    const uint32_t length = static_cast<uint32_t>(out_.size() - sizeof(uint32_t));
    std::memcpy(out_.data(), &length, sizeof length);
    return std::move(out_);
  }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool byte(uint8_t& value) { return raw(&value, 1); }
  bool u32(uint32_t& value) { return raw(&value, sizeof value); }
  // Copies all of size or nothing, and moves on only when it succeeds. Comparing with left()
  // avoids a sum of at_ and size that could wrap around.
  bool raw(void* into, size_t size) {
    if (size > left()) return false;
    // An empty payload may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size) std::memcpy(into, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool text(std::string& value) {
    uint32_t size = 0;
    // When the size is too large, its four bytes have already been consumed, so callers must give
    // up on the payload after a false.
    if (!u32(size) || size > left()) return false;
    value.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return true;
  }
  size_t left() const { return bytes_.size() - at_; }
  bool done() const { return at_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// Surrogates (D800 to DFFF) are code points but not scalar values.
bool is_scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

std::optional<WorkerAnswer> decode_text(Reader& in) {
  uint32_t page = 0, count = 0, turn_count = 0;
  if (!in.u32(page) || !in.u32(count) || !in.u32(turn_count)) return std::nullopt;
  if (turn_count != 0 && turn_count != count) return std::nullopt;
  const size_t each = sizeof(char32_t) + sizeof(Rect);
  // The exact size is checked before anything is allocated, so a wrong count cannot ask for memory
  // the message does not back. With four-float boxes, 2 turned characters need 2 x 20 + 2 = 42
  // bytes. The reads below rely on this check and ignore their results.
  if (in.left() != size_t{count} * each + turn_count) return std::nullopt;
  auto text = std::make_shared<PageText>();
  text->chars.resize(count);
  text->boxes.resize(count);
  in.raw(text->chars.data(), count * sizeof(char32_t));
  for (char32_t c : text->chars) {
    if (!is_scalar(c)) return std::nullopt;
  }
  for (Rect& box : text->boxes) {
    float values[4];
    in.raw(values, sizeof values);
    box = {values[0], values[1], values[2], values[3]};
  }
  text->turns.resize(turn_count);
  in.raw(text->turns.data(), turn_count);
  for (BaselineTurn turn : text->turns) {
    if (turn > 3) return std::nullopt;
  }
  return PageTextAnswer{page, std::move(text)};
}

}  // namespace

std::string encode_request(const WorkerRequest& request) {
  Writer out;
  if (const auto* open = std::get_if<OpenRequest>(&request)) {
    out.byte(static_cast<uint8_t>(FrameKind::open_or_opened));
    // The flag tells an empty password from none. The password has no length of its own and runs
    // to the end of the payload, so it must stay the last field.
    out.byte(open->password ? 1 : 0);
    if (open->password) out.raw(open->password->data(), open->password->size());
  } else if (const auto* render = std::get_if<RenderRequest>(&request)) {
    out.byte(static_cast<uint8_t>(FrameKind::render_or_image));
    out.u32(render->page);
    const float values[3] = {render->size.width, render->size.height, render->scale};
    out.raw(values, sizeof values);
    out.byte(render->rgba ? 1 : 0);
  } else {
    // The last branch takes whatever is left of the variant; a new request type needs its own
    // branch above, or std::get throws.
    const auto& pages = std::get<PagesRequest>(request).pages;
    out.byte(static_cast<uint8_t>(FrameKind::pages_or_text));
    out.u32(static_cast<uint32_t>(pages.size()));
    for (uint32_t page : pages) out.u32(page);
  }
  return out.finish();
}

std::string encode_answer(const WorkerAnswer& answer) {
  Writer out;
  if (const auto* opened = std::get_if<OpenedAnswer>(&answer)) {
    out.byte(static_cast<uint8_t>(FrameKind::open_or_opened));
    out.u32(opened->page_count);
  } else if (const auto* text = std::get_if<PageTextAnswer>(&answer)) {
    const PageText& page_text = *text->text;
    // Turns are sent only when there is one for each character. A page without characters also
    // passes, but writes no turns and a count of 0.
    const bool turned = page_text.turns.size() == page_text.chars.size();
    out.reserve(20 + page_text.chars.size() * (sizeof(char32_t) + sizeof(Rect) + (turned ? 1 : 0)));
    out.byte(static_cast<uint8_t>(FrameKind::pages_or_text));
    out.u32(text->page);
    out.u32(static_cast<uint32_t>(page_text.chars.size()));
    out.u32(turned ? static_cast<uint32_t>(page_text.chars.size()) : 0);
    out.raw(page_text.chars.data(), page_text.chars.size() * sizeof(char32_t));
    // The frame carries no count of boxes; the decoder expects as many as characters and refuses
    // the payload otherwise.
    for (const Rect& box : page_text.boxes) {
      const float values[4] = {box.x, box.y, box.w, box.h};
      out.raw(values, sizeof values);
    }
    if (turned) out.raw(page_text.turns.data(), page_text.turns.size());
  } else {
    const auto& failed = std::get<PageErrorAnswer>(answer);
    out.byte(static_cast<uint8_t>(FrameKind::error));
    out.u32(failed.page);
    out.text(failed.error.code);
    out.text(failed.error.message);
  }
  return out.finish();
}

std::optional<std::string> encode_image_header(uint32_t page, uint32_t width, uint32_t height) {
  // The pixels plus the 13 header bytes after the prefix: 100 x 50 pixels give 20013. The limit is
  // what 32 bits can say, not kMaxTextFrameBytes, so an 8192 x 8192 image would already break a
  // FrameReader.
  const uint64_t length = uint64_t{width} * height * 4 + (kImageHeaderBytes - 4);
  if (length > UINT32_MAX) return std::nullopt;
  std::string out(kImageHeaderBytes, '\0');
  const uint32_t length32 = static_cast<uint32_t>(length);
  std::memcpy(out.data(), &length32, 4);
  out[4] = static_cast<char>(FrameKind::render_or_image);
  const uint32_t values[3] = {page, width, height};
  // Offset 5 follows the 4-byte prefix and the kind byte.
  std::memcpy(out.data() + 5, values, sizeof values);
  return out;
}

ImageHeader decode_image_header(std::span<const uint8_t, 12> bytes) {
  uint32_t values[3];
  std::memcpy(values, bytes.data(), sizeof values);
  return {values[0], values[1], values[2]};
}

std::optional<WorkerRequest> decode_request(std::span<const uint8_t> payload) {
  Reader in(payload);
  uint8_t kind = 0;
  if (!in.byte(kind)) return std::nullopt;
  if (kind == static_cast<uint8_t>(FrameKind::open_or_opened)) {
    uint8_t has_password = 0;
    if (!in.byte(has_password) || has_password > 1) return std::nullopt;
    OpenRequest open;
    if (has_password) {
      open.password.emplace(in.left(), '\0');
      in.raw(open.password->data(), open.password->size());
    } else if (!in.done()) {
      return std::nullopt;
    }
    return open;
  }
  if (kind == static_cast<uint8_t>(FrameKind::pages_or_text)) {
    uint32_t count = 0;
    // The count must match the remaining bytes exactly, so 3 pages need 12 bytes, before the
    // vector is sized from it.
    if (!in.u32(count) || in.left() != size_t{count} * sizeof(uint32_t)) return std::nullopt;
    PagesRequest request;
    request.pages.resize(count);
    in.raw(request.pages.data(), count * sizeof(uint32_t));
    return request;
  }
  if (kind == static_cast<uint8_t>(FrameKind::render_or_image)) {
    RenderRequest render;
    float values[3];
    uint8_t rgba = 0;
    // The reads run left to right in the order encode_request() writes the fields. Scale and size
    // may still be NaN or infinite afterwards; whoever draws has to check them.
    if (!in.u32(render.page) || !in.raw(values, sizeof values) || !in.byte(rgba) || rgba > 1 || !in.done()) {
      return std::nullopt;
    }
    render.size = {values[0], values[1]};
    render.scale = values[2];
    render.rgba = rgba == 1;
    return render;
  }
  return std::nullopt;
}

// Kind numbers are shared by both directions, so a payload is told apart as request or answer by
// the function called. An image frame is refused here.
std::optional<WorkerAnswer> decode_answer(std::span<const uint8_t> payload) {
  Reader in(payload);
  uint8_t kind = 0;
  if (!in.byte(kind)) return std::nullopt;
  if (kind == static_cast<uint8_t>(FrameKind::open_or_opened)) {
    OpenedAnswer opened;
    if (!in.u32(opened.page_count) || !in.done()) return std::nullopt;
    return opened;
  }
  if (kind == static_cast<uint8_t>(FrameKind::pages_or_text)) return decode_text(in);
  if (kind == static_cast<uint8_t>(FrameKind::error)) {
    PageErrorAnswer failed;
    if (!in.u32(failed.page) || !in.text(failed.error.code) || !in.text(failed.error.message) || !in.done()) {
      return std::nullopt;
    }
    // An error answer without a code counts as garbage, so a decoded error has a code its receiver
    // can act on.
    if (failed.error.code.empty()) return std::nullopt;
    return failed;
  }
  return std::nullopt;
}

void FrameReader::append(std::span<const uint8_t> bytes) {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ >= (1u << 20)) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Nothing is consumed until a frame is complete, so a partial one waits for further append()
// calls. A length of 0 gives an empty payload, which both decoders refuse.
std::optional<std::vector<uint8_t>> FrameReader::next() {
  if (broken_) return std::nullopt;
  const size_t available = buffer_.size() - start_;
  uint32_t length = 0;
  if (available < sizeof length) return std::nullopt;
  std::memcpy(&length, buffer_.data() + start_, sizeof length);
  // Tested before waiting for the payload, so four bytes are enough to detect it. Without a
  // believable length the start of the next frame cannot be found, hence no recovery.
  if (length > kMaxTextFrameBytes) {
    broken_ = true;
    return std::nullopt;
  }
  if (available - sizeof length < length) return std::nullopt;
  const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + sizeof length);
  std::vector<uint8_t> payload(begin, begin + length);
  start_ += sizeof length + length;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return payload;
}
