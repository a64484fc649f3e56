// Resetting every field to its default value.

#include <unordered_set>

#include "lib/unicode_text.h"
#include "pdf/forms/field_appearances.h"
#include "pdf/forms/form_edit_protocol.h"
#include "pdf/forms/form_edits.h"
#include "pdf/forms/form_fields.h"
#include "pdf/objects/object_readers.h"

// The first error ends the pass, with the fields before it already changed in document.
Status reset_fields(ObjectDocument& document) {
  QPDF& qpdf = document.qpdf();
  // Fields with a widget on a page; only they have appearances to redraw.
  std::unordered_set<uint64_t> placed;
  for (const FormField& field : list_fields(qpdf)) {
    // The object number sits above 16 generation bits, so object 12 generation 0 gives 786432. The
    // lookup further down must pack its key the same way.
    placed.insert((static_cast<uint64_t>(field.id.number) << 16) | field.id.generation);
  }
  // The walk is complete before the first change, so inherited defaults come from the untouched
  // tree.
  for (CollectedField& collected : collect_fields(qpdf)) {
    const FieldKind kind = field_kind(collected.attrs.ft.value_or(""), collected.attrs.ff.value_or(0));
    // A signature field's /V is the signature itself, which a reset would destroy.
    if (kind == FieldKind::button || kind == FieldKind::signature) continue;
    auto dict = dict_for_edit(qpdf, collected.id);
    if (!dict) return fail(std::move(dict.error()));
    const bool is_button = kind == FieldKind::checkbox || kind == FieldKind::radio;
    std::optional<QPDFObjectHandle> dv = collected.attrs.dv;
    if (dv) {
      // The copy keeps /V and /DV from being one shared object; qpdf cannot shallow-copy a stream,
      // so a stream is shared.
      dict->replaceKey("/V", dv->isStream() ? *dv : dv->shallowCopy());
    } else if (is_button) {
      dict->replaceKey("/V", QPDFObjectHandle::newName("/Off"));
    } else {
      dict->removeKey("/V");
    }
    // /I lists the selected options by index and would contradict the new value.
    dict->removeKey("/I");
    drop_widget_values(qpdf, collected.id);
    // Text and choice fields are drawn from their value, so they are redrawn once /V is final.
    // Check boxes and radio buttons go on to pick a ready-made appearance through /AS.
    if (!is_button) {
      const uint64_t key = (static_cast<uint64_t>(collected.id.number) << 16) | collected.id.generation;
      if (!placed.contains(key)) continue;
      if (auto rebuilt = rebuild_field_appearances(document, collected.id); !rebuilt) return rebuilt;
      continue;
    }
    std::string target = "Off";
    if (dv) {
      if (auto name = name_string(*dv)) target = lossy_utf8(*name);
    }
    for (ObjectId widget_id : collected.widgets) {
      auto widget = object_by_id(qpdf, widget_id);
      // With a default of /B, widgets whose on states are A, B and C get /Off, /B and /Off. A
      // target of "Off" matches no widget, since widget_on_state skips that key, so all are
      // switched off.
      const bool on = widget && widget->isDictionary() && widget_on_state(*widget) == target;
      if (auto set = set_dict_entry(qpdf, widget_id, "/AS", QPDFObjectHandle::newName(on ? "/" + target : "/Off"));
          !set) {
        return set;
      }
    }
  }
  return {};
}

Result<Json> reset_form(Engine& engine, DocumentId id) {
  return apply_form_edit(engine, id, "reset_form", [](ObjectDocument& document) { return reset_fields(document); });
}
