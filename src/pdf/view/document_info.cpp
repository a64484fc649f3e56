#include "pdf/view/document_info.h"

#include <cstdint>
#include <vector>

#include "lib/unicode_text.h"
#include "pdf/document/documents.h"

std::optional<std::string> metadata_text(const PdfiumDocument& pdf, const char* key) {
  const PdfiumApi& api = pdf.api();
  const unsigned long length = api.FPDF_GetMetaText(pdf.get(), key, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::vector<uint8_t> buffer(length);
  if (api.FPDF_GetMetaText(pdf.get(), key, buffer.data(), length) != length) return std::nullopt;
  auto text = utf16le_to_utf8(buffer);
  if (!text) return std::nullopt;
  std::string trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

namespace {

// The file's PDF version as shown to people: "1.0" to "1.7", "2.0",
// "Other(N)" for any other number, "Unset" when PDFium cannot tell.
std::string pdf_version_text(const PdfiumDocument& pdf) {
  int version = 0;
  if (!pdf.api().FPDF_GetFileVersion(pdf.get(), &version)) return "Unset";
  if (version >= 10 && version <= 17) return "1." + std::to_string(version - 10);
  if (version == 20) return "2.0";
  return "Other(" + std::to_string(version) + ")";
}

struct DocumentPermissions {
  bool can_print = true;
  bool can_copy = true;
  bool can_modify = true;
};

// The permissions of the standard security handler, from its permission flags
// P (bit 1 the lowest) and its revision (-1 when the document has none).
// Printing is bit 3 (high-quality printing, bit 12, is not needed), modifying
// bit 4 and copying text and graphics bit 5, under every revision from 2 on,
// AES-256 included; bit 10 only grants extraction for accessibility, never
// copying. Without a handler, or with a revision the standard handler does
// not define (below 2 or above 6), everything is allowed: what the bits mean
// there is unknown.
DocumentPermissions permissions_from_flags(unsigned long flags, int revision) {
  if (revision < 2 || revision > 6) return {};
  auto bit = [flags](int number) { return (flags & (1ul << (number - 1))) != 0; };
  return {.can_print = bit(3), .can_copy = bit(5), .can_modify = bit(4)};
}

}  // namespace

Result<Json> document_info(Engine& engine, DocumentId id) {
  auto found = get_document(engine, id);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  const PdfiumDocument& pdf = document.pdf;
  const PdfiumApi& api = pdf.api();

  auto meta = [&](const char* key) {
    auto text = metadata_text(pdf, key);
    return text ? Json(std::move(*text)) : Json(nullptr);
  };
  const DocumentPermissions permissions = permissions_from_flags(
      api.FPDF_GetDocPermissions(pdf.get()), api.FPDF_GetSecurityHandlerRevision(pdf.get()));

  Json info = Json::object();
  info["title"] = meta("Title");
  info["author"] = meta("Author");
  info["subject"] = meta("Subject");
  info["keywords"] = meta("Keywords");
  info["creator"] = meta("Creator");
  info["producer"] = meta("Producer");
  info["created"] = meta("CreationDate");
  info["modified"] = meta("ModDate");
  info["version"] = pdf_version_text(pdf);
  info["pageCount"] = document.page_count();
  info["fileSize"] = document.file_size;
  info["path"] = document.path ? Json(*document.path) : Json(nullptr);
  info["encrypted"] = document.password.has_value();
  info["pageSize"] = document.page_sizes.empty()
                         ? Json(nullptr)
                         : Json::array({json_f32(document.page_sizes[0].width),
                                        json_f32(document.page_sizes[0].height)});
  info["hasForm"] = pdf.form() != nullptr;
  info["canPrint"] = permissions.can_print;
  info["canCopy"] = permissions.can_copy;
  info["canModify"] = permissions.can_modify;
  return info;
}
