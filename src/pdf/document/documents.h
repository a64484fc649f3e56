#pragma once
// Operations on the engine's open documents. Engine thread only.

#include <optional>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// The document for id, or "DOCUMENT_NOT_FOUND".
Result<OpenDocument*> get_document(Engine& engine, DocumentId id);

// The loaded library, or "PDFIUM_UNAVAILABLE" with the load failure's text.
Result<const PdfiumApi*> require_pdfium(const Engine& engine);

// Loads bytes into PDFium (the document keeps the bytes alive), setting up
// the form-fill handle when the document has a form. An empty password is
// passed as none by callers that want that rule (open_document does).
Result<PdfiumDocument> load_pdfium_document(const Engine& engine, SharedBytes bytes,
                                            const std::optional<std::string>& password);

// PDFium's load error as the code the interface understands.
CommandError map_open_error(unsigned long pdfium_error, bool password_given);

bool is_encrypted(const PdfiumDocument& pdf);

// Whether bytes, which loaded as pdf with password, need a password to open:
// false for a document that is not encrypted or was opened without one;
// otherwise true unless the empty password opens them too.
bool open_password_required(const Engine& engine, const PdfiumDocument& pdf,
                            const std::optional<std::string>& password);

// One size per page; when any page's size cannot be read, every page is
// reported as 612 x 792.
std::vector<PageSize> read_page_sizes(const PdfiumDocument& pdf);

// The document's complete current bytes (a full save, not incremental),
// its names spelled so that they read as in the bytes it was loaded from
// (saved_names.h), or "PDFIUM_ERROR".
Result<SharedBytes> document_bytes(const PdfiumDocument& pdf);

// The document's complete bytes as it stands, for history entries and for
// edits that read them at the object level: the bytes it was loaded from
// while nothing has changed it in memory since (shared, not copied: a save
// through PDFium resolves and writes every object), else document_bytes.
// What PDFium makes for itself while it reads and draws (appearances of
// annotations that have none) is not in the loaded bytes; a document opened
// from them makes it again.
Result<SharedBytes> current_bytes(const PdfiumDocument& pdf);

// The bytes a save of the document writes: the kept bytes of its current
// history state when it has them (open_document.h), otherwise
// document_bytes.
Result<SharedBytes> file_bytes(const OpenDocument& document);

// The last path component, or "document.pdf" when there is none.
std::string document_display_name(const std::string& path);

// Loads and registers a document under a fresh id; answers its state. No id
// is used up when loading fails. A damaged file that starts like a PDF is
// repaired in memory (damaged_pdf.h) when PDFium cannot read it, and is
// "PDF_DAMAGED" when that fails too; the document then holds the repaired
// bytes.
Result<Json> open_document(Engine& engine, SharedBytes bytes, std::optional<std::string> path,
                           std::string name, std::optional<std::string> password);

// The DocumentState of an open document as the interface receives it.
Json document_state_json(DocumentId id, const OpenDocument& document);
Result<Json> document_state(Engine& engine, DocumentId id);

// Removes the document; true when it was open.
bool close_document(Engine& engine, DocumentId id);
