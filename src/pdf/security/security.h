#pragma once
// A document's protection: the report ("pdf_security_info") and the change
// ("pdf_security_apply"), which encrypts with AES-256 (revision 6) or
// removes every protection as one undoable step labelled "security".
// Engine thread.

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/security/security_options.h"

// {"encrypted", "method", "hasOpenPassword", "canPrint", "canCopy",
// "canEdit", "fullAccess"}. "hasOpenPassword" says whether the file needs a
// password to open. Errors: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR",
// "PDF_REWRITE_FAILED".
Result<Json> security_info(Engine& engine, DocumentId id);

// Protects the document or removes its protection and answers the
// DocumentState. Checks, in this order: the owner password when the held
// password does not grant every permission ("OWNER_PASSWORD_REQUIRED",
// "PASSWORD_INCORRECT"); "NOT_ENCRYPTED" for a removal of nothing;
// "PERMISSIONS_PASSWORD_REQUIRED" when a permission is withheld without a
// permissions password different from the open password. Then
// "PDF_REWRITE_FAILED", "RANDOM_UNAVAILABLE", "ENCRYPT_FAILED" (PDFium
// refuses the result). Every failure leaves the document, its history,
// revision and passwords as they were.
Result<Json> apply_security(Engine& engine, DocumentId id, const SecurityOptions& options);
