#pragma once
// The XObjects that scrubbed content draws: an image over a mark is drawn
// as a copy painted under the marks (or not at all when it cannot be
// painted), a form over a mark as a copy holding its scrubbed content. The
// originals are never changed; copies are stored under fresh names when the
// page is written back, and names no "Do" draws any more are dropped.

#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pdf/redact/scrub/scrub_types.h"

// Forms are scrubbed from walks of this depth or less: at most 12 levels
// below a page.
inline constexpr uint32_t kMaxScrubbedFormDepth = 11;

struct XObjectOutcome {
  enum Action { keep, remove, replace };
  Action action = keep;
  std::shared_ptr<const RedactedXObject> copy;  // for replace
};

// What to do with the "Do" of name (with its slash) drawn with ctm.
// Unreadable XObjects are kept. An image over a mark that cannot be painted,
// and a form over a mark that cannot be scrubbed (content that does not
// decode or parse, too deep, drawing itself), are removed.
XObjectOutcome scrub_xobject(ScrubContext& context, QPDFObjectHandle resources, const std::string& name,
                             const AffineMatrix& ctm, const ScrubState& state);

// The outcome of scrubbing the content of a form, a pattern cell or a soft
// mask's group.
struct StreamScrub {
  enum Status { unchanged, changed, unreadable };
  Status status = unchanged;
  FormCopy copy;  // for changed
};

// Scrubs the content of the stream, drawn with ctm (the stream's space to
// page space), in a walk one level below the caller's. Unreadable: the
// walk is too deep, the stream is already being scrubbed, or its content
// does not decode or parse. The form takes the caller's text state when
// inherit_text_state is set. Changed: the copy of the stream with the
// scrubbed content (the caller records the original as replaced).
StreamScrub scrub_stream_content(ScrubContext& context, QPDFObjectHandle stream, QPDFObjectHandle caller_resources,
                                 const AffineMatrix& ctm, const ScrubState& caller, bool inherit_text_state);

// The stream's "/Matrix" (six entries) or the identity.
AffineMatrix form_matrix(QPDFObjectHandle dict);
// The stream's "/BBox" drawn with ctm overlaps a mark; true without a
// usable "/BBox".
bool stream_box_meets_marks(QPDFObjectHandle dict, const AffineMatrix& ctm, std::span<const MarkRect> marks);

// Records that something was removed inside the state's open marked
// content and the marked content around its walk.
void note_removed_content(ScrubContext& context, const ScrubState& state);

// "/QvRd" with a unique part and the context's next copy number.
std::string redaction_resource_name(ScrubContext& context);

// Stores the copies as new objects under their names in the resources'
// category of each ("/XObject", "/Pattern", "/ExtGState"; made direct
// dictionaries).
void store_redacted_xobjects(QPDF& document, QPDFObjectHandle resources, const std::vector<NamedCopy>& copies);

// Removes from the resources' "/XObject" the replaced names that no "Do"
// uses any more.
void prune_xobject_names(QPDFObjectHandle resources, const std::set<std::string>& replaced,
                         const std::set<std::string>& used);

// Removes from the resources' categories the replaced names that no
// operation uses any more.
void prune_resource_names(QPDFObjectHandle resources, const std::set<ResourceName>& replaced,
                          const std::set<ResourceName>& used);
// The graphics states ("gs") and patterns ("scn", "SCN") the operations
// select.
std::set<ResourceName> resource_names_used(const std::vector<ContentOperation>& operations);

// The names (with their slash) that "Do" operations draw.
std::set<std::string> xobject_names_used(const std::vector<ContentOperation>& operations);

// Drops "/ActualText", "/Alt" and "/E" from the inline property lists of
// "BDC" operations; true when one changed.
bool strip_replacement_texts(std::vector<ContentOperation>& operations);
// The same for the property lists of the resources' "/Properties" (made a
// direct dictionary of direct copies where one changed); true when one
// changed.
bool strip_property_replacement_texts(QPDFObjectHandle resources);
