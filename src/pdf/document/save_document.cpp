/*
 * Settles and checks the target path, then fetches the document's bytes and writes them. Each
 * error returns at once. The document's own fields change only after the write has succeeded, so a
 * failed save leaves them as they were.
 */
#include "pdf/document/save_document.h"

#include <filesystem>
#include <system_error>

#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/document/documents.h"

Result<Json> save_document(Engine& engine, DocumentId id, std::optional<std::string> path) {
  if (path) {
    if (auto named = require_output_path(*path); !named) return fail(std::move(named.error()));
  }
  auto found = get_document(engine, id);
  if (!found) return fail(std::move(found.error()));
  OpenDocument& document = **found;

  if (!path) path = document.path;
  if (!path) return fail(command_error("SAVE_AS_REQUIRED"));
  // The error_code overload keeps a failed lookup from throwing; it then counts as no folder.
  if (std::error_code error; std::filesystem::is_directory(*path, error)) {
    return fail(error_with_message("NOT_A_PDF", "the path names a folder, not a PDF file"));
  }
  if (!is_pdf_path(*path)) return fail(error_with_message("NOT_A_PDF", "the file name does not end in .pdf"));

  auto bytes = file_bytes(document);
  if (!bytes) return fail(std::move(bytes.error()));
  remove_leftover_temporaries(*path);
  if (auto written = write_file_atomic(*path, (*bytes)->span()); !written) {
    return fail(std::move(written.error()));
  }

  document.history.saved = document.history.current;
  document.file_size = (*bytes)->size();
  // The name is taken first, because path is moved out right after.
  document.name = document_display_name(*path);
  document.path = std::move(path);
  return document_state_json(id, document);
}
