/*
 * Decides what becomes of each image or form that content draws, and later writes the redacted
 * copies into the document. scrub_xobject sends an image to pixel painting and a form to
 * scrub_stream_content, which walks the form's content with scrub_content and can meet further
 * XObjects there, down to the depth limit. Form copies stay in memory, with their nested copies
 * and names, until store_redacted_xobjects turns them into objects, innermost first. Pruning
 * follows storing, once the names still used are known. Open marked content is handed down each
 * level, so a removal deep inside is recorded for all of it.
 */
#include "pdf/redact/scrub/redacted_xobjects.h"

#include <atomic>
#include <chrono>
#include <map>

#include "pdf/objects/stream_data.h"
#include "pdf/redact/scrub/content_bytes.h"
#include "pdf/redact/scrub/content_scrubber.h"
#include "pdf/rewrite/name_spelling.h"

namespace {

// The prefix, the clock's nanoseconds since 1970 modulo 2^24, and a
// process-wide counter: two calls never give the same name.
std::string unique_resource_name(const std::string& prefix) {
  static std::atomic<uint64_t> counter{0};
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  const uint64_t clock = nanoseconds > 0 ? static_cast<uint64_t>(nanoseconds) % (uint64_t{1} << 24) : 0;
  return prefix + std::to_string(clock) + std::to_string(counter.fetch_add(1));
}

// A box of four numbers mapped through the matrix.
std::optional<PageBox> form_box(QPDFObjectHandle dict, const AffineMatrix& ctm) {
  QPDFObjectHandle bbox = dict.getKey("/BBox");
  if (!bbox.isArray() || bbox.getArrayNItems() != 4) return std::nullopt;
  std::vector<float> b;
  for (QPDFObjectHandle item : bbox.aitems()) {
    if (!item.isInteger() && !item.isReal()) return std::nullopt;
    b.push_back(static_cast<float>(item.getNumericValue()));
  }
  // All four corners are mapped, since a rotation moves the extremes: with [0 1 -1 0 0 0] the box
  // 0 0 10 20 lands on x from -20 to 0 and y from 0 to 10.
  PageBox box;
  for (const auto& [x, y] : {std::pair{b[0], b[1]}, std::pair{b[2], b[1]}, std::pair{b[0], b[3]}, std::pair{b[2], b[3]}}) {
    box.add(ctm.a * x + ctm.c * y + ctm.e, ctm.b * x + ctm.d * y + ctm.f);
  }
  return box;
}

}  // namespace

bool stream_box_meets_marks(QPDFObjectHandle dict, const AffineMatrix& ctm, std::span<const MarkRect> marks) {
  auto box = form_box(dict, ctm);
  // A missing or malformed box counts as meeting the marks, so the caller looks inside the stream
  // instead of skipping it.
  return !box || overlaps_any_mark(*box, marks);
}

AffineMatrix form_matrix(QPDFObjectHandle dict) {
  QPDFObjectHandle matrix = dict.getKey("/Matrix");
  if (!matrix.isArray() || matrix.getArrayNItems() != 6) return {};
  std::vector<QPDFObjectHandle> items;
  for (QPDFObjectHandle item : matrix.aitems()) items.push_back(item);
  return operand_matrix(items);
}

namespace {

XObjectOutcome removed() { return {XObjectOutcome::remove, nullptr}; }

XObjectOutcome scrub_image(ScrubContext& context, QPDFObjectHandle image, const AffineMatrix& ctm,
                           const ScrubState& state) {
  if (!overlaps_any_mark(unit_square_bbox(ctm), context.marks)) return {};
  // Recorded before painting is tried, so the original counts as replaced whether the image ends
  // up painted or removed.
  context.replaced_originals.insert(image.getObjGen());
  auto copy = redact_image_pixels(context.document, context.marks, context.options.fill, image, ctm);
  note_removed_content(context, state);
  if (!copy) {
    ++context.counters.images_removed;
    return removed();
  }
  ++context.counters.images_painted;
  auto redacted = std::make_shared<RedactedXObject>();
  redacted->copy = std::move(*copy);
  return {XObjectOutcome::replace, std::move(redacted)};
}

XObjectOutcome scrub_form(ScrubContext& context, QPDFObjectHandle form, QPDFObjectHandle caller_resources,
                          const AffineMatrix& ctm, const ScrubState& state) {
  // The form's own matrix applies first and the current matrix after it, which takes form space to
  // page space.
  const AffineMatrix form_ctm = matrix_concat(form_matrix(form.getDict()), ctm);
  if (!stream_box_meets_marks(form.getDict(), form_ctm, context.marks)) return {};

  // From here the form reaches a mark: what cannot be scrubbed is not drawn.
  StreamScrub scrubbed = scrub_stream_content(context, form, caller_resources, form_ctm, state, true);
  if (scrubbed.status == StreamScrub::unchanged) return {};
  context.replaced_originals.insert(form.getObjGen());
  if (scrubbed.status == StreamScrub::unreadable) {
    note_removed_content(context, state);
    return removed();
  }
  auto redacted = std::make_shared<RedactedXObject>();
  redacted->copy = std::move(scrubbed.copy);
  return {XObjectOutcome::replace, std::move(redacted)};
}

QPDFObjectHandle category_dictionary_copy(QPDFObjectHandle resources, const std::string& category) {
  // A shallow copy of the resources can still share its category dictionaries with the original,
  // so a category is copied before an entry in it is changed.
  QPDFObjectHandle entries = resources.getKey(category);
  return entries.isDictionary() ? entries.shallowCopy() : QPDFObjectHandle::newDictionary();
}

// Declared ahead because the two call each other: a graphics state stores its group as a form, and
// a form stores its nested copies.
QPDFObjectHandle store_form(QPDF& document, const FormCopy& form);

QPDFObjectHandle store_copy(QPDF& document, const RedactedXObject& redacted) {
  if (const auto* image = std::get_if<RedactedImage>(&redacted.copy)) {
    // encode_image_stream made each stream a new object of the document.
    QPDFObjectHandle stream = image->image;
    if (image->soft_mask) stream.getDict().replaceKey("/SMask", *image->soft_mask);
    if (image->mask) stream.getDict().replaceKey("/Mask", *image->mask);
    return stream;
  }
  if (const auto* state = std::get_if<GraphicsStateCopy>(&redacted.copy)) {
    QPDFObjectHandle dict = QPDFObjectHandle(state->dict).shallowCopy();
    // The soft mask dictionary is copied as well before its group changes, since the copied
    // graphics state still refers to the original one.
    QPDFObjectHandle soft_mask = dict.getKey("/SMask").shallowCopy();
    soft_mask.replaceKey("/G", store_form(document, state->group));
    dict.replaceKey("/SMask", soft_mask);
    return dict;
  }
  return store_form(document, std::get<FormCopy>(redacted.copy));
}

QPDFObjectHandle store_form(QPDF& document, const FormCopy& form) {
  QPDFObjectHandle dict = QPDFObjectHandle(form.dict).shallowCopy();
  // The scrubbed content is plain bytes, so the old filters, their parameters and the old length
  // no longer describe it.
  dict.removeKey("/Filter");
  dict.removeKey("/DecodeParms");
  dict.removeKey("/Length");
  // Resources are set only when the scrub changed them; otherwise the copied dictionary keeps its
  // own entry, or goes on without one and draws with the caller's.
  if (form.resources) {
    QPDFObjectHandle resources = QPDFObjectHandle(*form.resources).shallowCopy();
    store_redacted_xobjects(document, resources, form.nested);
    prune_xobject_names(resources, form.replaced_names, form.used_names);
    prune_resource_names(resources, form.replaced_resources, form.used_resources);
    dict.replaceKey("/Resources", resources);
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(form.content.data()), form.content.size());
  return new_stream(document, bytes, dict);
}

const char* const kReplacementTextKeys[] = {"/ActualText", "/Alt", "/E"};

// A direct copy without the replacement-text keys, or none when it has none.
std::optional<QPDFObjectHandle> without_replacement_texts(QPDFObjectHandle properties) {
  if (!properties.isDictionary()) return std::nullopt;
  bool any = false;
  for (const char* key : kReplacementTextKeys) any = any || properties.hasKey(key);
  if (!any) return std::nullopt;
  QPDFObjectHandle copy = properties.shallowCopy();
  for (const char* key : kReplacementTextKeys) copy.removeKey(key);
  return copy;
}

}  // namespace

XObjectOutcome scrub_xobject(ScrubContext& context, QPDFObjectHandle resources, const std::string& name,
                             const AffineMatrix& ctm, const ScrubState& state) {
  try {
    if (!resources.isDictionary()) return {};
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary() || name.empty() || !xobjects.hasKey(name)) return {};
    QPDFObjectHandle object = xobjects.getKey(name);
    // A stream is tracked by its object number, as a replaced original and as a form in progress,
    // so it has to be indirect.
    if (!object.isIndirect() || !object.isStream()) return {};
    QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
    if (!subtype.isName()) return {};
    if (subtype.getName() == "/Image") return scrub_image(context, object, ctm, state);
    if (subtype.getName() == "/Form") return scrub_form(context, object, resources, ctm, state);
    return {};
  } catch (const std::exception&) {
    return {};
  }
}

std::string redaction_resource_name(ScrubContext& context) {
  ++context.copy_counter;
  return "/QvRd" + unique_resource_name("x") + std::to_string(context.copy_counter);
}

void store_redacted_xobjects(QPDF& document, QPDFObjectHandle resources, const std::vector<NamedCopy>& copies) {
  std::map<std::string, QPDFObjectHandle> categories;
  for (const auto& [name, copy] : copies) {
    // Each category is copied once, on its first entry; copying it again for a later one would
    // lose the names already added.
    auto [entry, fresh] = categories.try_emplace(copy->category);
    if (fresh) entry->second = category_dictionary_copy(resources, copy->category);
    entry->second.replaceKey(name, store_copy(document, *copy));
  }
  for (const auto& [category, entries] : categories) resources.replaceKey(category, entries);
}

void prune_xobject_names(QPDFObjectHandle resources, const std::set<std::string>& replaced,
                         const std::set<std::string>& used) {
  std::vector<std::string> drop;
  // A replaced name may still be drawn elsewhere: if /Im1 is drawn twice and only one of the two
  // lies under a mark, the other "Do" still needs /Im1, so the name stays.
  for (const std::string& name : replaced) {
    if (!used.contains(name)) drop.push_back(name);
  }
  if (drop.empty()) return;
  QPDFObjectHandle xobjects = category_dictionary_copy(resources, "/XObject");
  for (const std::string& name : drop) xobjects.removeKey(name);
  resources.replaceKey("/XObject", xobjects);
}

void prune_resource_names(QPDFObjectHandle resources, const std::set<ResourceName>& replaced,
                          const std::set<ResourceName>& used) {
  std::map<std::string, QPDFObjectHandle> categories;
  for (const ResourceName& entry : replaced) {
    if (used.contains(entry)) continue;
    auto [found, fresh] = categories.try_emplace(entry.first);
    if (fresh) found->second = category_dictionary_copy(resources, entry.first);
    found->second.removeKey(entry.second);
  }
  for (const auto& [category, entries] : categories) resources.replaceKey(category, entries);
}

std::set<ResourceName> resource_names_used(const std::vector<ContentOperation>& operations) {
  std::set<ResourceName> names;
  for (const ContentOperation& operation : operations) {
    if (operation.operands.empty()) continue;
    QPDFObjectHandle first = operation.operands.front();
    QPDFObjectHandle last = operation.operands.back();
    if (operation.op == "gs" && first.isName()) {
      names.emplace("/ExtGState", first.getName());
    } else if ((operation.op == "scn" || operation.op == "SCN") && last.isName()) {
      // The pattern name comes last, after the tint components if there are some: in 0.2 0.4 0 /P1
      // scn the first operand is a number.
      names.emplace("/Pattern", last.getName());
    }
  }
  return names;
}

void note_removed_content(ScrubContext& context, const ScrubState& state) {
  // Marked content without an identifier is open too but cannot be referred to, so it is passed
  // over. The enclosing references come from the walks further out.
  for (const std::optional<int>& mcid : state.marked_content) {
    if (mcid) context.removed_content.insert(MarkedContentRef{state.stream, *mcid});
  }
  context.removed_content.insert(state.enclosing.begin(), state.enclosing.end());
}

StreamScrub scrub_stream_content(ScrubContext& context, QPDFObjectHandle stream, QPDFObjectHandle caller_resources,
                                 const AffineMatrix& ctm, const ScrubState& caller, bool inherit_text_state) {
  const QPDFObjGen id = stream.getObjGen();
  // The page walk has depth 0 and each inner walk one more, so a caller at depth 11 still gets a
  // walk at 12, and a caller at 12 is refused. The set of forms in progress stops a form that
  // draws itself, directly or through another.
  if (caller.depth > kMaxScrubbedFormDepth || context.forms_in_progress.contains(id)) return {StreamScrub::unreadable, {}};
  QPDFObjectHandle dict = stream.getDict();
  QPDFObjectHandle own_resources = dict.getKey("/Resources");
  // A form without resources of its own draws with those of its caller, so the names inside it are
  // looked up there.
  QPDFObjectHandle resources = own_resources.isDictionary() ? own_resources : caller_resources;
  const auto content = decode_content_stream(stream);
  auto operations =
      content ? parse_content_operations(*content, resources) : fail(command_error("PDF_REWRITE_FAILED"));
  if (!operations) return {StreamScrub::unreadable, {}};

  ScrubState inner_state = new_scrub_state(ctm, caller.depth + 1);
  inner_state.stream = id;
  // The caller's enclosing references and its open identified content are both handed down, each
  // with the stream it belongs to, since the same number can occur in several streams.
  inner_state.enclosing = caller.enclosing;
  for (const std::optional<int>& mcid : caller.marked_content) {
    if (mcid) inner_state.enclosing.push_back(MarkedContentRef{caller.stream, *mcid});
  }
  if (inherit_text_state) {
    // A form can show text with the font its caller set before the "Do"; without these values its
    // glyphs would be placed with the wrong size and spacing.
    const ScrubGraphicsState& from = caller.stack.back();
    ScrubGraphicsState& inner = inner_state.current();
    inner.font = from.font;
    inner.font_size = from.font_size;
    inner.char_spacing = from.char_spacing;
    inner.word_spacing = from.word_spacing;
    inner.horizontal_scale = from.horizontal_scale;
    inner.leading = from.leading;
    inner.rise = from.rise;
  }

  // The entry lasts only for the walk, so a form drawn twice in a row is scrubbed both times and
  // only a nested draw of itself is refused.
  context.forms_in_progress.insert(id);
  ScrubResult result = scrub_content(context, *operations, resources, inner_state);
  context.forms_in_progress.erase(id);
  if (!result.changed) return {};

  FormCopy copy;
  // Replacement texts go before the operations are encoded, or the removed text would stay
  // readable in the written content.
  if (result.content_removed) strip_replacement_texts(result.operations);
  copy.dict = dict.shallowCopy();
  copy.content = encode_content_operations(result.operations);
  copy.used_names = xobject_names_used(result.operations);
  copy.used_resources = resource_names_used(result.operations);
  // The copy may come from the caller's resources; it is given to the form only if a name or a
  // property list in it changed.
  QPDFObjectHandle resources_copy = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
  const bool properties_changed = result.content_removed && strip_property_replacement_texts(resources_copy);
  if (!result.copies.empty() || !result.replaced_names.empty() || !result.replaced_resources.empty() ||
      properties_changed) {
    copy.resources = resources_copy;
  }
  copy.nested = std::move(result.copies);
  copy.replaced_names = std::move(result.replaced_names);
  copy.replaced_resources = std::move(result.replaced_resources);
  return {StreamScrub::changed, std::move(copy)};
}

std::set<std::string> xobject_names_used(const std::vector<ContentOperation>& operations) {
  std::set<std::string> names;
  for (const ContentOperation& operation : operations) {
    if (operation.op != "Do" || operation.operands.empty()) continue;
    QPDFObjectHandle operand = operation.operands[0];
    if (operand.isName()) {
      names.insert(operand.getName());
    }
  }
  return names;
}

bool strip_replacement_texts(std::vector<ContentOperation>& operations) {
  bool changed = false;
  for (ContentOperation& operation : operations) {
    if (operation.op != "BDC" || operation.operands.size() != 2) continue;
    auto stripped = without_replacement_texts(operation.operands[1]);
    if (!stripped || operation.operands[1].isIndirect()) continue;
    operation.operands[1] = *stripped;
    operation.text = written_object_text(operation.operands[0]) + " " + written_object_text(*stripped) + " BDC";
    changed = true;
  }
  return changed;
}

bool strip_property_replacement_texts(QPDFObjectHandle resources) {
  QPDFObjectHandle properties = resources.getKey("/Properties");
  if (!properties.isDictionary()) return false;
  // The property lists may be shared with other pages or forms, so the changed ones are replaced
  // by copies in a new dictionary and the originals keep their texts.
  QPDFObjectHandle copy = properties.shallowCopy();
  bool changed = false;
  for (const std::string& key : properties.getKeys()) {
    if (auto stripped = without_replacement_texts(properties.getKey(key))) {
      copy.replaceKey(key, *stripped);
      changed = true;
    }
  }
  if (changed) resources.replaceKey("/Properties", copy);
  return changed;
}
