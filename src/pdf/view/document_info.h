#pragma once
// The properties of an open document for the properties dialog: Info
// metadata, file version, size, page count and first page size, encryption,
// form and permissions. Engine thread only.

#include <optional>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// One Info entry ("Title", "Author", "Subject", "Keywords", "Creator",
// "Producer", "CreationDate", "ModDate") as stored, trimmed of Unicode white
// space; none when absent, empty or not valid UTF-16.
std::optional<std::string> metadata_text(const PdfiumDocument& pdf, const char* key);

// The DocumentInfo object of "pdf_info"; "DOCUMENT_NOT_FOUND" for an unknown id.
Result<Json> document_info(Engine& engine, DocumentId id);
