#pragma once
// The interactive form of a document read at the object level: the walk of
// the field tree (/AcroForm /Fields down /Kids, attributes inherited on the
// way), and the listing of every terminal field with a widget on a page,
// in reading order. Reading never fails: whatever cannot be read is left
// out. Keys are written with their slash, as qpdf writes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/objects/color.h"
#include "pdf/objects/object_id.h"

enum class FieldKind { text, checkbox, radio, combo, list, button, signature };

// "text", "checkbox", "radio", "combo", "list", "button", "signature".
std::string_view field_kind_name(FieldKind kind);

struct FieldOption {
  std::string value;  // export value
  std::string label;  // shown text
};

struct FieldWidget {
  ObjectId id;
  uint32_t page = 0;
  Rect rect;  // view space of its page
  std::optional<std::string> on_state;  // check boxes and radio buttons only
  bool checked = false;
  float font_size = 0;  // of the default appearance; 0 for none or automatic
  uint8_t align = 0;  // 0 left, 1 centred, 2 right
};

struct FormField {
  ObjectId id;
  std::string name;  // fully qualified
  FieldKind kind = FieldKind::text;
  std::string value;
  std::vector<std::string> values;
  std::vector<FieldOption> options;
  bool read_only = false, required = false, multiline = false, password = false, multi_select = false,
       editable = false, comb = false;
  std::optional<uint32_t> max_len;
  std::optional<std::string> tooltip;
  std::vector<FieldWidget> widgets;  // never empty
};

// What a field node hands down to its descendants; a node's own entry
// replaces the inherited one.
struct FieldAttrs {
  std::optional<int64_t> ff, q, max_len;
  std::optional<QPDFObjectHandle> v, dv, opt;
  std::string name;
  std::optional<std::string> ft, da;
};

// One terminal field with widgets, as the walk found it.
struct CollectedField {
  FieldAttrs attrs;
  std::vector<ObjectId> widgets;  // never empty
  std::optional<std::string> tooltip;  // the node's own /TU
  ObjectId id;
};

// Field dictionaries a walk visits at most; the rest of a larger (or
// cyclic) tree is not listed.
inline constexpr uint64_t kMaxFieldWalkVisits = 100'000;
// Levels below /Fields a walk descends, as PDFium's own walk does, so that
// a very deep tree cannot exhaust the stack; fields deeper down are not
// listed. A node met again below itself (a /Kids cycle) is skipped.
inline constexpr uint32_t kMaxFieldDepth = 32;

// The terminal fields with widgets, in walk order (children before a node
// that has both child fields and widgets of its own).
std::vector<CollectedField> collect_fields(QPDF& qpdf);

// The fields with at least one widget on a page, sorted with sort_fields.
std::vector<FormField> list_fields(QPDF& qpdf);

// The listed field with that id; none when it is not listed.
std::optional<FormField> find_listed_field(QPDF& qpdf, ObjectId id);

FieldAttrs inherit_field_attrs(QPDFObjectHandle node, const FieldAttrs& parent);
FieldKind field_kind(std::string_view type, int64_t flags);
bool is_widget(QPDFObjectHandle dict);

// The first key of the widget's /AP /N (or, when /N is no dictionary, /D)
// that is not "Off".
std::optional<std::string> widget_on_state(QPDFObjectHandle widget);

// The number before the first "Tf" of a default appearance text.
std::optional<float> da_font_size(std::string_view da);

// The fill colour a default appearance text sets: the three numbers before
// its last "rg", else the gray before its last "g"; none otherwise.
std::optional<RgbColor> da_text_color(std::string_view da);

// A name, string or stream (decoded) value of the key read as text.
std::optional<std::string> text_value(QPDFObjectHandle dict, const std::string& key);

// Stable: page, then 4-point bands of the view-space top, then the left
// edge in tenths of a point, each of the field's first widget.
void sort_fields(std::vector<FormField>& fields);

// Sets one key of the dictionary object id. "PDF_EDIT_FAILED" when the
// object is missing or not a dictionary.
Status set_dict_entry(QPDF& qpdf, ObjectId id, const std::string& key, QPDFObjectHandle value);

// Takes /V out of the kids of field that are only its widgets (no /T, no
// kids): a widget shows its field's value, and a value of its own (some
// forms write /Off into every widget of a check box) leaves other readers
// showing a stale one.
void drop_widget_values(QPDF& qpdf, ObjectId field_id);

// The dictionary object id, open for change; "PDF_EDIT_FAILED" otherwise.
Result<QPDFObjectHandle> dict_for_edit(QPDF& qpdf, ObjectId id);

Json form_field_json(const FormField& field);
Json form_fields_json(const std::vector<FormField>& fields);
