/*
 * Prepares form fields so that flattening has something to draw, and finds the stream an
 * annotation shows. complete_field_appearances pairs each listed field with its collected entry by
 * object id, then sends check boxes and radios to complete_buttons, and text, combo and list
 * fields to rebuild_listed_field_appearances; push buttons and signatures are passed over. On both
 * routes shown_appearance decides whether a widget already has a drawable stream. The first
 * failure ends the run and is returned, and changes made to earlier widgets stay in the object
 * document.
 */
#include "pdf/forms/flatten_appearances.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "pdf/forms/button_appearances.h"
#include "pdf/forms/field_appearances.h"
#include "pdf/forms/form_fields.h"
#include "pdf/objects/object_id.h"
#include "pdf/objects/object_readers.h"

namespace {

using FieldKey = std::pair<uint32_t, uint16_t>;

QPDFObjectHandle name_object(const std::string& name) { return QPDFObjectHandle::newName("/" + name); }

// A /NeedAppearances that is absent or not a boolean counts as false.
bool asks_for_appearances(QPDF& qpdf) {
  auto form = dict_get_dict(qpdf.getRoot(), "/AcroForm");
  if (!form) return false;
  auto flag = dict_get_resolved(*form, "/NeedAppearances");
  return flag && flag->isBool() && flag->getBoolValue();
}

bool shows_appearance(QPDF& qpdf, ObjectId widget) {
  auto dict = object_by_id(qpdf, widget);
  return dict && dict->isDictionary() && shown_appearance(*dict);
}

// The state a button widget without on appearances is in: its own /AS,
// else (check boxes) the field's value; none when that is Off or absent.
std::optional<std::string> held_state(QPDFObjectHandle widget, FieldKind kind, const CollectedField* collected) {
  std::optional<std::string> state;
  if (auto as = dict_get_resolved(widget, "/AS")) state = name_string(*as);
  // Radios get no fallback: their buttons share one field value, so using it would turn on every
  // button that lacks /AS. An /AS of Off does not fall through to the value either; it ends below
  // as none.
  if (!state && kind == FieldKind::checkbox && collected && collected->attrs.v) state = name_string(*collected->attrs.v);
  if (state == "Off" || (state && state->empty())) return std::nullopt;
  return state;
}

Status complete_buttons(QPDF& qpdf, const FormField& field, const CollectedField* collected) {
  for (const FieldWidget& listed : field.widgets) {
    auto widget = dict_for_edit(qpdf, listed.id);
    if (!widget) return fail(std::move(widget.error()));
    if (shown_appearance(*widget)) continue;
    if (listed.on_state) {
      // listed.checked was worked out from the field value when /AS is absent, so a box with on
      // state Yes in a field valued Yes gets /AS /Yes. An existing /AS is kept.
      if (!widget->hasKey("/AS")) widget->replaceKey("/AS", name_object(listed.checked ? *listed.on_state : "Off"));
      continue;
    }
    const auto state = held_state(*widget, field.kind, collected);
    const std::vector<float> r = dict_get_numbers(*widget, "/Rect");
    if (!state || r.size() != 4) continue;
    // /Rect may name its corners in either order: [100 50 80 70] still gives a width and height of
    // 20.
    add_button_appearances(qpdf, *widget, field.kind, *state, std::fabs(r[2] - r[0]), std::fabs(r[3] - r[1]));
    widget->replaceKey("/AS", name_object(*state));
  }
  return {};
}

}  // namespace

std::optional<QPDFObjectHandle> shown_appearance(QPDFObjectHandle annot) {
  auto ap = dict_get_dict(annot, "/AP");
  if (!ap || !ap->hasKey("/N")) return std::nullopt;
  QPDFObjectHandle normal = ap->getKey("/N");
  std::optional<QPDFObjectHandle> stream;
  if (normal.isStream() && normal.isIndirect()) {
    stream = normal;
  } else if (normal.isDictionary()) {
    auto state = dict_get_name(annot, "/AS");
    if (!state || !normal.hasKey("/" + *state)) return std::nullopt;
    QPDFObjectHandle chosen = normal.getKey("/" + *state);
    if (chosen.isStream() && chosen.isIndirect()) stream = chosen;
  }
  if (!stream) return std::nullopt;
  // Without both boxes the stream cannot be fitted to its place on the page.
  if (number_array(stream->getDict().getKey("/BBox")).size() != 4) return std::nullopt;
  if (dict_get_numbers(annot, "/Rect").size() != 4) return std::nullopt;
  return stream;
}

Status complete_field_appearances(ObjectDocument& document) {
  QPDF& qpdf = document.qpdf();
  const std::vector<FormField> fields = list_fields(qpdf);
  if (fields.empty()) return {};
  const std::vector<CollectedField> collected = collect_fields(qpdf);
  std::map<FieldKey, const CollectedField*> by_id;
  // The map points into collected, which must stay unchanged while by_id is in use.
  for (const CollectedField& field : collected) by_id.emplace(FieldKey{field.id.number, field.id.generation}, &field);
  const bool asked = asks_for_appearances(qpdf);

  for (const FormField& field : fields) {
    const auto found = by_id.find(FieldKey{field.id.number, field.id.generation});
    const CollectedField* walked = found == by_id.end() ? nullptr : found->second;
    switch (field.kind) {
      case FieldKind::checkbox:
      case FieldKind::radio:
        if (auto done = complete_buttons(qpdf, field, walked); !done) return done;
        break;
      case FieldKind::text:
      case FieldKind::combo:
      case FieldKind::list: {
        const bool missing = std::any_of(field.widgets.begin(), field.widgets.end(),
                                         [&](const FieldWidget& widget) { return !shows_appearance(qpdf, widget.id); });
        // One widget without an appearance is enough to have the whole field drawn anew.
        if (!asked && !missing) break;
        const std::optional<std::string> da = walked ? walked->attrs.da : std::nullopt;
        if (auto done = rebuild_listed_field_appearances(document, field, da); !done) return done;
        break;
      }
      case FieldKind::button:
      case FieldKind::signature: break;
    }
  }
  return {};
}
