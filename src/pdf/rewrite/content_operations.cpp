#include "pdf/rewrite/content_operations.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

#include "pdf/rewrite/content_token_reader.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

class OperationCollector final : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit OperationCollector(std::string_view source) : source_(source) {}

  void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override {
    if (pending_.operands.empty() && pending_.op.empty()) start_ = offset;
    const size_t end = offset + length;
    if (in_inline_image_) {
      // "BI", its dictionary, "ID", then the image data, which the parser
      // reads up to and including "EI".
      if (object.isInlineImage() || (object.isOperator() && object.getOperatorValue() == "EI")) {
        finish(end);
        in_inline_image_ = false;
        if (object.isInlineImage()) last_image_ = operations_.size() - 1;
      }
      return;
    }
    if (last_image_ && object.isOperator() && object.getOperatorValue() == "EI") {
      // An "EI" the parser left outside the image data belongs to it.
      operations_[*last_image_].text = std::string(source_.substr(image_start_, end - image_start_));
      last_image_.reset();
      return;
    }
    last_image_.reset();
    if (!object.isOperator()) {
      pending_.operands.push_back(std::move(object));
      return;
    }
    pending_.op = object.getOperatorValue();
    if (pending_.op == "BI") {
      pending_.operands.clear();
      start_ = offset;
      image_start_ = offset;
      in_inline_image_ = true;
      return;
    }
    finish(end);
  }

  void handleEOF() override {}

  std::vector<ContentOperation> take() { return std::move(operations_); }

 private:
  void finish(size_t end) {
    pending_.text = std::string(source_.substr(start_, end - start_));
    operations_.push_back(std::move(pending_));
    pending_ = {};
  }

  std::string_view source_;
  std::vector<ContentOperation> operations_;
  ContentOperation pending_;
  size_t start_ = 0;
  size_t image_start_ = 0;
  bool in_inline_image_ = false;
  std::optional<size_t> last_image_;
};

}  // namespace

Result<std::vector<ContentOperation>> parse_content_operations(std::span<const uint8_t> content) {
  // Plain content (most pages) is read from qpdf's tokens without a parser
  // for each operand; the rest goes through qpdf's content parser.
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  if (auto quick = read_plain_content_operations(text)) return std::move(*quick);
  return parse_content_operations_with_qpdf(content);
}

Result<std::vector<ContentOperation>> parse_content_operations_with_qpdf(std::span<const uint8_t> content) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<std::vector<ContentOperation>> {
    const std::string source(content.begin(), content.end());
    // The parser reads from a stream object: a scratch document holds it.
    QPDF scratch;
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    scratch.setLogger(logger);
    scratch.setSuppressWarnings(true);
    scratch.emptyPDF();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, source);
    OperationCollector collector(source);
    QPDFObjectHandle::parseContentStream(stream, &collector);
    return collector.take();
  });
}

std::string encode_content_operations(const std::vector<ContentOperation>& operations) {
  std::string out;
  for (const ContentOperation& operation : operations) {
    out += operation.text;
    out += '\n';
  }
  return out;
}
