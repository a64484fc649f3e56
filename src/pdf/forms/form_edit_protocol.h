#pragma once
// The round trip every form change makes: the document's current bytes
// loaded at object level with its password ("PDF_PARSE_FAILED"), changed
// (whatever the object level throws becomes "PDF_EDIT_FAILED"), written
// back encrypted as loaded ("SAVE_FAILED") and reopened in place of the
// document under one undo label (apply_bytes_edit).

#include <functional>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"

using FormChange = std::function<Status(ObjectDocument&)>;

Result<Json> apply_form_edit(Engine& engine, DocumentId id, std::string label, FormChange change);
