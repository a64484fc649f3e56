#pragma once
// The round trip every annotation change makes, inside the edit protocol:
// the document's bytes (the undo snapshot) loaded at object level with its
// password ("PDF_PARSE_FAILED"), changed (what the object level throws
// becomes "PDF_EDIT_FAILED"), written back encrypted as loaded
// ("SAVE_FAILED") and reopened in place of the document under one undo
// label.
//
// A failure once the snapshot was taken leaves the document's content,
// history and password as they were, but still counts as a change: the
// revision moves on by one and the cached page text and renders are
// dropped, so nothing shown from before the attempt is taken as current.
// A failure to take the snapshot changes nothing.

#include <functional>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"

using AnnotationChange = std::function<Status(ObjectDocument&)>;

Result<Json> apply_annotation_edit(Engine& engine, DocumentId id, std::string label, AnnotationChange change);
