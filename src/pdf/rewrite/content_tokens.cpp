/*
 * Reads tokens with their offsets and makes operand objects from them. Scalars convert directly;
 * an opening bracket starts a loop that counts depth and either collects a flat array's items or
 * hands the whole source text to qpdf. Building and skipping share that loop and must accept the
 * same operands, or the two readings of a content would differ. Reading an operand leaves the
 * tokens just past it.
 */
#include "pdf/rewrite/content_tokens.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include <qpdf/BufferInputSource.hh>

ContentTokens::ContentTokens(std::string_view content)
    : source_(content), input_(std::make_shared<BufferInputSource>("content", std::string(content))) {
  // The end of the content then comes as a tt_eof token, which the reading loops stop on.
  tokenizer_.allowEOF();
}

QPDFTokenizer::Token ContentTokens::next() {
  // The last argument lets a malformed token come back as tt_bad instead of an exception.
  QPDFTokenizer::Token token = tokenizer_.readToken(input_, "content", true);
  // In " 12 Tf" the first token gets start 1 and end 3: the space before it is skipped and the one
  // behind it is left unread.
  start_ = static_cast<size_t>(input_->getLastOffset());
  end_ = static_cast<size_t>(input_->tell());
  return token;
}

void ContentTokens::seek(size_t offset) {
  // start() and end() still describe the last token read until next() is called again.
  input_->seek(static_cast<qpdf_offset_t>(offset), SEEK_SET);
}

namespace {

using Token = QPDFTokenizer::Token;

// The value of an integer token, none when it is out of range.
std::optional<long long> integer_value(const std::string& value) {
  long long number = 0;
  const char* end = value.data() + value.size();
  // from_chars accepts a minus sign but no plus sign, so "+7" is read from its second character.
  const char* first = value.data() + (!value.empty() && value[0] == '+' ? 1 : 0);
  auto [stop, error] = std::from_chars(first, end, number);
  // 9223372036854775808 is one past the largest long long and gives none.
  if (error != std::errc{} || stop != end) return std::nullopt;
  return number;
}

// Whether scalar_object makes an object of the token.
bool reads_as_scalar(const Token& token) {
  switch (token.getType()) {
    case QPDFTokenizer::tt_integer:
      // The one scalar whose conversion can fail; this has to stay in step with scalar_object.
      return integer_value(token.getValue()).has_value();
    case QPDFTokenizer::tt_real:
    case QPDFTokenizer::tt_name:
    case QPDFTokenizer::tt_string:
    case QPDFTokenizer::tt_bool:
    case QPDFTokenizer::tt_null:
      return true;
    default:
      return false;
  }
}

std::optional<QPDFObjectHandle> scalar_object(const Token& token) {
  const std::string& value = token.getValue();
  switch (token.getType()) {
    case QPDFTokenizer::tt_integer: {
      auto number = integer_value(value);
      if (!number) return std::nullopt;
      return QPDFObjectHandle::newInteger(*number);
    }
    case QPDFTokenizer::tt_real:
      // Made from the written digits, so the number does not go through a double.
      return QPDFObjectHandle::newReal(value);
    case QPDFTokenizer::tt_name:
      return QPDFObjectHandle::newName(value);
    case QPDFTokenizer::tt_string:
      return QPDFObjectHandle::newString(value);
    case QPDFTokenizer::tt_bool:
      return QPDFObjectHandle::newBool(value == "true");
    case QPDFTokenizer::tt_null:
      return QPDFObjectHandle::newNull();
    default:
      return std::nullopt;
  }
}

bool opens(QPDFTokenizer::token_type_e type) {
  return type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open;
}

bool closes(QPDFTokenizer::token_type_e type) {
  return type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close;
}

// The array or dictionary opened by the token just read, through its
// closing token. Without build, a flat array's items are only checked as
// scalar_object reads them and the answer holds a handle of no object;
// anything else is parsed either way (whether qpdf reads it decides).
std::optional<QPDFObjectHandle> composite_object(ContentTokens& tokens, QPDFTokenizer::token_type_e opened,
                                                 bool build) {
  const size_t from = tokens.start();
  int depth = 1;
  bool flat_array = opened == QPDFTokenizer::tt_array_open;
  std::vector<QPDFObjectHandle> items;
  while (depth > 0) {
    const Token token = tokens.next();
    const auto type = token.getType();
    if (opens(type)) {
      ++depth;
      // Items collected so far are dropped: for "[1 [2 3]]" depth runs 1, 2, 1, 0 and qpdf parses
      // the text from the first bracket to the last.
      flat_array = false;
    } else if (closes(type)) {
      --depth;
    } else if (type == QPDFTokenizer::tt_word || type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad ||
               type == QPDFTokenizer::tt_brace_open || type == QPDFTokenizer::tt_brace_close) {
      // Stopping at tt_eof also keeps an unclosed dictionary from looping forever, as its depth
      // would not reach 0.
      return std::nullopt;
    } else if (flat_array && !build) {
      if (!reads_as_scalar(token)) return std::nullopt;
    } else if (flat_array) {
      auto item = scalar_object(token);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
  }
  if (flat_array) return build ? QPDFObjectHandle::newArray(items) : QPDFObjectHandle();
  return QPDFObjectHandle::parse(std::string(tokens.text(from, tokens.end())), "content operand");
}

}  // namespace

std::optional<QPDFObjectHandle> token_object(ContentTokens& tokens, const QPDFTokenizer::Token& token) {
  // A closing token with no opening one goes to scalar_object, which gives none.
  return opens(token.getType()) ? composite_object(tokens, token.getType(), true) : scalar_object(token);
}

bool skip_token_object(ContentTokens& tokens, const QPDFTokenizer::Token& token) {
  return opens(token.getType()) ? composite_object(tokens, token.getType(), false).has_value()
                                : reads_as_scalar(token);
}
