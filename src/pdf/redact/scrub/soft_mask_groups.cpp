/*
 * Follows the operand of a "gs" through the resources to the group its soft mask draws, and
 * rewrites the selection only when scrubbing that group changed it. A check that fails passes the
 * operation through as it came, so the result gains exactly one operation per call. A changed
 * group goes into a copied graphics state under a fresh name, and the context and the result
 * record what it replaced.
 */
#include "pdf/redact/scrub/soft_mask_groups.h"

#include "pdf/redact/scrub/redacted_xobjects.h"

namespace {

QPDFObjectHandle named_resource(QPDFObjectHandle resources, const char* category, QPDFObjectHandle name) {
  if (!resources.isDictionary() || !name.isName()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle entries = resources.getKey(category);
  if (!entries.isDictionary()) return QPDFObjectHandle::newNull();
  return entries.getKey(name.getName());
}

}  // namespace

void scrub_soft_mask_selection(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                               QPDFObjectHandle resources, ScrubResult& result) {
  QPDFObjectHandle graphics_state = named_resource(resources, "/ExtGState", operation.operands[0]);
  // A failed lookup hands its null on, and a mask given as a name such as "/None" is handed on
  // too, so the stream test below settles these cases at once.
  QPDFObjectHandle soft_mask = graphics_state.isDictionary() ? graphics_state.getKey("/SMask") : graphics_state;
  QPDFObjectHandle group = soft_mask.isDictionary() ? soft_mask.getKey("/G") : soft_mask;
  if (!group.isStream() || !group.isIndirect()) {
    result.operations.push_back(operation);
    return;
  }
  // The group is drawn in the space in effect where the mask is selected.
  const AffineMatrix group_ctm = matrix_concat(form_matrix(group.getDict()), state.current().ctm);
  if (!stream_box_meets_marks(group.getDict(), group_ctm, context.marks)) {
    result.operations.push_back(operation);
    return;
  }
  StreamScrub scrubbed = scrub_stream_content(context, group, resources, group_ctm, state, false);
  // An unreadable group stays selected but marks the context uncertain; an unchanged one needs no
  // copy.
  if (scrubbed.status != StreamScrub::changed) {
    if (scrubbed.status == StreamScrub::unreadable) context.uncertain = true;
    result.operations.push_back(operation);
    return;
  }
  context.replaced_originals.insert(group.getObjGen());
  auto redacted = std::make_shared<RedactedXObject>();
  redacted->copy = GraphicsStateCopy{graphics_state.shallowCopy(), std::move(scrubbed.copy)};
  redacted->category = "/ExtGState";
  const std::string fresh = redaction_resource_name(context);
  QPDFObjectHandle fresh_name = QPDFObjectHandle::newName(fresh);
  result.operations.push_back(ContentOperation{"gs", {fresh_name}, fresh_name.unparse() + " gs"});
  result.copies.emplace_back(fresh, std::move(redacted));
  QPDFObjectHandle name = operation.operands[0];
  result.replaced_resources.emplace("/ExtGState", name.getName());
  result.changed = true;
  result.content_removed = true;
}
