#pragma once
// The form commands' work on an open document, each one object-level edit
// (load_for_edit with the document's password, change, save_after_edit,
// reopen) inside the edit protocol, so each success is one undo step and
// every failure leaves the document, its history and its revision as they
// were. Engine thread.

#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/objects/object_id.h"

// A new field value as the interface sends it; absent or null members stay
// absent, other keys are ignored. value: a text or combo box value, a
// single list choice, the on state of the radio button to choose, or, with
// checked true, the on state of the check box to tick (a field whose boxes
// carry different states, of which only one can be on); checked false
// turns every box of a check box field off.
struct FieldInput {
  std::optional<std::string> value;
  std::optional<std::vector<std::string>> values;
  std::optional<bool> checked;
};

template <> std::expected<FieldInput, std::string> json_to<FieldInput>(const Json& value);

// The JSON array of the document's fields (read from its cached object
// view). Errors: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR", "PDF_PARSE_FAILED".
Result<Json> list_form_fields(Engine& engine, DocumentId id);

// Sets one field's value, under the undo label "fill_form". Errors:
// "FIELD_NOT_FOUND" (field is no object id, or names no listed field),
// "FIELD_READ_ONLY", "INVALID_FIELD_VALUE" (among others a radio or check
// box state that no widget of the field has), "PDF_EDIT_FAILED", the
// protocol's codes.
Result<Json> fill_form(Engine& engine, DocumentId id, const std::string& field, const FieldInput& input);

// Every field back to its default value, under "reset_form".
Result<Json> reset_form(Engine& engine, DocumentId id);

// Widgets (all false) or every annotation but links (all true) drawn into
// the page content and removed, and the interactive form removed; fields
// are drawn with the values they hold (complete_field_appearances); under
// "flatten_form" or "flatten_all". "NOTHING_TO_FLATTEN" when no page has a
// candidate.
Result<Json> flatten_form(Engine& engine, DocumentId id, bool all);

// The object-level changes themselves, for tests.
Status set_field_value(ObjectDocument& document, ObjectId field_id, const FieldInput& input);
Status reset_fields(ObjectDocument& document);
Status flatten_annotations(ObjectDocument& document, bool all);
