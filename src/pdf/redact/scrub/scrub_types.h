#pragma once
// The records of one content scrub: what the caller asks for, what it
// counts, the state of a walk through content and what a walk produces.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/color.h"
#include "pdf/objects/matrix.h"
#include "pdf/redact/mark_rect.h"
#include "pdf/redact/metrics/glyph_boxes.h"
#include "pdf/redact/metrics/pdf_font_metrics.h"
#include "pdf/redact/pixels/pixel_redaction.h"
#include "pdf/rewrite/content_operations.h"

struct ScrubOptions {
  // The redaction colour, for image pixels painted over.
  RgbColor fill;
  // Also remove paths that only overlap a mark.
  bool touched_paths = false;
};

struct RedactStats {
  // Glyphs removed one by one from text-showing operations.
  uint32_t glyphs = 0;
  // Text-showing operations removed whole (no usable glyph metrics).
  uint32_t text_ops = 0;
  // Image XObjects drawn as a copy painted under the marks.
  uint32_t images_painted = 0;
  // Inline images removed, and image XObjects whose pixels could not be
  // painted and whose drawing was removed.
  uint32_t images_removed = 0;
  // Paths whose painting was removed.
  uint32_t paths = 0;
  bool operator==(const RedactStats&) const = default;
  RedactStats& operator+=(const RedactStats& other);
};

struct PageBox {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  // Grows the box by a point; NaN coordinates are passed over.
  void add(float x, float y);
};

struct ScrubGraphicsState {
  AffineMatrix ctm;
  std::shared_ptr<const FontMetrics> font;
  // The boxes of the font's own glyphs, where its program gives them.
  std::shared_ptr<GlyphBoxes> glyph_boxes;
  float font_size = 0;
  float char_spacing = 0;
  float word_spacing = 0;
  // Horizontal scaling as a fraction (100 % is 1).
  float horizontal_scale = 1;
  float leading = 0;
  float rise = 0;
};

// Marked content by its MCID: in the page's own content (stream none) or
// in the content of a form XObject (stream the form's object).
struct MarkedContentRef {
  std::optional<QPDFObjGen> stream;
  int mcid = 0;
  bool operator<(const MarkedContentRef& other) const {
    return std::tie(stream, mcid) < std::tie(other.stream, other.mcid);
  }
  bool operator==(const MarkedContentRef&) const = default;
};

struct ScrubState {
  std::vector<ScrubGraphicsState> stack;  // never empty
  // Path construction and clipping operations since the last painting.
  std::vector<ContentOperation> pending_path;
  std::vector<std::pair<float, float>> path_points;
  AffineMatrix text_matrix;
  AffineMatrix line_matrix;
  // 0 for a page's own content, one more per level of form XObject.
  uint32_t depth = 0;
  bool clip_pending = false;
  // The ctm the walk started with: the space of its tiling patterns.
  AffineMatrix base;
  // The form, pattern cell or mask group whose content this walk reads;
  // none for a page's own content.
  std::optional<QPDFObjGen> stream;
  // The MCIDs of the open marked-content sequences (none for one without).
  std::vector<std::optional<int>> marked_content;
  // The marked content open around the operation that started this walk.
  std::vector<MarkedContentRef> enclosing;

  ScrubGraphicsState& current() { return stack.back(); }
};

ScrubState new_scrub_state(const AffineMatrix& ctm, uint32_t depth);

struct RedactedXObject;

// A redacted copy with the fresh resource name it is stored under.
using NamedCopy = std::pair<std::string, std::shared_ptr<const RedactedXObject>>;

// A resource name outside "/XObject": its category and its name.
using ResourceName = std::pair<std::string, std::string>;

struct FormCopy {
  // A copy of all the form's dictionary entries.
  QPDFObjectHandle dict;
  std::string content;
  std::vector<NamedCopy> nested;
  // A copy of the form's resources when its content needs them changed.
  std::optional<QPDFObjectHandle> resources;
  std::set<std::string> replaced_names;
  std::set<std::string> used_names;
  // The same for "/ExtGState" and "/Pattern" names.
  std::set<ResourceName> replaced_resources;
  std::set<ResourceName> used_resources;
};

// A graphics state whose soft mask draws its group from a scrubbed copy.
struct GraphicsStateCopy {
  // A copy of the graphics state's entries; its "/SMask" is replaced by a
  // copy whose "/G" is the stored group.
  QPDFObjectHandle dict;
  FormCopy group;
};

// A redacted copy of something a resources dictionary names: an image or a
// form ("/XObject"), a tiling pattern ("/Pattern", a FormCopy of the
// pattern stream) or a graphics state with a soft mask ("/ExtGState").
struct RedactedXObject {
  std::variant<RedactedImage, FormCopy, GraphicsStateCopy> copy;
  std::string category = "/XObject";
};

struct ScrubResult {
  std::vector<ContentOperation> operations;
  std::vector<NamedCopy> copies;
  // XObject names whose "Do" was dropped or redirected to a copy.
  std::set<std::string> replaced_names;
  // "/ExtGState" and "/Pattern" names whose operation was redirected.
  std::set<ResourceName> replaced_resources;
  bool changed = false;
  // Something drawn (text, a path, an image) was removed or painted over
  // by this walk.
  bool content_removed = false;
};

struct ScrubContext {
  QPDF& document;
  std::vector<MarkRect> marks;
  ScrubOptions options;
  // Font metrics and glyph boxes by font object, measured once per page.
  std::map<QPDFObjGen, std::shared_ptr<const FontMetrics>> fonts;
  std::map<QPDFObjGen, std::shared_ptr<GlyphBoxes>> glyph_boxes;
  // Forms whose scrub is under way.
  std::set<QPDFObjGen> forms_in_progress;
  RedactStats counters;
  uint32_t copy_counter = 0;
  // The XObjects, patterns and mask groups that stopped being drawn,
  // replaced by a copy or dropped.
  std::set<QPDFObjGen> replaced_originals;
  // The page's visible box; tiling patterns are judged by the tiles in it.
  PageBox page_box;
  // Something reaches a mark that cannot be scrubbed with certainty (a soft
  // mask group or a pattern cell that does not read, a tiling whose tiles
  // differ under the marks): the page must be rasterised.
  bool uncertain = false;
  // The marked content in which something was removed.
  std::set<MarkedContentRef> removed_content;
};

// What a scrub leaves for the steps after it.
struct ScrubTrace {
  std::set<QPDFObjGen> replaced_originals;
  // Per page object: the marked content in which something was removed.
  std::map<QPDFObjGen, std::set<MarkedContentRef>> removed_content;
};
