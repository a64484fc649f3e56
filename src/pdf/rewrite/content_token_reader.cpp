#include "pdf/rewrite/content_token_reader.h"

#include <charconv>
#include <exception>
#include <memory>
#include <string>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace {

using Token = QPDFTokenizer::Token;

std::optional<QPDFObjectHandle> scalar_object(const Token& token) {
  const std::string& value = token.getValue();
  switch (token.getType()) {
    case QPDFTokenizer::tt_integer: {
      long long number = 0;
      const char* end = value.data() + value.size();
      const char* first = value.data() + (!value.empty() && value[0] == '+' ? 1 : 0);
      auto [stop, error] = std::from_chars(first, end, number);
      if (error != std::errc{} || stop != end) return std::nullopt;
      return QPDFObjectHandle::newInteger(number);
    }
    case QPDFTokenizer::tt_real:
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

class TokenReader {
 public:
  explicit TokenReader(std::string_view content)
      : source_(content), input_(std::make_shared<BufferInputSource>("content", std::string(content))) {
    tokenizer_.allowEOF();
  }

  // The next token, with where it starts and ends in the content.
  Token next() {
    Token token = tokenizer_.readToken(input_, "content", true);
    start_ = static_cast<size_t>(input_->getLastOffset());
    end_ = static_cast<size_t>(input_->tell());
    return token;
  }

  size_t start() const { return start_; }
  size_t end() const { return end_; }
  std::string_view text(size_t from, size_t to) const { return source_.substr(from, to - from); }

 private:
  std::string_view source_;
  std::shared_ptr<InputSource> input_;
  QPDFTokenizer tokenizer_;
  size_t start_ = 0;
  size_t end_ = 0;
};

// The array or dictionary opened by the token just read, through its
// closing token.
std::optional<QPDFObjectHandle> composite_object(TokenReader& reader, QPDFTokenizer::token_type_e opened) {
  const size_t from = reader.start();
  int depth = 1;
  bool flat_array = opened == QPDFTokenizer::tt_array_open;
  std::vector<QPDFObjectHandle> items;
  while (depth > 0) {
    const Token token = reader.next();
    const auto type = token.getType();
    if (opens(type)) {
      ++depth;
      flat_array = false;
    } else if (closes(type)) {
      --depth;
    } else if (type == QPDFTokenizer::tt_word || type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad ||
               type == QPDFTokenizer::tt_brace_open || type == QPDFTokenizer::tt_brace_close) {
      return std::nullopt;
    } else if (flat_array) {
      auto item = scalar_object(token);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
  }
  if (flat_array) return QPDFObjectHandle::newArray(items);
  return QPDFObjectHandle::parse(std::string(reader.text(from, reader.end())), "content operand");
}

}  // namespace

std::optional<std::vector<ContentOperation>> read_plain_content_operations(std::string_view content) {
  try {
    TokenReader reader(content);
    std::vector<ContentOperation> operations;
    ContentOperation pending;
    std::optional<size_t> first;
    for (;;) {
      const Token token = reader.next();
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof) break;
      if (!first) first = reader.start();
      if (type == QPDFTokenizer::tt_word) {
        const std::string& op = token.getValue();
        if (op == "BI" || op == "ID" || op == "EI") return std::nullopt;
        pending.op = op;
        pending.text = std::string(reader.text(*first, reader.end()));
        operations.push_back(std::move(pending));
        pending = {};
        first.reset();
        continue;
      }
      std::optional<QPDFObjectHandle> operand =
          opens(type) ? composite_object(reader, type) : scalar_object(token);
      if (!operand) return std::nullopt;
      pending.operands.push_back(std::move(*operand));
    }
    return operations;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
