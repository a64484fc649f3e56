#pragma once
// What a password lets its holder do with a document.

#include <optional>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/engine/engine.h"

struct DocumentRights {
  bool print = true;
  bool copy = true;
  bool edit = true;
  // Every permission bit of the file is granted (or the password is the
  // owner password): only then may protection be changed without the owner
  // password.
  bool everything = true;

  bool print_copy_edit() const { return print && copy && edit; }
};

// The rights of the permission value P: print is bit 3, copy bit 5, edit
// bits 4 and 6 together; everything needs bits 3-6 and 9-12.
DocumentRights rights_from_permissions(int32_t permissions);

// The rights password (none: the empty one) grants for bytes: all of them
// for an unencrypted document or the owner password, otherwise those of P.
// Error: "PDF_REWRITE_FAILED" when the bytes do not load with the password.
Result<DocumentRights> rights_for_password(const SharedBytes& bytes, const std::optional<std::string>& password);

// The rights of the password the engine holds for the open document.
// Errors: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR", those of rights_for_password.
Result<DocumentRights> current_rights(Engine& engine, DocumentId id);
