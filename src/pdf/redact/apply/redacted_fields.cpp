/*
 * Takes redacted words out of form fields, whose texts can sit on the field or on any field above
 * it, which is why both public walks climb "/Parent". add_fields_labelled_with only collects
 * object ids, into a set that also holds fields reached by other means; clear_redacted_field_texts
 * then rewrites the texts of all of them. Collecting has to come first, since it recognises fields
 * by tooltips that the clearing changes.
 */
#include "pdf/redact/apply/redacted_fields.h"

#include "pdf/forms/field_appearances.h"
#include "pdf/objects/object_id.h"
#include "pdf/objects/text_string.h"

namespace {

// Levels of "/Parent" followed, as the form's own walk descends.
constexpr int kMaxFieldLevels = 32;

// The field a widget belongs to: the widget itself when it is the field too.
QPDFObjectHandle field_of_widget(QPDFObjectHandle widget) {
  QPDFObjectHandle parent = widget.getKey("/Parent");
  // A "/T" or "/FT" of its own marks a widget merged with its field; a widget without a parent
  // likewise stands for itself.
  if (widget.hasKey("/T") || widget.hasKey("/FT") || !parent.isDictionary()) return widget;
  return parent;
}

// A string, or an array of strings, without the terms; none when unchanged.
std::optional<QPDFObjectHandle> cleared(QPDFObjectHandle value, const RedactedTerms& terms) {
  if (value.isString()) {
    auto text = terms.without(string_object_text(value));
    if (!text) return std::nullopt;
    return pdf_text_string(*text);
  }
  if (!value.isArray()) return std::nullopt;
  bool changed = false;
  std::vector<QPDFObjectHandle> items;
  // Recursion covers nested arrays, such as "/Opt" entries that pair an export value with a
  // display text. One changed item is enough to rebuild the array, with the other items kept in
  // place.
  for (auto& item : value.aitems()) {
    auto cleaned = cleared(item, terms);
    changed = changed || cleaned.has_value();
    items.push_back(cleaned ? *cleaned : item);
  }
  if (!changed) return std::nullopt;
  return QPDFObjectHandle::newArray(items);
}

void drop_widget_appearances(QPDFObjectHandle field) {
  // The field may be a widget itself or have widgets as kids, so both are checked.
  if (field.getKey("/Subtype").isNameAndEquals("/Widget")) field.removeKey("/AP");
  QPDFObjectHandle kids = field.getKey("/Kids");
  if (!kids.isArray()) return;
  for (auto& kid : kids.aitems()) {
    if (kid.isDictionary() && kid.getKey("/Subtype").isNameAndEquals("/Widget")) kid.removeKey("/AP");
  }
}

}  // namespace

void add_fields_labelled_with(QPDFObjectHandle page, const RedactedTerms& page_terms, std::set<QPDFObjGen>& fields) {
  if (page_terms.empty()) return;
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray()) return;
  for (auto& annot : annots.aitems()) {
    if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Widget")) continue;
    QPDFObjectHandle field = field_of_widget(annot);
    // The set is keyed by object id, which a direct object does not have.
    if (!field.isIndirect()) continue;
    QPDFObjectHandle node = field;
    for (int level = 0; level <= kMaxFieldLevels && node.isDictionary(); ++level) {
      QPDFObjectHandle tooltip = node.getKey("/TU");
      // The nearest tooltip decides, and the walk stops there even when it holds no term. The id
      // stored is the field's, not that of the level holding the tooltip; the clearing climbs the
      // same chain and gets there.
      if (tooltip.isString()) {
        if (page_terms.found_in(string_object_text(tooltip))) fields.insert(field.getObjGen());
        break;
      }
      node = node.getKey("/Parent");
    }
  }
}

void clear_redacted_field_texts(ObjectDocument& document, const std::set<QPDFObjGen>& fields,
                                const RedactedTerms& terms) {
  QPDF& qpdf = document.qpdf();
  for (const QPDFObjGen& id : fields) {
    // A missing object comes back as null, which fails both isDictionary tests, so nothing is done
    // for it.
    QPDFObjectHandle field = qpdf.getObject(id);
    bool value_changed = false;
    QPDFObjectHandle node = field;
    for (int level = 0; level <= kMaxFieldLevels && node.isDictionary(); ++level) {
      for (const char* key : {"/TU", "/V", "/DV", "/Opt"}) {
        auto cleaned = cleared(node.getKey(key), terms);
        if (!cleaned) continue;
        node.replaceKey(key, *cleaned);
        // Only "/V" is what the widgets draw; it counts at any level, because a field inherits its
        // value from above.
        if (std::string_view(key) == "/V") value_changed = true;
      }
      node = node.getKey("/Parent");
    }
    if (!value_changed || !field.isDictionary()) continue;
    const ObjectId field_id{static_cast<uint32_t>(id.getObj()), static_cast<uint16_t>(id.getGen())};
    if (!rebuild_field_appearances(document, field_id)) drop_widget_appearances(field);
  }
}

void drop_xfa(QPDF& qpdf) {
  QPDFObjectHandle root = qpdf.getRoot();
  QPDFObjectHandle form = root.getKey("/AcroForm");
  if (form.isDictionary()) form.removeKey("/XFA");
  // This flag asks a viewer to build the pages from the XFA, which is gone now.
  root.removeKey("/NeedsRendering");
}
