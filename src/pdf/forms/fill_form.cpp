// Setting one field's value: button states, text and choice values, and
// the appearances that show them.

#include <algorithm>
#include <cmath>

#include "lib/unicode_text.h"
#include "pdf/forms/button_appearances.h"
#include "pdf/forms/field_appearances.h"
#include "pdf/forms/form_edit_protocol.h"
#include "pdf/forms/form_edits.h"
#include "pdf/document/documents.h"
#include "pdf/forms/form_fields.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/text_string.h"
#include "pdf/rewrite/object_view.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

QPDFObjectHandle name_object(const std::string& name) { return QPDFObjectHandle::newName("/" + name); }

// Works in two passes: the first finds or creates each widget's on state, the second writes the
// chosen state to the field's /V and to every widget's /AS. The field must have at least one
// widget.
Status set_button(ObjectDocument& document, const FormField& field, const FieldInput& input) {
  QPDF& qpdf = document.qpdf();
  std::vector<std::string> on_states;
  for (const FieldWidget& listed : field.widgets) {
    auto widget = dict_for_edit(qpdf, listed.id);
    if (!widget) return fail(std::move(widget.error()));
    if (auto on = widget_on_state(*widget)) {
      // Exactly one state is pushed per widget, on both paths, so on_states[i] belongs to
      // field.widgets[i] in the last loop.
      on_states.push_back(*on);
      continue;
    }
    const std::vector<float> r = dict_get_numbers(*widget, "/Rect");
    if (r.size() == 4) {
      add_button_appearances(qpdf, *widget, field.kind, "Yes", std::fabs(r[2] - r[0]), std::fabs(r[3] - r[1]));
    }
    // Pushed even when the rectangle was unreadable and nothing was drawn, to keep the two lists
    // in step.
    on_states.push_back("Yes");
  }
  // A radio button is chosen by its state; a check box is ticked at the
  // state named (its widgets may each carry another one, only one of
  // which can be on) or, with none named, at its first widget's.
  const auto is_on_state = [&](const std::string& state) {
    return std::find(on_states.begin(), on_states.end(), state) != on_states.end();
  };
  // "Off" remains only for a check box whose checked flag is false or absent; a value sent along
  // is then ignored. A radio button without a known state is refused, so it cannot be cleared
  // here.
  std::string value = "Off";
  if (field.kind == FieldKind::radio) {
    if (!input.value || !is_on_state(*input.value)) return fail(command_error("INVALID_FIELD_VALUE"));
    value = *input.value;
  } else if (input.checked.value_or(false)) {
    if (input.value && !is_on_state(*input.value)) return fail(command_error("INVALID_FIELD_VALUE"));
    value = input.value.value_or(on_states.front());
  }
  if (auto set = set_dict_entry(qpdf, field.id, "/V", name_object(value)); !set) return set;
  for (size_t i = 0; i < field.widgets.size(); ++i) {
    // Widgets that share the chosen state turn on together. With states A and B and value A, the
    // first gets /AS /A and the second /AS /Off.
    const std::string state = on_states[i] == value ? value : "Off";
    if (auto set = set_dict_entry(qpdf, field.widgets[i].id, "/AS", name_object(state)); !set) return set;
  }
  return {};
}

// Cleans the text first and checks it against the options afterwards, so the comparison sees
// exactly what would be stored. A missing value counts as empty text.
Status set_text(ObjectDocument& document, const FormField& field, const FieldInput& input) {
  std::u32string text = decode_utf8(input.value.value_or(""));
  // The limit counts code points, so cutting never splits a UTF-8 sequence: "año1" with a limit of
  // 3 becomes "año". A max_len of 0 means no limit, and combos are not cut.
  if (field.kind == FieldKind::text && field.max_len && *field.max_len != 0 && text.size() > *field.max_len) {
    text.resize(*field.max_len);
  }
  // Each character is replaced by one space, so the length just enforced still holds; "\r\n"
  // becomes two spaces.
  if (!field.multiline) std::replace_if(text.begin(), text.end(), [](char32_t c) { return c == U'\r' || c == U'\n'; }, U' ');
  const std::string value = encode_utf8(text);
  // A combo that does not allow typing accepts only an option's value, not its label. Empty text
  // passes, which lets the choice be cleared.
  if (field.kind == FieldKind::combo && !field.editable && !value.empty()) {
    const bool known = std::any_of(field.options.begin(), field.options.end(),
                                   [&](const FieldOption& option) { return option.value == value; });
    if (!known) return fail(command_error("INVALID_FIELD_VALUE"));
  }
  return set_dict_entry(document.qpdf(), field.id, "/V", pdf_text_string(value));
}

// Unlike a combo, a list silently drops values it does not know. The values array takes precedence
// over the single value, and with neither the selection is cleared.
Status set_list(ObjectDocument& document, const FormField& field, const FieldInput& input) {
  std::vector<std::string> chosen;
  if (input.values) chosen = *input.values;
  else if (input.value) chosen = {*input.value};
  std::vector<std::string> kept;
  for (const std::string& value : chosen) {
    const bool known = std::any_of(field.options.begin(), field.options.end(),
                                   [&](const FieldOption& option) { return option.value == value; });
    if (known) kept.push_back(value);
  }
  // Cut after filtering, so the first known value wins: from x, b, a with x unknown, a
  // single-choice list keeps b.
  if (!field.multi_select && kept.size() > 1) kept.resize(1);

  auto dict = dict_for_edit(document.qpdf(), field.id);
  if (!dict) return fail(std::move(dict.error()));
  // The form of /V follows the count: no entry for none, a plain string for one, an array for
  // several.
  if (kept.empty()) {
    dict->removeKey("/V");
  } else if (kept.size() == 1) {
    dict->replaceKey("/V", pdf_text_string(kept.front()));
  } else {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (const std::string& value : kept) array.appendItem(pdf_text_string(value));
    dict->replaceKey("/V", array);
  }
  // Walking the options rather than the chosen values gives /I in ascending order. With options a,
  // b, c and the choice b, a, /V holds b, a while /I holds 0, 1. Options with equal values are all
  // indexed.
  QPDFObjectHandle indices = QPDFObjectHandle::newArray();
  for (size_t i = 0; i < field.options.size(); ++i) {
    if (std::find(kept.begin(), kept.end(), field.options[i].value) != kept.end()) {
      indices.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(i)));
    }
  }
  if (indices.getArrayNItems() == 0) dict->removeKey("/I");
  else dict->replaceKey("/I", indices);
  return {};
}

// Stops at the first item that is not a string. The error text is written only when the result is
// empty.
std::optional<std::vector<std::string>> read_text_list(const Json& value, std::string& error) {
  if (!value.is_array()) {
    error = invalid_type(value, "a sequence");
    return std::nullopt;
  }
  std::vector<std::string> texts;
  for (const Json& item : value) {
    auto text = json_to<std::string>(item);
    if (!text) {
      error = text.error();
      return std::nullopt;
    }
    texts.push_back(std::move(*text));
  }
  return texts;
}

}  // namespace

// A null member counts as absent, and unknown members are ignored. A member of the wrong type
// fails the whole input.
template <>
std::expected<FieldInput, std::string> json_to<FieldInput>(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct FieldInput"));
  FieldInput input;
  if (auto it = value.find("value"); it != value.end() && !it->is_null()) {
    auto text = json_to<std::string>(*it);
    if (!text) return std::unexpected(text.error());
    input.value = std::move(*text);
  }
  if (auto it = value.find("values"); it != value.end() && !it->is_null()) {
    std::string error;
    auto texts = read_text_list(*it, error);
    if (!texts) return std::unexpected(error);
    input.values = std::move(*texts);
  }
  if (auto it = value.find("checked"); it != value.end() && !it->is_null()) {
    auto flag = json_to<bool>(*it);
    if (!flag) return std::unexpected(flag.error());
    input.checked = *flag;
  }
  return input;
}

// Writes the value first and redraws last, because the rebuild looks the field up again by id and
// draws what the document then holds. The local field still carries the old value.
Status set_field_value(ObjectDocument& document, ObjectId field_id, const FieldInput& input) {
  auto field = find_listed_field(document.qpdf(), field_id);
  if (!field) return fail(command_error("FIELD_NOT_FOUND"));
  if (field->read_only) return fail(command_error("FIELD_READ_ONLY"));
  Status set;
  switch (field->kind) {
    case FieldKind::button:
    // Push buttons and signatures take no value here, so they answer like a read-only field.
    case FieldKind::signature: return fail(command_error("FIELD_READ_ONLY"));
    case FieldKind::checkbox:
    case FieldKind::radio: set = set_button(document, *field, input); break;
    case FieldKind::text:
    case FieldKind::combo: set = set_text(document, *field, input); break;
    case FieldKind::list: set = set_list(document, *field, input); break;
  }
  if (!set) return set;
  drop_widget_values(document.qpdf(), field->id);
  // Buttons need no redraw: their /AS already selects one of the existing state streams.
  if (field->kind == FieldKind::checkbox || field->kind == FieldKind::radio) return {};
  return rebuild_field_appearances(document, field_id);
}

Result<Json> list_form_fields(Engine& engine, DocumentId id) {
  // Fields come only from the catalogue's /AcroForm. Without one (what PDFium
  // reports as no form type) the list is empty, answered without parsing the
  // whole file again: that took 160-200 ms of the engine on a 1,000-page
  // book just opened, while its first pages waited to be drawn.
  auto open = get_document(engine, id);
  if (!open) return fail(std::move(open.error()));
  const PdfiumDocument& pdf = (*open)->pdf;
  if (pdf.api().FPDF_GetFormType(pdf.get()) == 0) return form_fields_json({});
  auto view = load_object_view(engine, id);
  if (!view) return fail(std::move(view.error()));
  return object_layer_call("PDF_PARSE_FAILED", [&]() -> Result<Json> {
    return form_fields_json(list_fields((*view)->qpdf()));
  });
}

Result<Json> fill_form(Engine& engine, DocumentId id, const std::string& field, const FieldInput& input) {
  auto field_id = parse_object_id(field);
  // An id that does not parse is reported like an unknown field, before any edit begins.
  if (!field_id) return fail(command_error("FIELD_NOT_FOUND"));
  return apply_form_edit(engine, id, "fill_form", [field_id = *field_id, input](ObjectDocument& document) {
    return set_field_value(document, field_id, input);
  });
}
