#include "pdf/rewrite/content_token_reader.h"

#include <exception>
#include <string>

#include "pdf/rewrite/inline_image_extent.h"

ContentOperation read_image_keyword(ContentTokens& tokens, QPDFObjectHandle resources) {
  const size_t start = tokens.start();
  const size_t after = tokens.end();
  ContentOperation operation;
  operation.op = std::string(tokens.text(start, after));
  std::optional<size_t> end;
  if (operation.op == "BI") end = inline_image_end(tokens, resources);
  operation.text = std::string(tokens.text(start, end.value_or(after)));
  tokens.seek(end.value_or(after));
  return operation;
}

std::optional<std::vector<ContentOperation>> read_plain_content_operations(std::string_view content,
                                                                           QPDFObjectHandle resources) {
  try {
    ContentTokens tokens(content);
    std::vector<ContentOperation> operations;
    ContentOperation pending;
    std::optional<size_t> first;
    for (;;) {
      const QPDFTokenizer::Token token = tokens.next();
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof) break;
      if (!first) first = tokens.start();
      if (type == QPDFTokenizer::tt_word) {
        const std::string& op = token.getValue();
        if (op == "BI" || op == "ID") {
          // Operands before it belong to no operation.
          operations.push_back(read_image_keyword(tokens, resources));
        } else {
          pending.op = op;
          pending.text = std::string(tokens.text(*first, tokens.end()));
          operations.push_back(std::move(pending));
        }
        pending = {};
        first.reset();
        continue;
      }
      std::optional<QPDFObjectHandle> operand = token_object(tokens, token);
      if (!operand) return std::nullopt;
      pending.operands.push_back(std::move(*operand));
    }
    return operations;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
