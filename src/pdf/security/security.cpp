/*
 * Reports a document's protection and changes it by rewriting the whole file. A change runs in one
 * line: check the request, rewrite the current bytes with or without encryption, reopen the result
 * in PDFium, and only then swap it into the open document. The bytes from before the change become
 * the undo entry. Failures up to the reopening return with the open document as it was.
 */
#include "pdf/security/security.h"

#include <algorithm>

#include "pdf/document/documents.h"
#include "pdf/history/history.h"
#include "pdf/history/mark_document_changed.h"
#include "pdf/rewrite/object_writer.h"
#include "pdf/security/document_rights.h"
#include "pdf/security/random_source.h"
#include "pdf/security/trailer_id.h"

namespace {

Json method_name(const PdfiumDocument& pdf) {
  switch (pdf.api().FPDF_GetSecurityHandlerRevision(pdf.get())) {
    // PDFium gives -1 for a document without a security handler, which is reported as a null
    // method.
    case -1: return nullptr;
    case 2: return "40bit";
    case 3:
    case 4: return "128bit";
    default: return "aes256";
  }
}

// The checks that come before any work, in their order.
Status check_request(const OpenDocument& document, const SharedBytes& working, const SecurityOptions& options) {
  const bool encrypted = is_encrypted(document.pdf);
  if (encrypted) {
    auto rights = rights_for_password(working, document.password);
    if (!rights) return fail(std::move(rights.error()));
    // When the password already held grants everything, current_password is not looked at.
    if (!rights->everything) {
      if (!options.current_password) return fail(command_error("OWNER_PASSWORD_REQUIRED"));
      auto owner = rights_for_password(working, options.current_password);
      // Bytes that do not load with the given password and a password with partial rights end in
      // the same error.
      if (!owner || !owner->everything) return fail(command_error("PASSWORD_INCORRECT"));
    }
  }
  if (!encrypted && removes_security(options)) return fail(command_error("NOT_ENCRYPTED"));
  // Restrictions need a password of their own: one that equals the open
  // password would give every reader full rights.
  if (!allows_everything(options) &&
      (!options.permissions_password || options.permissions_password == options.open_password)) {
    // Reached with restrictions and no permissions password, or with one equal to the open
    // password. A permissions password without any open password passes, since a set optional
    // never equals an unset one.
    return fail(command_error("PERMISSIONS_PASSWORD_REQUIRED"));
  }
  return {};
}

Result<SharedBytes> rewrite_with_protection(const SharedBytes& working, const std::optional<std::string>& password,
                                            const SecurityOptions& options) {
  auto loaded = load_for_rewrite(working, password);
  if (!loaded) return fail(std::move(loaded.error()));
  WriteEncryption encryption;
  if (removes_security(options)) {
    encryption.mode = WriteEncryption::Mode::none;
  } else {
    encryption.mode = WriteEncryption::Mode::aes256;
    // Without an open password the user password is empty, so the file opens without asking.
    // Without a permissions password the owner password is the user password: open password "a"
    // alone gives "a" for both.
    encryption.user_password = options.open_password.value_or("");
    encryption.owner_password = options.permissions_password.value_or(encryption.user_password);
    encryption.allow_print = options.allow_print;
    encryption.allow_copy = options.allow_copy;
    encryption.allow_edit = options.allow_edit;
    if (auto id = ensure_trailer_id(*loaded); !id) return fail(std::move(id.error()));
    // Must come before the write below, which draws its random bytes from the provider set here.
    use_system_random_for_object_layer();
  }
  return write_keeping_numbers(*loaded, "PDF_REWRITE_FAILED", encryption);
}

void remember_password(OpenDocument& document, const std::optional<std::string>& password) {
  // Only adds, and skips a password already listed, so those from earlier states of the document
  // stay.
  if (password && std::ranges::find(document.passwords, *password) == document.passwords.end()) {
    document.passwords.push_back(*password);
  }
}

}  // namespace

Result<Json> security_info(Engine& engine, DocumentId id) {
  auto rights = current_rights(engine, id);
  if (!rights) return fail(std::move(rights.error()));
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  const OpenDocument& open = **document;
  Json info = Json::object();
  info["encrypted"] = is_encrypted(open.pdf);
  info["method"] = method_name(open.pdf);
  info["hasOpenPassword"] = open.open_password_required;
  info["canPrint"] = rights->print;
  info["canCopy"] = rights->copy;
  info["canEdit"] = rights->edit;
  info["fullAccess"] = rights->print_copy_edit();
  return info;
}

Result<Json> apply_security(Engine& engine, DocumentId id, const SecurityOptions& options) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  OpenDocument& target = **document;
  // The working bytes are also the undo snapshot: nothing changes the
  // document between the two.
  auto working = document_bytes(target.pdf);
  if (!working) return fail(std::move(working.error()));
  if (auto checked = check_request(target, *working, options); !checked) return fail(std::move(checked.error()));

  auto protected_bytes = rewrite_with_protection(*working, target.password, options);
  if (!protected_bytes) return fail(std::move(protected_bytes.error()));

  const bool removal = removes_security(options);
  // The permissions password is preferred because it is the owner password of the new file, so the
  // session keeps full rights after restricting others. After a removal there is none to give.
  std::optional<std::string> reload_password =
      removal ? std::nullopt : (options.permissions_password ? options.permissions_password : options.open_password);
  auto reopened = load_pdfium_document(engine, *protected_bytes, reload_password);
  if (!reopened) return fail(error_with_message("ENCRYPT_FAILED", reopened.error().message));

  // Pushed only once the new file has opened, so a failed attempt leaves no undo entry.
  push_history(target.history, "security", *working);
  // Has to run before the two moves below, which empty reopened and reload_password.
  target.open_password_required = open_password_required(engine, *reopened, reload_password);
  target.pdf = std::move(*reopened);
  target.password = std::move(reload_password);
  remember_password(target, options.open_password);
  remember_password(target, options.permissions_password);
  if (auto marked = mark_document_changed(engine, id); !marked) return fail(std::move(marked.error()));
  return document_state(engine, id);
}
