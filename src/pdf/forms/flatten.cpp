// Flattening: each selected annotation's current appearance drawn into its
// page's content as a form XObject (fields that show no usable appearance
// of their value first get one), the annotation removed, and the
// interactive form removed.

#include <array>
#include <cmath>
#include <set>

#include "lib/rounding.h"
#include "pdf/forms/appearance_builder.h"
#include "pdf/forms/flatten_appearances.h"
#include "pdf/forms/form_edit_protocol.h"
#include "pdf/forms/form_edits.h"
#include "pdf/objects/enclosed_content.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/object_writers.h"
#include "pdf/objects/pdf_number.h"
#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

// Values of the /F bits at positions 2 and 6, counted from 1.
constexpr int64_t kAnnotHidden = 2;
constexpr int64_t kAnnotNoView = 32;

// Names already present in one resource category of a page, plus those this
// flattening hands out, so that a new entry never displaces an old one (an
// earlier flattening's drawing keeps its XObject).
class FreeNames {
 public:
  // A page without this category passes a null object; every name is then free.
  FreeNames(std::string prefix, QPDFObjectHandle category) : prefix_(std::move(prefix)) {
    if (category.isDictionary()) {
      for (const auto& key : category.getKeys()) taken_.insert(key);
    }
  }
  // The lowest-numbered free name, without the slash.
  std::string next() {
    for (;; ++counter_) {
      std::string name = prefix_ + std::to_string(counter_);
      // The counter stays put after a success; the next call finds that number taken and moves on.
      // If QVFlat0 exists already, the calls give QVFlat1, then QVFlat2.
      if (taken_.insert("/" + name).second) return name;
    }
  }

 private:
  std::string prefix_;
  std::set<std::string> taken_;
  uint64_t counter_ = 0;
};

bool is_visible(QPDFObjectHandle annot) {
  auto flags = dict_get_resolved(annot, "/F");
  if (!flags) return true;
  // Missing or non-numeric flags count as visible. Other bits do not matter: 4 is visible, while 6
  // is not because it contains 2.
  const int64_t f = truncate_to_i64(number_value(*flags).value_or(0));
  return (f & (kAnnotHidden | kAnnotNoView)) == 0;
}

// Collects one page's results before the page is changed: annotations that stay, in their order,
// the drawing operators, and the resources those operators name.
struct PageFlattening {
  std::vector<QPDFObjectHandle> kept;
  std::string drawings;
  std::vector<std::pair<std::string, QPDFObjectHandle>> x_objects;
  std::vector<std::pair<std::string, QPDFObjectHandle>> g_states;
};

// Fits the appearance into the annotation's rectangle: the /BBox is transformed by the stream's
// /Matrix, and the bounds of the result are scaled and moved onto /Rect. Both /BBox and /Rect must
// hold four numbers.
void draw_appearance(PageFlattening& out, QPDFObjectHandle annot, QPDFObjectHandle stream, FreeNames& x_names,
                     FreeNames& gs_names) {
  QPDFObjectHandle dict = stream.getDict();
  const std::vector<float> bbox = number_array(dict.getKey("/BBox"));
  std::vector<float> m = number_array(dict.getKey("/Matrix"));
  if (m.size() != 6) m = {1, 0, 0, 1, 0, 0};
  float tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;
  bool first = true;
  // All four corners are needed because a rotating matrix swaps the extremes. The box 0 0 100 30
  // under 0 1 -1 0 30 0 gets the bounds 0 to 30 by 0 to 100.
  const std::array<std::pair<float, float>, 4> corners = {
      {{bbox[0], bbox[1]}, {bbox[2], bbox[1]}, {bbox[0], bbox[3]}, {bbox[2], bbox[3]}}};
  for (auto [x, y] : corners) {
    const float px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
    if (first) {
      tx0 = tx1 = px;
      ty0 = ty1 = py;
      first = false;
    }
    tx0 = std::fmin(tx0, px), tx1 = std::fmax(tx1, px), ty0 = std::fmin(ty0, py), ty1 = std::fmax(ty1, py);
  }
  const std::vector<float> r = dict_get_numbers(annot, "/Rect");
  const PdfBox rect = normalized_box(r[0], r[1], r[2], r[3]);
  // Bounds of 0 to 50 by 0 to 20 and a /Rect of 100 200 200 240 give sx = sy = 2, tx = 100 and ty
  // = 200. Bounds without extent keep the scale 1 instead of dividing by zero. The stream's own
  // /Matrix is left out of these numbers, since Do applies it again.
  const float sx = tx1 - tx0 > 0.000001f ? (rect.x1 - rect.x0) / (tx1 - tx0) : 1;
  const float sy = ty1 - ty0 > 0.000001f ? (rect.y1 - rect.y0) / (ty1 - ty0) : 1;
  const float tx = rect.x0 - tx0 * sx, ty = rect.y0 - ty0 * sy;

  // Do paints a form only when /Subtype says so, and appearance streams may lack these entries.
  // They are set on the stream itself, not on a copy.
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));

  std::string gs;
  const float opacity = dict_get_number(annot, "/CA").value_or(1);
  if (opacity < 0.999f && !dict.hasKey(kGeneratedAppearanceKey)) {
    const std::string name = gs_names.next();
    QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
    state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
    // /CA governs strokes and /ca fills, so both are needed to fade the whole drawing.
    set_real_entry(state, "/CA", opacity);
    set_real_entry(state, "/ca", opacity);
    out.g_states.emplace_back(name, state);
    gs = "/" + name + " gs ";
  }
  const std::string name = x_names.next();
  out.x_objects.emplace_back(name, stream);
  // The q and Q around each drawing keep its scale and opacity from reaching the next one.
  out.drawings += "q " + gs + format_pdf_number(sx) + " 0 0 " + format_pdf_number(sy) + " " + format_pdf_number(tx) +
                  " " + format_pdf_number(ty) + " cm /" + name + " Do Q\n";
}

// The page's content streams as they stand, for the new /Contents array.
Result<std::vector<QPDFObjectHandle>> old_contents(QPDFObjectHandle page) {
  std::vector<QPDFObjectHandle> out;
  if (!page.hasKey("/Contents")) return out;
  QPDFObjectHandle contents = page.getKey("/Contents");
  // A reference that resolves to null is an error, not a blank page; a missing /Contents simply
  // gives an empty list.
  if (contents.isIndirect() && contents.isNull()) {
    return fail(error_from_object_layer("PDF_EDIT_FAILED", "the page's /Contents leads to no object"));
  }
  if (contents.isArray()) return contents.getArrayAsVector();
  if (contents.isIndirect()) out.push_back(contents);
  return out;
}

// The annotation list is written in any case, the content only when something was drawn. A page
// with nothing but hidden widgets thus loses them while its content stays untouched.
Status write_page(QPDF& qpdf, QPDFObjectHandle page, PageFlattening& flat, QPDFObjectHandle resources) {
  if (auto set = set_page_annots(page, flat.kept); !set) return set;
  if (flat.drawings.empty()) return {};
  auto add_entries = [&](const std::string& category, const auto& entries) {
    if (entries.empty()) return;
    // The caller's resources are only a shallow copy, so the category dictionary may still be
    // shared with other pages. It is copied before names are added.
    QPDFObjectHandle dict = resources.getKey(category);
    dict = dict.isDictionary() ? dict.shallowCopy() : QPDFObjectHandle::newDictionary();
    for (const auto& [name, value] : entries) dict.replaceKey("/" + name, value);
    resources.replaceKey(category, dict);
  };
  add_entries("/XObject", flat.x_objects);
  add_entries("/ExtGState", flat.g_states);
  auto old = old_contents(page);
  if (!old) return fail(std::move(old.error()));
  std::vector<QPDFObjGen> own;
  for (const auto& stream : *old) {
    if (stream.isIndirect()) own.push_back(stream.getObjGen());
  }
  const ContentEnclosure enclosure = page_content_enclosure(qpdf, page, own);
  QPDFObjectHandle open = QPDFObjectHandle::newStream(&qpdf, enclosure.open);
  // The drawings follow enclosure.close, so the enclosure wraps the old content alone. The newline
  // separates this text from whatever the last old stream ends with.
  const std::string closing = "\n" + enclosure.close + flat.drawings;
  QPDFObjectHandle close =
      new_stream(qpdf, {reinterpret_cast<const uint8_t*>(closing.data()), closing.size()});
  QPDFObjectHandle contents = QPDFObjectHandle::newArray();
  contents.appendItem(open);
  for (const auto& stream : *old) contents.appendItem(stream);
  contents.appendItem(close);
  page.replaceKey("/Contents", contents);
  // The page gets its own /Resources entry, so the dictionary it inherited stays as it was for its
  // siblings.
  page.replaceKey("/Resources", resources);
  return {};
}

}  // namespace

// Works page by page: entries are sorted into kept and flattened, and the page is written once all
// are sorted. The form is removed only after every page succeeded.
Status flatten_annotations(ObjectDocument& document, bool all) {
  QPDF& qpdf = document.qpdf();
  // Fields are drawn with what they hold, also where the file left their
  // appearances to the viewer.
  if (auto completed = complete_field_appearances(document); !completed) return completed;
  uint64_t candidates = 0;
  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    const std::vector<QPDFObjectHandle> entries = page_annots(page);
    if (entries.empty()) continue;
    auto inherited = inherited_page_attribute(page, "/Resources");
    QPDFObjectHandle resources = inherited && inherited->isDictionary() ? inherited->shallowCopy()
                                                                          : QPDFObjectHandle::newDictionary();
    // Built from the inherited resources and shared by all annotations of the page, so names are
    // unique within it.
    FreeNames x_names("QVFlat", resources.getKey("/XObject"));
    FreeNames gs_names("QVFlatGS", resources.getKey("/ExtGState"));
    PageFlattening flat;
    for (QPDFObjectHandle entry : entries) {
      if (!entry.isDictionary()) {
        flat.kept.push_back(entry);
        continue;
      }
      const auto subtype = dict_get_name(entry, "/Subtype");
      // Without all only form widgets are taken. With it everything but links goes, including
      // entries without a /Subtype; links stay so that they keep working.
      const bool candidate = subtype == "Widget" || (all && subtype != "Link");
      if (!candidate) {
        flat.kept.push_back(entry);
        continue;
      }
      ++candidates;
      // A hidden annotation is neither drawn nor kept, so it disappears. The same happens below to
      // one without a usable appearance.
      if (!is_visible(entry)) continue;
      if (auto stream = shown_appearance(entry)) draw_appearance(flat, entry, *stream, x_names, gs_names);
    }
    if (auto written = write_page(qpdf, page, flat, resources); !written) return written;
  }
  QPDFObjectHandle root = qpdf.getRoot();
  if (root.isDictionary()) root.removeKey("/AcroForm");
  // Hidden and undrawable annotations were counted too, so a document holding only those still
  // succeeds.
  if (candidates == 0) return fail(command_error("NOTHING_TO_FLATTEN"));
  return {};
}

Result<Json> flatten_form(Engine& engine, DocumentId id, bool all) {
  return apply_form_edit(engine, id, all ? "flatten_all" : "flatten_form",
                         [all](ObjectDocument& document) { return flatten_annotations(document, all); });
}
