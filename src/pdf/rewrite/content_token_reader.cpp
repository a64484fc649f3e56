/*
 * Operands gather until a keyword closes them, and the source from the first operand through that
 * keyword becomes the operation's text. One reader builds the operands as it goes; the other
 * checks them in passing and goes back for those it was asked for. Both find an image's end
 * through image_keyword_end, so they cut images alike. The helpers move the same tokens, and
 * start() and end() change with each token read, so offsets are saved before reading on.
 */
#include "pdf/rewrite/content_token_reader.h"

#include <algorithm>
#include <exception>
#include <string>

#include "pdf/rewrite/inline_image_extent.h"

namespace {

// The operands of the operation whose operands start at from and whose
// operator starts at op_start, read again as objects; the tokens then stand
// just after the operator. None when one does not read (the content was
// checked before, so this does not happen).
std::optional<std::vector<QPDFObjectHandle>> operands_read_again(ContentTokens& tokens, size_t from,
                                                                 size_t op_start) {
  std::vector<QPDFObjectHandle> operands;
  tokens.seek(from);
  for (;;) {
    const QPDFTokenizer::Token token = tokens.next();
    // For "1 0 0 RG" with from 0 and op_start 6, the tokens at 0, 2 and 4 become operands and the
    // one at 6 ends the loop.
    if (tokens.start() >= op_start || token.getType() == QPDFTokenizer::tt_eof) break;
    std::optional<QPDFObjectHandle> operand = token_object(tokens, token);
    if (!operand) return std::nullopt;
    operands.push_back(std::move(*operand));
  }
  return operands;
}

}  // namespace

size_t image_keyword_end(ContentTokens& tokens, QPDFObjectHandle resources) {
  // Saved first, since the search for the image's end reads further tokens and moves end().
  const size_t after = tokens.end();
  std::optional<size_t> end;
  if (tokens.text(tokens.start(), after) == "BI") end = inline_image_end(tokens, resources);
  // Needed on both paths: the search may have read past the end it gives, or given up among later
  // tokens. Without an end, what follows the keyword is read as ordinary operations.
  tokens.seek(end.value_or(after));
  return end.value_or(after);
}

ContentOperation read_image_keyword(ContentTokens& tokens, QPDFObjectHandle resources) {
  const size_t start = tokens.start();
  ContentOperation operation;
  operation.op = std::string(tokens.text(start, tokens.end()));
  operation.text = std::string(tokens.text(start, image_keyword_end(tokens, resources)));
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
      // Set before token_object reads on through an array and moves start(). Without operands this
      // is the operator's own offset, so the text is the operator alone.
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
        // Also discards operands gathered before an image, which would otherwise pass to the next
        // operation.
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

std::optional<std::vector<OperationView>> read_plain_operation_views(std::string_view content,
                                                                     QPDFObjectHandle resources,
                                                                     std::span<const std::string_view> with_operands) {
  try {
    ContentTokens tokens(content);
    std::vector<OperationView> operations;
    std::optional<size_t> first;
    for (;;) {
      const QPDFTokenizer::Token token = tokens.next();
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof) break;
      if (!first) first = tokens.start();
      if (type == QPDFTokenizer::tt_word) {
        const size_t start = tokens.start();
        const size_t end = tokens.end();
        // A view into content, not into the token's value, which is gone at the next turn of the
        // loop.
        const std::string_view op = tokens.text(start, end);
        if (op == "BI" || op == "ID") {
          // Operands before it belong to no operation.
          operations.push_back({.op = op, .operands = {}, .text = tokens.text(start, image_keyword_end(tokens, resources))});
        } else {
          OperationView operation{.op = op, .operands = {}, .text = tokens.text(*first, end)};
          // The operator follows its operands, so whether they are wanted is known after they have
          // been passed; reading them again spares making objects for the other operators.
          if (*first < start && std::ranges::find(with_operands, op) != with_operands.end()) {
            auto operands = operands_read_again(tokens, *first, start);
            if (!operands) return std::nullopt;
            operation.operands = std::move(*operands);
            tokens.seek(end);
          }
          operations.push_back(std::move(operation));
        }
        first.reset();
        continue;
      }
      if (!skip_token_object(tokens, token)) return std::nullopt;
    }
    return operations;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
