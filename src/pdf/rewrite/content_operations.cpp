/*
 * Splits a page's content stream into operations, with the operator, its operands and the exact
 * source text of each, and joins such texts again. A quick reader is tried first; when it
 * declines, the content is cut at its inline images and the pieces between them go through qpdf's
 * parser, where OperationCollector gathers the results in content order. The view form works the
 * same way but returns string views together with a shared owner of the memory they point into.
 */
#include "pdf/rewrite/content_operations.h"

#include <algorithm>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

#include "pdf/rewrite/content_token_reader.h"
#include "pdf/rewrite/content_tokens.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

// Collects the operations of content that holds no inline image; offsets
// are taken from `base` within the whole content.
class OperationCollector final : public QPDFObjectHandle::ParserCallbacks {
 public:
  // Keeps a view of source and a reference to out, so both have to outlive the parse.
  OperationCollector(std::string_view source, size_t base, std::vector<ContentOperation>& out)
      : source_(source), base_(base), operations_(out) {}

  void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override {
    // The first token of an operation fixes where its text starts, be it an operand or the
    // operator itself. For "10 20 m" at the start of a part with base 100, start_ is 100, the
    // operator stands at offset 6 with length 1, and the text is the 7 bytes from 100.
    if (pending_.operands.empty() && pending_.op.empty()) start_ = base_ + offset;
    if (!object.isOperator()) {
      pending_.operands.push_back(std::move(object));
      return;
    }
    pending_.op = object.getOperatorValue();
    pending_.text = std::string(source_.substr(start_, base_ + offset + length - start_));
    operations_.push_back(std::move(pending_));
    // A moved-from operation has no defined content, and the test for an operation's first token
    // relies on empty fields.
    pending_ = {};
  }

  // Operands still waiting for an operator when a part ends are dropped with the collector.
  void handleEOF() override {}

 private:
  std::string_view source_;
  size_t base_;
  std::vector<ContentOperation>& operations_;
  ContentOperation pending_;
  size_t start_ = 0;
};

// The content cut at its inline images (and at lone "ID" keywords, which
// qpdf's parser would take for the start of image data).
struct ImagePiece {
  size_t start;
  size_t end;
  ContentOperation operation;
};

std::vector<ImagePiece> image_pieces(std::string_view content, QPDFObjectHandle resources) {
  std::vector<ImagePiece> pieces;
  ContentTokens tokens(content);
  for (;;) {
    const QPDFTokenizer::Token token = tokens.next();
    if (token.getType() == QPDFTokenizer::tt_eof) break;
    if (token.getType() != QPDFTokenizer::tt_word) continue;
    // Keywords are matched as tokens, so the letters "BI" inside a string or a name do not cut the
    // content.
    if (token.getValue() != "BI" && token.getValue() != "ID") continue;
    const size_t start = tokens.start();
    ContentOperation operation = read_image_keyword(tokens, resources);
    // end is worked out from the text's length, so it holds only if that text is the exact source
    // from start on: a start of 40 and 25 bytes of text give 65, where the next part begins.
    pieces.push_back({start, start + operation.text.size(), std::move(operation)});
  }
  return pieces;
}

}  // namespace

Result<std::vector<ContentOperation>> parse_content_operations(std::span<const uint8_t> content,
                                                               QPDFObjectHandle resources) {
  // Plain content (most pages) is read from qpdf's tokens without a parser
  // for each operand; the rest goes through qpdf's content parser.
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  if (auto quick = read_plain_content_operations(text, resources)) return std::move(*quick);
  return parse_content_operations_with_qpdf(content, resources);
}

Result<std::vector<ContentOperation>> parse_content_operations_with_qpdf(std::span<const uint8_t> content,
                                                                         QPDFObjectHandle resources) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<std::vector<ContentOperation>> {
    const std::string source(content.begin(), content.end());
    // The parser reads from stream objects: a scratch document holds them.
    QPDF scratch;
    // A logger of its own, because qpdf's default one is shared and silencing it would silence
    // other documents too.
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    scratch.setLogger(logger);
    scratch.setSuppressWarnings(true);
    scratch.emptyPDF();
    std::vector<ContentOperation> operations;
    auto parse_part = [&](size_t from, size_t to) {
      // Nothing lies between two adjacent images, before an image that opens the content or after
      // one that ends it.
      if (from >= to) return;
      QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, source.substr(from, to - from));
      OperationCollector collector(source, from, operations);
      QPDFObjectHandle::parseContentStream(stream, &collector);
    };
    size_t at = 0;
    // The part before an image is parsed before the image is added, which keeps operations in
    // content order; the call after the loop takes the rest, or the whole content when there is no
    // image.
    for (ImagePiece& piece : image_pieces(source, resources)) {
      parse_part(at, piece.start);
      operations.push_back(std::move(piece.operation));
      at = piece.end;
    }
    parse_part(at, source.size());
    return operations;
  });
}

Result<ContentOperationViews> read_content_operation_views(Bytes content, QPDFObjectHandle resources,
                                                           std::span<const std::string_view> with_operands) {
  // Moved to its shared place before text is taken, since the views point into these bytes and the
  // result has to keep them alive.
  auto source = std::make_shared<const Bytes>(std::move(content));
  const std::string_view text(reinterpret_cast<const char*>(source->data()), source->size());
  if (auto quick = read_plain_operation_views(text, resources, with_operands)) {
    return ContentOperationViews{std::move(*quick), std::move(source)};
  }
  auto parsed = parse_content_operations_with_qpdf(*source, resources);
  if (!parsed) return fail(std::move(parsed.error()));
  // Here the views point into the parsed operations' strings instead. The vector is put in its
  // final place first: a short string may keep its characters inside itself, so moving it later
  // would leave views dangling.
  auto operations = std::make_shared<const std::vector<ContentOperation>>(std::move(*parsed));
  ContentOperationViews views{{}, operations};
  views.operations.reserve(operations->size());
  for (const ContentOperation& operation : *operations) {
    // Operands are copied just for the operators asked for. With "Do" listed, "/Im0 Do" keeps its
    // operand, while "10 20 m" comes back with none, though its text still shows them.
    const bool read = std::ranges::find(with_operands, operation.op) != with_operands.end();
    views.operations.push_back(
        {.op = operation.op, .operands = read ? operation.operands : std::vector<QPDFObjectHandle>{}, .text = operation.text});
  }
  return views;
}

// Copies the operator and the text, so the result may outlive the owner of the views.
ContentOperation owned_operation(const OperationView& operation) {
  return ContentOperation{.op = std::string(operation.op), .operands = operation.operands, .text = std::string(operation.text)};
}

std::string encode_content_operations(const std::vector<ContentOperation>& operations) {
  std::string out;
  for (const ContentOperation& operation : operations) {
    // Only text is written: changing op or operands has no effect unless text is changed as well.
    // The line end keeps neighbours apart, so "q" and "10 20 m" become "q\n10 20 m\n"; what stood
    // between operations in the source is not kept.
    out += operation.text;
    out += '\n';
  }
  return out;
}
