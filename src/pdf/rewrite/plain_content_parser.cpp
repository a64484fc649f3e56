/*
 * Reads page content in one forward pass. operations() collects operands until an operator word
 * arrives, then packs both into one ContentOperation with the source text they came from. object()
 * picks a reader by the first byte, and array() calls object() again for its items. The readers
 * share one cursor, at_: on success each leaves it just past what it read. A nullopt from any
 * reader goes straight up and ends the parse, so no partial list comes out.
 */
#include "pdf/rewrite/plain_content_parser.h"

#include <cstdint>
#include <string>

namespace {

bool is_white_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// Whatever is neither white space nor a delimiter, bytes above 127 included.
bool is_regular(char c) { return !is_white_space(c) && !is_delimiter(c); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class PlainParser {
 public:
  explicit PlainParser(std::string_view source) : source_(source) {}

  std::optional<std::vector<ContentOperation>> operations() {
    std::vector<ContentOperation> out;
    // A guess of one operation for every 16 bytes, to save regrowing: 1600 bytes reserve 100
    // places. A wrong guess costs time or memory, not correctness.
    out.reserve(source_.size() / 16);
    std::vector<QPDFObjectHandle> operands;
    size_t start = 0;
    while (true) {
      skip_white_space();
      // Empty or all-white content ends here with an empty list, which differs from nullopt.
      if (at_ >= source_.size()) return out;  // operands after the last operator are dropped
      // start moves while no operand is waiting, then stays put. For "1 0 0 rg" it marks the "1";
      // for an operator without operands it marks the operator itself.
      if (operands.empty()) start = at_;
      // A byte that is neither regular nor numeric, such as a stray ")" or "%", also goes to
      // object(), which refuses it.
      if (!is_regular(source_[at_]) || looks_numeric(source_[at_])) {
        auto value = object();
        if (!value) return std::nullopt;
        operands.push_back(std::move(*value));
        continue;
      }
      const std::string_view word = regular_run();
      if (word == "true" || word == "false") {
        operands.push_back(QPDFObjectHandle::newBool(word == "true"));
        continue;
      }
      if (word == "null") {
        operands.push_back(QPDFObjectHandle::newNull());
        continue;
      }
      // Inline images belong to the full parser.
      if (word == "BI" || word == "ID" || word == "EI") return std::nullopt;
      // at_ now stands just past the operator, so the text of "1 0 0 rg" ends with the "g". Word
      // and text are copied because both are views into the caller's bytes.
      out.push_back(ContentOperation{.op = std::string(word),
                                     .operands = std::move(operands),
                                     .text = std::string(source_.substr(start, at_ - start))});
      // The vector was moved from, and the test that sets start relies on it being empty.
      operands = {};
      operands.reserve(6);
    }
  }

 private:
  static bool looks_numeric(char c) { return is_digit(c) || c == '+' || c == '-' || c == '.'; }

  void skip_white_space() {
    while (at_ < source_.size() && is_white_space(source_[at_])) ++at_;
  }

  std::string_view regular_run() {
    const size_t from = at_;
    while (at_ < source_.size() && is_regular(source_[at_])) ++at_;
    return source_.substr(from, at_ - from);
  }

  // Expects at_ to be inside the source; both callers check that first. Words such as true and
  // null are not read here, so the callers handle them.
  std::optional<QPDFObjectHandle> object() {
    const char c = source_[at_];
    if (looks_numeric(c)) return number();
    if (c == '/') return name();
    if (c == '(') return literal_string();
    if (c == '<') return hex_string();
    if (c == '[') return array();
    return std::nullopt;
  }

  // [+-]digits, [+-]digits.digits*, [+-].digits+; anything else that
  // starts like a number the full parser reads its own way.
  std::optional<QPDFObjectHandle> number() {
    // The token runs to the next white space or delimiter, so "12abc" and "1-2" are seen whole and
    // refused instead of being split.
    const std::string_view token = regular_run();
    size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    size_t digits = 0, whole = 0;
    bool point = false;
    for (; i < token.size(); ++i) {
      if (is_digit(token[i])) {
        ++digits;
        if (!point) ++whole;
      } else if (token[i] == '.' && !point) {
        point = true;
      } else {
        return std::nullopt;
      }
    }
    // Eighteen digits at most, leading zeros included: 999999999999999999 still fits a long long,
    // so the sum below cannot overflow. A lone "+" or "." has no digit and is refused.
    if (digits == 0 || digits > 18) return std::nullopt;
    // A real is handed on as written, so no digits are lost to rounding.
    if (point) return QPDFObjectHandle::newReal(std::string(token));
    long long value = 0;
    // The sign is skipped here and applied afterwards: "-42" goes 4, 42, then -42.
    for (char d : token) {
      if (is_digit(d)) value = value * 10 + (d - '0');
    }
    return QPDFObjectHandle::newInteger(token[0] == '-' ? -value : value);
  }

  std::optional<QPDFObjectHandle> name() {
    ++at_;
    const std::string_view run = regular_run();
    // A "/" followed directly by white space, a delimiter or the end has an empty run and is
    // refused.
    if (run.empty() || run.find('#') != std::string_view::npos) return std::nullopt;
    return QPDFObjectHandle::newName("/" + std::string(run));
  }

  std::optional<QPDFObjectHandle> literal_string() {
    ++at_;
    std::string value;
    // Counts open parentheses, the first one included. Balanced inner ones belong to the value:
    // "(a(b)c)" gives a(b)c, and the last ")" brings the depth to 0.
    int depth = 1;
    while (at_ < source_.size()) {
      const char c = source_[at_++];
      if (c == '\r') return std::nullopt;  // end-of-line conversion: the full parser's
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return QPDFObjectHandle::newString(value);
      } else if (c == '\\') {
        if (at_ >= source_.size()) return std::nullopt;
        const char e = source_[at_++];
        switch (e) {
          // Each continue goes on with the while loop, past the line that would append the
          // backslash itself.
          case 'n': value += '\n'; continue;
          case 'r': value += '\r'; continue;
          case 't': value += '\t'; continue;
          case 'b': value += '\b'; continue;
          case 'f': value += '\f'; continue;
          case '(': case ')': case '\\': value += e; continue;
          default: break;
        }
        // What remains is an octal code of one to three digits: "\101" goes 1, 8, 65. A larger
        // code keeps its low eight bits, so "\777" gives 255.
        if (e < '0' || e > '7') return std::nullopt;
        int code = e - '0';
        for (int k = 0; k < 2 && at_ < source_.size() && source_[at_] >= '0' && source_[at_] <= '7'; ++k) {
          code = code * 8 + (source_[at_++] - '0');
        }
        value += static_cast<char>(code & 0xff);
        continue;
      }
      value += c;
    }
    return std::nullopt;
  }

  std::optional<QPDFObjectHandle> hex_string() {
    ++at_;
    if (at_ < source_.size() && source_[at_] == '<') return std::nullopt;  // a dictionary
    std::string value;
    int high = -1;
    while (at_ < source_.size()) {
      const char c = source_[at_++];
      if (c == '>') {
        // A digit left without a partner counts as the high half of a byte: "<901>" gives the
        // bytes 0x90 and 0x10.
        if (high >= 0) value += static_cast<char>(high << 4);
        return QPDFObjectHandle::newString(value);
      }
      if (is_white_space(c)) continue;
      const int digit = hex_value(c);
      if (digit < 0) return std::nullopt;
      if (high < 0) {
        high = digit;
      } else {
        value += static_cast<char>((high << 4) | digit);
        high = -1;
      }
    }
    return std::nullopt;
  }

  std::optional<QPDFObjectHandle> array() {
    ++at_;
    std::vector<QPDFObjectHandle> items;
    while (true) {
      skip_white_space();
      if (at_ >= source_.size()) return std::nullopt;
      if (source_[at_] == ']') {
        ++at_;
        return QPDFObjectHandle::newArray(items);
      }
      // Any word except true, false and null ends the parse here, since an operator cannot stand
      // inside an array.
      if (is_regular(source_[at_]) && !looks_numeric(source_[at_])) {
        const std::string_view word = regular_run();
        if (word == "true" || word == "false") {
          items.push_back(QPDFObjectHandle::newBool(word == "true"));
        } else if (word == "null") {
          items.push_back(QPDFObjectHandle::newNull());
        } else {
          return std::nullopt;
        }
        continue;
      }
      auto item = object();
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
  }

  // A view, so the caller's bytes must outlive the parser.
  std::string_view source_;
  size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<ContentOperation>> parse_plain_content(std::string_view source) {
  return PlainParser(source).operations();
}
