/*
 * Works out what a password allows in a document. The open document's bytes and password go from
 * current_rights to rights_for_password, which loads them with qpdf and turns the permission value
 * into flags through rights_from_permissions. Unencrypted documents and owner passwords get the
 * default DocumentRights, which grants everything.
 */
#include "pdf/security/document_rights.h"

#include "pdf/document/documents.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

constexpr uint32_t kPrint = 1u << 2;
constexpr uint32_t kModify = 1u << 3;
constexpr uint32_t kCopy = 1u << 4;
constexpr uint32_t kAnnotate = 1u << 5;
// Bits 3 to 6 and 9 to 12: print, modify, copy, annotate, fill forms,
// accessibility, assemble, high-quality print.
constexpr uint32_t kEveryPermission = 0xF3C;

}  // namespace

DocumentRights rights_from_permissions(int32_t permissions) {
  const auto bits = static_cast<uint32_t>(permissions);
  DocumentRights rights;
  rights.print = (bits & kPrint) != 0;
  rights.copy = (bits & kCopy) != 0;
  rights.edit = (bits & kModify) != 0 && (bits & kAnnotate) != 0;
  // Every bit of the mask must be set: 0x3C gives print, copy and edit but not everything, as bits
  // 9 to 12 are missing, while -4 sets them all.
  rights.everything = (bits & kEveryPermission) == kEveryPermission;
  return rights;
}

Result<DocumentRights> rights_for_password(const SharedBytes& bytes, const std::optional<std::string>& password) {
  auto loaded = load_for_rewrite(bytes, password);
  if (!loaded) return fail(std::move(loaded.error()));
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<DocumentRights> {
    QPDF& qpdf = loaded->qpdf();
    int revision = 0;
    int permissions = 0;
    if (!qpdf.isEncrypted(revision, permissions) || qpdf.ownerPasswordMatched()) return DocumentRights{};
    return rights_from_permissions(permissions);
  });
}

Result<DocumentRights> current_rights(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  // Answers before the document's bytes are fetched and loaded a second time, which only an
  // encrypted document needs.
  if (!is_encrypted((*document)->pdf)) return DocumentRights{};
  auto bytes = document_bytes((*document)->pdf);
  if (!bytes) return fail(std::move(bytes.error()));
  return rights_for_password(*bytes, (*document)->password);
}
