#pragma once
// qpdf's tokenizer over content held in memory, with where each token starts
// and ends. The content must outlive the reader.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

class ContentTokens {
 public:
  explicit ContentTokens(std::string_view content);

  // The next token from the current position; tt_eof at the end.
  QPDFTokenizer::Token next();
  // Go on reading from this offset.
  void seek(size_t offset);

  size_t start() const { return start_; }
  size_t end() const { return end_; }
  std::string_view text(size_t from, size_t to) const { return source_.substr(from, to - from); }
  std::string_view source() const { return source_; }

 private:
  std::string_view source_;
  std::shared_ptr<InputSource> input_;
  QPDFTokenizer tokenizer_;
  size_t start_ = 0;
  size_t end_ = 0;
};

// The object a token starts, as an operand: a number, name, string, boolean
// or null from the token itself; an array or a dictionary read on through
// its closing token (a flat array from its tokens, anything else parsed by
// qpdf from its text). None for any other token (a keyword, a bad token, the
// end), for a number out of range, and for an array or dictionary holding a
// keyword or running to the end.
std::optional<QPDFObjectHandle> token_object(ContentTokens& tokens, const QPDFTokenizer::Token& token);

// Reads past the operand a token starts as token_object reads it, and
// whether token_object would make an object of it, without making the
// objects of numbers, names, strings and flat arrays (a dictionary or a
// nested array is still parsed: whether qpdf reads it decides).
bool skip_token_object(ContentTokens& tokens, const QPDFTokenizer::Token& token);
