/*
 * Reads the interactive form from a PDF's objects and turns it into a sorted field list and its
 * JSON. collect_fields walks the trees under /Fields, handing inherited attributes down from field
 * to kid, and yields fields with the ids of their widgets. list_fields then finds each widget's
 * page, converts its rectangle with page_view_transform and works out its state, leaving out
 * widgets without a page or a four-number /Rect and fields left with no widget.
 * kMaxFieldWalkVisits and kMaxFieldDepth bound the walk on damaged or cyclic trees. The editing
 * helpers near the end look up objects by id and change their dictionaries in place.
 */
#include "pdf/forms/form_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "lib/rounding.h"
#include "lib/unicode_text.h"
#include "pdf/forms/page_view_transform.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/stream_data.h"
#include "pdf/objects/text_string.h"
#include "pdf/view/page_matrix.h"

namespace {

// Masks for /Ff. The PDF standard counts its bits from 1, so bit 13, multiline, is 1 << 12 =
// 0x1000.
constexpr int64_t kFlagReadOnly = 0x1;
constexpr int64_t kFlagRequired = 0x2;
constexpr int64_t kFlagMultiline = 0x1000;
constexpr int64_t kFlagPassword = 0x2000;
constexpr int64_t kFlagRadio = 0x8000;
constexpr int64_t kFlagPushButton = 0x10000;
constexpr int64_t kFlagCombo = 0x20000;
constexpr int64_t kFlagEditable = 0x40000;
constexpr int64_t kFlagMultiSelect = 0x200000;
constexpr int64_t kFlagComb = 0x1000000;

// The generation fills the low 16 bits and the number sits above it, so distinct ids get distinct
// keys: object 5, generation 0 becomes 5 << 16 = 327680.
uint64_t key_of(ObjectId id) { return (static_cast<uint64_t>(id.number) << 16) | id.generation; }

// The ids of an array's reference elements, in order; direct elements skipped.
std::vector<ObjectId> reference_ids(std::optional<QPDFObjectHandle> array) {
  std::vector<ObjectId> ids;
  if (!array || !array->isArray()) return ids;
  for (auto& item : array->aitems()) {
    if (auto id = reference_id(item)) ids.push_back(*id);
  }
  return ids;
}

std::optional<QPDFObjectHandle> dictionary_by_id(QPDF& qpdf, ObjectId id) {
  auto object = object_by_id(qpdf, id);
  if (!object || !object->isDictionary()) return std::nullopt;
  return object;
}

std::optional<int64_t> integer_entry(QPDFObjectHandle dict, const std::string& key) {
  auto value = dict_get_resolved(dict, key);
  if (!value || !value->isInteger()) return std::nullopt;
  return value->getIntValue();
}

// Walks depth first. A node adds an entry to out only when it has widgets of its own, so a node
// that merely groups other fields passes on its attributes and adds nothing. path holds the chain
// from the listed root to the current node, while visits is shared by the whole collection.
void walk_field(QPDF& qpdf, ObjectId node_id, const FieldAttrs& parent, std::vector<CollectedField>& out,
                uint64_t& visits, std::vector<ObjectId>& path) {
  // visits is not reset between roots, so once the cap is passed each further call returns at
  // once.
  if (++visits > kMaxFieldWalkVisits || path.size() >= kMaxFieldDepth) return;
  // A node that is its own ancestor closes a cycle of /Kids.
  if (std::find(path.begin(), path.end(), node_id) != path.end()) return;
  auto node = dictionary_by_id(qpdf, node_id);
  if (!node) return;
  FieldAttrs attrs = inherit_field_attrs(*node, parent);
  std::vector<ObjectId> widgets;
  const std::vector<ObjectId> kids = reference_ids(dict_get_resolved(*node, "/Kids"));
  path.push_back(node_id);
  for (ObjectId kid_id : kids) {
    auto kid = dictionary_by_id(qpdf, kid_id);
    if (!kid) continue;
    // A kid with /T is a field of its own, and a nameless non-widget with /Kids is a grouping
    // node; both are walked. Other kids count as this node's widgets without a check of their
    // /Subtype, and list_fields later keeps those it finds among a page's annotations.
    if (kid->hasKey("/T") || (!is_widget(*kid) && kid->hasKey("/Kids"))) {
      walk_field(qpdf, kid_id, attrs, out, visits, path);
    } else {
      widgets.push_back(kid_id);
    }
  }
  // Only ancestors stay on the path, so a node shared by two parents is walked twice and its
  // entries are joined by merge_same_fields.
  path.pop_back();
  // A field and its single widget may be one dictionary, which then serves as both. /Kids holding
  // only direct elements counts as empty here.
  if (kids.empty() && is_widget(*node)) widgets.push_back(node_id);
  if (widgets.empty()) return;
  // /TU comes from this node alone; unlike the attributes it is not inherited.
  out.push_back({std::move(attrs), std::move(widgets), text_value(*node, "/TU"), node_id});
}

// A widget that is no field of its own: no /T and no kids.
bool is_bare_widget(QPDFObjectHandle node) {
  return is_widget(node) && !node.hasKey("/T") && reference_ids(dict_get_resolved(node, "/Kids")).empty();
}

// The fields above node by its /Parent entries, nearest first: indirect
// dictionaries, at most kMaxFieldDepth, ending before a node met twice.
std::vector<QPDFObjectHandle> field_ancestors(QPDFObjectHandle node) {
  std::vector<QPDFObjectHandle> ancestors;
  std::vector<QPDFObjGen> seen;
  // Seeding with the node itself ends the climb if a /Parent chain leads back to it.
  if (node.isIndirect()) seen.push_back(node.getObjGen());
  QPDFObjectHandle parent = node.getKey("/Parent");
  while (parent.isIndirect() && parent.isDictionary() && ancestors.size() < kMaxFieldDepth &&
         std::find(seen.begin(), seen.end(), parent.getObjGen()) == seen.end()) {
    seen.push_back(parent.getObjGen());
    ancestors.push_back(parent);
    parent = parent.getKey("/Parent");
  }
  return ancestors;
}

// One entry per field: a field reached twice (listed in /Fields and as a
// kid, or through several of its widgets) keeps its first place and every
// widget once.
std::vector<CollectedField> merge_same_fields(std::vector<CollectedField> fields) {
  std::vector<CollectedField> merged;
  std::unordered_map<uint64_t, size_t> place;
  for (CollectedField& field : fields) {
    // The index stored is the one the field takes if it is new. For fields A, B, A the map holds A
    // at 0 and B at 1, and the second A only adds its missing widgets to entry 0, whose attributes
    // and tooltip stay.
    auto [entry, added] = place.try_emplace(key_of(field.id), merged.size());
    if (added) {
      merged.push_back(std::move(field));
      continue;
    }
    std::vector<ObjectId>& widgets = merged[entry->second].widgets;
    for (ObjectId widget : field.widgets) {
      if (std::find(widgets.begin(), widgets.end(), widget) == widgets.end()) widgets.push_back(widget);
    }
  }
  return merged;
}

struct PagePlace {
  uint32_t index = 0;
  QPDFObjectHandle page;
};

// Maps each indirect annotation to its page. An annotation listed on several pages ends up with
// the last of them, since later entries overwrite earlier ones.
std::unordered_map<uint64_t, PagePlace> annotation_pages(QPDF& qpdf) {
  std::unordered_map<uint64_t, PagePlace> places;
  std::vector<QPDFObjectHandle> pages;
  try {
    pages = qpdf.getAllPages();
  } catch (const std::exception&) {
    // With an unreadable page tree no widget has a place, so list_fields returns an empty list
    // instead of throwing from here.
    return places;
  }
  for (size_t index = 0; index < pages.size(); ++index) {
    for (const auto& annot : page_annots(pages[index])) {
      if (auto id = reference_id(annot)) places[key_of(*id)] = {static_cast<uint32_t>(index), pages[index]};
    }
  }
  return places;
}

std::vector<FieldOption> field_options(std::optional<QPDFObjectHandle> opt) {
  std::vector<FieldOption> options;
  if (!opt || !opt->isArray()) return options;
  for (auto& item : opt->aitems()) {
    // A pair holds the value first and the label second: [(1) (One)] gives value 1, label One. A
    // plain (Two) serves as both.
    if (item.isArray() && item.getArrayNItems() >= 2) {
      options.push_back({object_text(item.getArrayItem(0)), object_text(item.getArrayItem(1))});
    } else {
      std::string text = object_text(item);
      options.push_back({text, text});
    }
  }
  return options;
}

Json widget_json(const FieldWidget& widget) {
  Json json = Json::object();
  json["id"] = object_id_text(widget.id);
  json["page"] = widget.page;
  json["rect"] = write_rect_json(widget.rect);
  json["onState"] = widget.on_state ? Json(*widget.on_state) : Json(nullptr);
  json["checked"] = widget.checked;
  json["fontSize"] = json_f32(widget.font_size);
  json["align"] = widget.align;
  return json;
}

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (is_white_space(static_cast<unsigned char>(c))) {
      if (!token.empty()) tokens.push_back(std::move(token));
      // A moved-from string has an unspecified content, so it is cleared before the next token is
      // built.
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

std::optional<float> parse_float(const std::string& token) {
  try {
    size_t used = 0;
    const float value = std::stof(token, &used);
    // stof stops at the first character it cannot use, so 12pt would read as 12 with 2 of 4
    // characters used; such a token is refused. Its exceptions for non-numbers and out-of-range
    // values become none.
    if (used != token.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Looks for the last rg and reads the three numbers before it, so "1 0 0 rg /Helv 12 Tf" gives
// red. A g is tried only when no colour came from rg, and its one number fills all three channels.
// Other colour operators are not read.
std::optional<RgbColor> da_text_color(std::string_view da) {
  const auto tokens = split_white_space(da);
  auto last = [&](const char* op) {
    // Counting from size down to 1 keeps the unsigned index from wrapping below zero. An operator
    // that is not found gives tokens.size(), which callers test for.
    for (size_t i = tokens.size(); i > 0; --i) {
      if (tokens[i - 1] == op) return i - 1;
    }
    return tokens.size();
  };
  // At least three tokens must come before rg, or rg - 3 would wrap round.
  if (const size_t rg = last("rg"); rg < tokens.size() && rg >= 3) {
    auto r = parse_float(tokens[rg - 3]), g = parse_float(tokens[rg - 2]), b = parse_float(tokens[rg - 1]);
    if (r && g && b) return RgbColor{*r, *g, *b};
  }
  if (const size_t g = last("g"); g < tokens.size() && g >= 1) {
    if (auto v = parse_float(tokens[g - 1])) return RgbColor{*v, *v, *v};
  }
  return std::nullopt;
}

std::string_view field_kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::text: return "text";
    case FieldKind::checkbox: return "checkbox";
    case FieldKind::radio: return "radio";
    case FieldKind::combo: return "combo";
    case FieldKind::list: return "list";
    case FieldKind::button: return "button";
    case FieldKind::signature: return "signature";
  }
  return "text";
}

// Starts from the parent's attributes and replaces those the node sets itself. An entry of the
// wrong type, such as a /Ff that is no integer, leaves the inherited value in place.
FieldAttrs inherit_field_attrs(QPDFObjectHandle node, const FieldAttrs& parent) {
  FieldAttrs attrs = parent;
  // Partial names are joined with dots: parent "address" and /T "city" give "address.city". A node
  // without /T keeps its parent's name unchanged.
  if (auto t = text_value(node, "/T")) attrs.name = parent.name.empty() ? *t : parent.name + "." + *t;
  if (auto ft = dict_get_name(node, "/FT")) attrs.ft = *ft;
  if (auto ff = integer_entry(node, "/Ff")) attrs.ff = *ff;
  if (auto v = dict_get_resolved(node, "/V")) attrs.v = *v;
  if (auto dv = dict_get_resolved(node, "/DV")) attrs.dv = *dv;
  if (auto da = text_value(node, "/DA")) attrs.da = *da;
  if (auto q = integer_entry(node, "/Q")) attrs.q = *q;
  if (auto opt = dict_get_resolved(node, "/Opt")) attrs.opt = *opt;
  if (auto max_len = integer_entry(node, "/MaxLen")) attrs.max_len = *max_len;
  return attrs;
}

FieldKind field_kind(std::string_view type, int64_t flags) {
  if (type == "Btn") {
    // The push button bit is tested first, so it wins when the radio bit is set as well.
    if (flags & kFlagPushButton) return FieldKind::button;
    return (flags & kFlagRadio) ? FieldKind::radio : FieldKind::checkbox;
  }
  if (type == "Ch") return (flags & kFlagCombo) ? FieldKind::combo : FieldKind::list;
  if (type == "Sig") return FieldKind::signature;
  // A missing or unknown /FT ends up here too, since list_fields passes an empty type for a
  // missing one.
  return FieldKind::text;
}

bool is_widget(QPDFObjectHandle dict) { return dict_get_name(dict, "/Subtype") == "Widget"; }

std::optional<std::string> widget_on_state(QPDFObjectHandle widget) {
  auto ap = dict_get_dict(widget, "/AP");
  if (!ap) return std::nullopt;
  auto states = dict_get_dict(*ap, "/N");
  // The down states are consulted only when /N gives no dictionary of states.
  if (!states) states = dict_get_dict(*ap, "/D");
  if (!states) return std::nullopt;
  for (const auto& [key, value] : states->ditems()) {
    std::string name = key.starts_with('/') ? key.substr(1) : key;
    // Takes the first key that is not Off; a dictionary holding nothing but Off gives none.
    if (name != "Off") return lossy_utf8(name);
  }
  return std::nullopt;
}

std::optional<float> da_font_size(std::string_view da) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  while (at < da.size()) {
    while (at < da.size() && is_white_space(static_cast<unsigned char>(da[at]))) ++at;
    const size_t start = at;
    while (at < da.size() && !is_white_space(static_cast<unsigned char>(da[at]))) ++at;
    if (at > start) tokens.push_back(da.substr(start, at - start));
  }
  // The size is the token just before the first Tf: "/Helv 12 Tf 0 g" gives 12. A Tf with nothing
  // before it gives none.
  auto tf = std::find(tokens.begin(), tokens.end(), "Tf");
  if (tf == tokens.end() || tf == tokens.begin()) return std::nullopt;
  std::string_view number = *(tf - 1);
  // from_chars does not accept a leading plus sign, so +12 needs it removed.
  if (number.starts_with('+')) number.remove_prefix(1);
  float value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// Reads names, strings and streams as text; other types give none, which lets callers fall back to
// an inherited value.
std::optional<std::string> text_value(QPDFObjectHandle dict, const std::string& key) {
  auto value = dict_get_resolved(dict, key);
  if (!value) return std::nullopt;
  if (auto name = name_string(*value)) return lossy_utf8(*name);
  if (value->isString()) return decode_text_string(value->getStringValue());
  if (value->isStream()) {
    Bytes data = decoded_stream_content(*value);
    std::string bytes(data.begin(), data.end());
    // When decoding yields nothing, the stream's undecoded bytes are used. If those cannot be read
    // either, the text is decoded from an empty string.
    if (bytes.empty()) {
      try {
        auto raw = value->getRawStreamData();
        bytes.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
      } catch (const std::exception&) {
      }
    }
    return decode_text_string(bytes);
  }
  return std::nullopt;
}

std::vector<CollectedField> collect_fields(QPDF& qpdf) {
  std::vector<CollectedField> out;
  QPDFObjectHandle root = qpdf.getRoot();
  auto acroform = dict_get_dict(root, "/AcroForm");
  if (!acroform) return out;
  FieldAttrs root_attrs;
  // The form-wide /DA is the only attribute that starts the inheritance chain above the fields.
  root_attrs.da = text_value(*acroform, "/DA");
  uint64_t visits = 0;
  std::vector<ObjectId> path;
  for (ObjectId id : reference_ids(dict_get_resolved(*acroform, "/Fields"))) {
    auto node = dictionary_by_id(qpdf, id);
    // A node that is not a dictionary gets no ancestors and goes to walk_field, which drops it.
    const std::vector<QPDFObjectHandle> ancestors = node ? field_ancestors(*node) : std::vector<QPDFObjectHandle>{};
    if (ancestors.empty()) {
      walk_field(qpdf, id, root_attrs, out, visits, path);
    } else {
      // Listed below a field that /Fields does not list: the node still
      // inherits from that field and its ancestors, and a bare widget is one
      // of that field's widgets.
      FieldAttrs inherited = root_attrs;
      // field_ancestors lists the nearest first, so going backwards applies the topmost field
      // first and lets nearer ones override it.
      for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor) {
        inherited = inherit_field_attrs(*ancestor, inherited);
      }
      const QPDFObjectHandle& parent = ancestors.front();
      // A bare widget never reaches walk_field, so its visit is counted here. The && leaves the
      // counter alone for other nodes, which walk_field counts itself.
      if (is_bare_widget(*node) && ++visits <= kMaxFieldWalkVisits) {
        // Recorded under the parent's id, so several widgets of one field listed separately are
        // merged below. The reference exists because field_ancestors returns only indirect
        // dictionaries.
        out.push_back({std::move(inherited), {id}, text_value(parent, "/TU"), *reference_id(parent)});
      } else {
        walk_field(qpdf, id, inherited, out, visits, path);
      }
    }
    if (visits > kMaxFieldWalkVisits) break;
  }
  return merge_same_fields(std::move(out));
}

std::vector<FormField> list_fields(QPDF& qpdf) {
  const auto places = annotation_pages(qpdf);
  // Caches one transform per page, keyed by the page's object id, so widgets sharing a page
  // compute it once.
  std::unordered_map<uint64_t, PageMatrix> transforms;
  std::vector<FormField> fields;
  for (CollectedField& collected : collect_fields(qpdf)) {
    FieldAttrs& attrs = collected.attrs;
    FormField field;
    field.id = collected.id;
    field.name = attrs.name;
    const int64_t ff = attrs.ff.value_or(0);
    field.kind = field_kind(attrs.ft.value_or(""), ff);
    const std::string value_text = attrs.v ? object_text(*attrs.v) : std::string();
    // An array value, as from a multiple selection, gives one entry per item; a single value gives
    // one entry, or none when its text is empty.
    if (attrs.v && attrs.v->isArray()) {
      for (auto& item : attrs.v->aitems()) field.values.push_back(object_text(item));
    } else if (attrs.v && !value_text.empty()) {
      field.values.push_back(value_text);
    }
    const std::string field_da = attrs.da.value_or("");
    const bool has_states = field.kind == FieldKind::checkbox || field.kind == FieldKind::radio;
    for (ObjectId widget_id : collected.widgets) {
      auto place = places.find(key_of(widget_id));
      // A widget that no page lists among its annotations has no place to be shown.
      if (place == places.end()) continue;
      auto widget = dictionary_by_id(qpdf, widget_id);
      if (!widget) continue;
      const std::vector<float> r = dict_get_numbers(*widget, "/Rect");
      if (r.size() != 4) continue;
      const PagePlace& page = place->second;
      const auto page_key = key_of({static_cast<uint32_t>(page.page.getObjectID()),
                                    static_cast<uint16_t>(page.page.getGeneration())});
      auto transform = transforms.find(page_key);
      if (transform == transforms.end()) {
        transform = transforms.emplace(page_key, page_view_transform(page.page)).first;
      }
      FieldWidget entry;
      entry.id = widget_id;
      entry.page = page.index;
      // The corners are put in order before the transform, as /Rect may start from any corner.
      entry.rect = transform_rect(transform->second, std::fmin(r[0], r[2]), std::fmin(r[1], r[3]),
                                  std::fmax(r[0], r[2]), std::fmax(r[1], r[3]));
      if (has_states) entry.on_state = widget_on_state(*widget);
      if (entry.on_state) {
        auto as = dict_get_name(*widget, "/AS");
        // The widget's own /AS decides when present, even against the field value. Without it, a
        // value of Yes checks the widgets whose on state is Yes.
        entry.checked = as ? *as == *entry.on_state : value_text == *entry.on_state;
      }
      const std::string da = text_value(*widget, "/DA").value_or(field_da);
      // 0 stands for both a missing size and an explicit 0, which in PDF asks for automatic
      // sizing.
      entry.font_size = da_font_size(da).value_or(0);
      // The widget's /Q comes before the field's, and left (0) is the default. Out-of-range
      // numbers are pulled in: 7 becomes 2 and -1 becomes 0.
      const int64_t q = integer_entry(*widget, "/Q").value_or(attrs.q.value_or(0));
      entry.align = static_cast<uint8_t>(std::clamp<int64_t>(q, 0, 2));
      field.widgets.push_back(std::move(entry));
    }
    // sort_fields reads the first widget of each field, so a field without one must not get into
    // the list.
    if (field.widgets.empty()) continue;
    if (has_states) {
      // For check boxes and radios the value follows the widgets' checked states instead of /V;
      // the first checked widget supplies it. checked is set only where on_state exists, so the
      // dereference holds.
      field.value = "Off";
      for (const auto& widget : field.widgets) {
        if (widget.checked) {
          field.value = *widget.on_state;
          break;
        }
      }
    } else {
      field.value = value_text;
    }
    field.options = field_options(attrs.opt);
    if (attrs.max_len) field.max_len = clamp_to_u32(*attrs.max_len);
    field.read_only = ff & kFlagReadOnly;
    field.required = ff & kFlagRequired;
    field.multiline = ff & kFlagMultiline;
    field.password = ff & kFlagPassword;
    field.multi_select = ff & kFlagMultiSelect;
    field.editable = ff & kFlagEditable;
    field.comb = ff & kFlagComb;
    field.tooltip = collected.tooltip;
    fields.push_back(std::move(field));
  }
  sort_fields(fields);
  return fields;
}

// Builds the complete list on each call, so a field that list_fields leaves out is not found even
// if its object exists.
std::optional<FormField> find_listed_field(QPDF& qpdf, ObjectId id) {
  for (FormField& field : list_fields(qpdf)) {
    if (field.id.number == id.number && field.id.generation == id.generation) return std::move(field);
  }
  return std::nullopt;
}

// Orders by page, then by row, then from left to right, using each field's first widget. Every
// field needs at least one.
void sort_fields(std::vector<FormField>& fields) {
  struct Key {
    uint32_t page;
    int64_t band;
    int64_t left;
    auto operator<=>(const Key&) const = default;
  };
  auto key = [](const FormField& field) {
    const FieldWidget& first = field.widgets.front();
    // Rows are bands 4 units high, so slightly uneven neighbours stay together: y 100 and 101 both
    // round to band 25, while 103 gives 25.75 and goes to 26. Within a band x counts in tenths,
    // 72.34 becoming 723, and equal keys keep their document order.
    return Key{first.page, round_to_i64(static_cast<double>(first.rect.y) * 0.25),
               truncate_to_i64(static_cast<double>(first.rect.x) * 10)};
  };
  std::stable_sort(fields.begin(), fields.end(),
                   [&](const FormField& a, const FormField& b) { return key(a) < key(b); });
}

// Returns a handle to the shared object, not a copy, so replacing a key through it changes the
// document itself.
Result<QPDFObjectHandle> dict_for_edit(QPDF& qpdf, ObjectId id) {
  auto object = object_by_id(qpdf, id);
  if (!object || object->isNull()) {
    return fail(error_from_object_layer("PDF_EDIT_FAILED", "object " + object_id_text(id) + " is missing"));
  }
  if (!object->isDictionary()) {
    return fail(error_from_object_layer("PDF_EDIT_FAILED", "object " + object_id_text(id) + " is not a dictionary"));
  }
  return *object;
}

Status set_dict_entry(QPDF& qpdf, ObjectId id, const std::string& key, QPDFObjectHandle value) {
  auto dict = dict_for_edit(qpdf, id);
  if (!dict) return fail(std::move(dict.error()));
  dict->replaceKey(key, value);
  return {};
}

// Removes /V from the field's plain widgets, where it would sit nearer than the field's own value
// for a reader resolving inheritance upwards. Kids with a /T or kids of their own keep theirs, and
// the field's /V is not touched.
void drop_widget_values(QPDF& qpdf, ObjectId field_id) {
  auto field = dictionary_by_id(qpdf, field_id);
  if (!field) return;
  for (ObjectId kid_id : reference_ids(dict_get_resolved(*field, "/Kids"))) {
    auto kid = dictionary_by_id(qpdf, kid_id);
    if (kid && is_bare_widget(*kid) && kid->hasKey("/V")) kid->removeKey("/V");
  }
}

Json form_field_json(const FormField& field) {
  Json json = Json::object();
  json["id"] = object_id_text(field.id);
  json["name"] = field.name;
  json["kind"] = std::string(field_kind_name(field.kind));
  json["value"] = field.value;
  json["values"] = field.values;
  Json options = Json::array();
  for (const auto& option : field.options) options.push_back(Json{{"value", option.value}, {"label", option.label}});
  json["options"] = std::move(options);
  json["readOnly"] = field.read_only;
  json["required"] = field.required;
  json["multiline"] = field.multiline;
  json["password"] = field.password;
  json["multiSelect"] = field.multi_select;
  json["editable"] = field.editable;
  json["comb"] = field.comb;
  // Absent limits and tooltips are written as null, so the keys are present for every field.
  json["maxLen"] = field.max_len ? Json(*field.max_len) : Json(nullptr);
  json["tooltip"] = field.tooltip ? Json(*field.tooltip) : Json(nullptr);
  Json widgets = Json::array();
  for (const auto& widget : field.widgets) widgets.push_back(widget_json(widget));
  json["widgets"] = std::move(widgets);
  return json;
}

// Keeps the order given, which for list_fields is the sorted one; no fields give an empty array.
Json form_fields_json(const std::vector<FormField>& fields) {
  Json list = Json::array();
  for (const auto& field : fields) list.push_back(form_field_json(field));
  return list;
}
