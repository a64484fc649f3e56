/*
 * Finds the names in a PDF's raw bytes with a small tokenizer, without building objects, and
 * passes each one to a callback with its position. While reading, it follows dictionaries just
 * closely enough to know how long a stream is and how it is packed. Stream data is jumped over so
 * that binary bytes are not taken for tokens. Object streams packed with plain Flate can be
 * inflated and scanned in turn by a second scanner.
 */
#include "pdf/document/raw_pdf_names.h"

#include <charconv>
#include <optional>
#include <span>
#include <vector>

#include "pdf/optimize/flate_recompression.h"

namespace {

bool is_white(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool is_delimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

bool is_regular(unsigned char c) { return !is_white(c) && !is_delimiter(c); }

enum class TokenKind { name, open_dict, close_dict, open_array, close_array, word, other, end };

// Covers the bytes from start up to but not including end; a name's range includes its slash.
struct Token {
  TokenKind kind = TokenKind::end;
  size_t start = 0;
  size_t end = 0;
};

// What a stream's dictionary says about its data.
struct StreamFacts {
  std::optional<size_t> length;
  bool object_stream = false;
  bool flate = false;
  bool other_filter = false;
  bool parameters = false;
};

// One dictionary being read: the key whose value comes next, if any.
struct DictFrame {
  std::string_view key;
  bool want_key = true;
  // The depth of arrays inside the current value.
  int nested = 0;
  StreamFacts facts;
};

class Scanner {
 public:
  Scanner(std::string_view bytes, bool in_object_stream, bool read_object_streams,
          const std::function<void(const RawName&)>& on_name)
      : bytes_(bytes),
        in_object_stream_(in_object_stream),
        read_object_streams_(read_object_streams),
        on_name_(on_name) {}

  void run() {
    for (Token token = next(); token.kind != TokenKind::end; token = next()) {
      if (token.kind == TokenKind::name) {
        on_name_(RawName{token.start, token.end, in_object_stream_, text(token)});
      }
      follow_dictionaries(token);
      // The word counts as a stream keyword only directly after a closed dictionary, whose facts
      // describe the data. The dictionary step has to run first, because it sets last_closed_.
      if (token.kind == TokenKind::word && text(token) == "stream" && last_closed_) {
        pass_stream_data(*last_closed_);
      }
      // Any token other than ">>" forgets the closed dictionary, so a later "stream" cannot pick
      // up its facts.
      if (token.kind != TokenKind::close_dict) last_closed_.reset();
    }
  }

 private:
  std::string_view text(const Token& token) const { return bytes_.substr(token.start, token.end - token.start); }

  unsigned char at(size_t i) const { return static_cast<unsigned char>(bytes_[i]); }

  Token next() {
    const size_t n = bytes_.size();
    while (at_ < n) {
      const unsigned char c = at(at_);
      if (is_white(c)) {
        ++at_;
      } else if (c == '%') {
        while (at_ < n && at(at_) != '\r' && at(at_) != '\n') ++at_;
      } else {
        break;
      }
    }
    if (at_ >= n) return {TokenKind::end, n, n};
    const size_t start = at_;
    const unsigned char c = at(at_++);
    switch (c) {
      case '/':
        while (at_ < n && is_regular(at(at_))) ++at_;
        // "#" is a regular character, so escapes stay as spelled: "/A#20B" is one token of six
        // characters.
        return {TokenKind::name, start, at_};
      case '(': {
        int depth = 1;
        while (at_ < n && depth > 0) {
          const unsigned char s = at(at_++);
          if (s == '\\') {
            // Skips the escaped character, so "\)" does not close the string. A backslash as the
            // last byte pushes at_ one past the end, which the min below corrects.
            ++at_;
          } else if (s == '(') {
            ++depth;
          } else if (s == ')') {
            --depth;
          }
        }
        at_ = std::min(at_, n);
        return {TokenKind::other, start, at_};
      }
      case '<':
        if (at_ < n && at(at_) == '<') return {TokenKind::open_dict, start, ++at_};
        while (at_ < n && at(at_) != '>') ++at_;
        at_ = std::min(at_ + 1, n);
        return {TokenKind::other, start, at_};
      case '>':
        if (at_ < n && at(at_) == '>') return {TokenKind::close_dict, start, ++at_};
        return {TokenKind::other, start, at_};
      case '[': return {TokenKind::open_array, start, at_};
      case ']': return {TokenKind::close_array, start, at_};
      case ')':
      case '{':
      case '}': return {TokenKind::other, start, at_};
      default:
        while (at_ < n && is_regular(at(at_))) ++at_;
        return {TokenKind::word, start, at_};
    }
  }

  // Keeps track of the entries that tell how to read a stream's data.
  void follow_dictionaries(const Token& token) {
    if (token.kind == TokenKind::open_dict) {
      // The outer frame is marked before the new one is pushed, since the parameters belong to the
      // outer stream.
      if (!frames_.empty() && !frames_.back().want_key && frames_.back().key == "/DecodeParms") {
        frames_.back().facts.parameters = true;
      }
      frames_.emplace_back();
      return;
    }
    if (frames_.empty()) return;
    if (token.kind == TokenKind::close_dict) {
      // Copied before the pop destroys the frame. The facts of the outermost dictionary come last,
      // so those are what a following "stream" uses.
      last_closed_ = frames_.back().facts;
      frames_.pop_back();
      // A dictionary that was a whole value ends it.
      if (!frames_.empty() && !frames_.back().want_key && frames_.back().nested == 0) value_done(frames_.back());
      return;
    }
    DictFrame& frame = frames_.back();
    // Tokens that are not names are passed over here, which absorbs the rest of a reference. In
    // "/Length 12 0 R" the 12 is taken as the value, then "0" and "R" are skipped until the next
    // key.
    if (frame.want_key) {
      if (token.kind == TokenKind::name) {
        frame.key = text(token);
        frame.want_key = false;
      }
      return;
    }
    if (token.kind == TokenKind::open_array) {
      if (frame.key == "/DecodeParms") frame.facts.parameters = true;
      ++frame.nested;
      return;
    }
    if (frame.nested > 0) {
      if (token.kind == TokenKind::name && frame.key == "/Filter") read_filter(frame.facts, text(token));
      // The value ends with its outermost bracket: "[[1] 2]" takes nested through 1, 2, 1, 2
      // numbers aside, and back to 0.
      if (token.kind == TokenKind::close_array && --frame.nested == 0) value_done(frame);
      return;
    }
    const std::string_view value = text(token);
    if (frame.key == "/Length") {
      size_t length = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // Kept only when the whole token is a number that fits; otherwise length stays empty and the
      // end is searched for.
      if (error == std::errc() && end == value.data() + value.size()) frame.facts.length = length;
    } else if (frame.key == "/Type") {
      frame.facts.object_stream = value == "/ObjStm";
    } else if (frame.key == "/Filter") {
      read_filter(frame.facts, value);
    } else if (frame.key == "/DecodeParms") {
      // A reference such as "7 0 R" also counts as parameters, because its first token is not
      // "null".
      frame.facts.parameters = value != "null";
    }
    value_done(frame);
  }

  static void read_filter(StreamFacts& facts, std::string_view name) {
    // A second Flate filter lands in the other branch, so doubly packed data has both flags set
    // and is not inflated.
    if (name == "/FlateDecode" && !facts.flate) {
      facts.flate = true;
    } else {
      facts.other_filter = true;
    }
  }

  static void value_done(DictFrame& frame) {
    frame.nested = 0;
    frame.want_key = true;
    frame.key = {};
  }

  // Moves past the data of the stream whose keyword was just read.
  void pass_stream_data(const StreamFacts& facts) {
    const size_t n = bytes_.size();
    size_t data = at_;
    // The line end after the keyword, CR LF or either one alone, is not part of the data.
    if (data < n && at(data) == '\r') ++data;
    if (data < n && at(data) == '\n') ++data;
    // Stays at the end of the bytes when no "endstream" is found, which ends the scan.
    size_t data_end = n;
    size_t resume = n;
    // The length is believed only if it stays within the bytes and "endstream" follows it. The 12
    // taken from "12 0 R" normally fails this test, and the search below finds the end instead.
    if (facts.length && *facts.length <= n - data && endstream_at(data + *facts.length)) {
      data_end = data + *facts.length;
      resume = data_end;
    } else if (const size_t found = bytes_.find("endstream", data); found != std::string_view::npos) {
      // One line end before the keyword is dropped from the data, LF first and then CR, so CR LF
      // goes as a pair.
      data_end = found;
      if (data_end > data && at(data_end - 1) == '\n') --data_end;
      if (data_end > data && at(data_end - 1) == '\r') --data_end;
      resume = found;
    }
    // Scanning resumes at or just before "endstream", which is then read as an ordinary word.
    at_ = resume;
    // Only a single Flate filter without parameters can be undone here; names inside other object
    // streams are not reported.
    if (facts.object_stream && facts.flate && !facts.other_filter && !facts.parameters && read_object_streams_) {
      read_object_stream(bytes_.substr(data, data_end - data));
    }
  }

  bool endstream_at(size_t from) const {
    while (from < bytes_.size() && is_white(at(from))) ++from;
    // from must not exceed the size, or substr throws; the caller checks the length against the
    // remaining bytes first.
    return bytes_.substr(from, 9) == "endstream";
  }

  void read_object_stream(std::string_view data) {
    const std::span<const uint8_t> compressed(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    const auto inflated = inflate_whole(compressed, kMaxObjectStreamBytes);
    // Data that cannot be inflated within the limit is skipped and the outer scan goes on.
    if (!inflated) return;
    const std::string_view objects(reinterpret_cast<const char*>(inflated->data()), inflated->size());
    // Positions reported from here count within the inflated bytes, not the file. The text views
    // point into a buffer freed on return, so a callback must copy what it keeps. Passing false
    // stops any further nesting.
    Scanner(objects, true, false, on_name_).run();
  }

  std::string_view bytes_;
  bool in_object_stream_;
  bool read_object_streams_;
  const std::function<void(const RawName&)>& on_name_;
  size_t at_ = 0;
  std::vector<DictFrame> frames_;
  std::optional<StreamFacts> last_closed_;
};

}  // namespace

void scan_raw_pdf_names(std::string_view file, bool read_object_streams,
                        const std::function<void(const RawName&)>& on_name) {
  // Encrypted object streams cannot be inflated as they stand, so "/Encrypt" found anywhere in the
  // bytes turns that step off. Names outside them are still reported.
  const bool encrypted = file.find("/Encrypt") != std::string_view::npos;
  Scanner(file, false, read_object_streams && !encrypted, on_name).run();
}
