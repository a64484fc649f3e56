/*
 * Supplies the platform recogniser for a system that has none: its empty language list makes the
 * probe move on to tesseract.
 */
#include "pdf/ocr/system_recognizer.h"

namespace {

// Linux offers no text recogniser of its own.
class NoSystemRecognizer final : public SystemRecognizer {
 public:
  std::vector<std::string> languages() const override { return {}; }
  Result<std::vector<OcrLine>> recognize(std::span<const uint8_t>, uint32_t, uint32_t,
                                         const std::string&) const override {
    return fail(command_error("OCR_UNAVAILABLE"));
  }
};

}  // namespace

const SystemRecognizer& system_recognizer() {
  // A local static is constructed once, on the first call, even when threads race for it.
  static const NoSystemRecognizer recognizer;
  return recognizer;
}
