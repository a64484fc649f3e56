/*
 * Turns string bytes into literal or hexadecimal operand text, and scans an operation's text for
 * which of the two forms each string had, so that a rewritten string can keep its source form.
 */
#include "pdf/redact/scrub/content_text.h"

std::string literal_string_text(std::string_view bytes) {
  std::string out = "(";
  for (char c : bytes) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  out += ')';
  return out;
}

std::string hex_string_text(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (char c : bytes) {
    // Without the unsigned cast a byte such as 0xE9 could be a negative char and index before the
    // digits; here it gives E, then 9.
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  out += '>';
  return out;
}

std::vector<bool> string_token_forms(std::string_view text) {
  std::vector<bool> forms;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '%') {
      while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    } else if (c == '(') {
      forms.push_back(false);
      int depth = 0;
      for (; i < text.size(); ++i) {
        // Skips the escaped byte, so that in (a\)b) the first closing parenthesis does not end the
        // string.
        if (text[i] == '\\') {
          ++i;
        } else if (text[i] == '(') {
          ++depth;
        } else if (text[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
      }
    } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
      i += 2;
    } else if (c == '<') {
      forms.push_back(true);
      const size_t close = text.find('>', i);
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      ++i;
    }
  }
  return forms;
}
