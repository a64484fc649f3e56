#pragma once
// Which operations of a page's content draw which page object, in the order
// in which PDFium lists the page's objects (its page object indices): one
// object per text-showing operation, per painted path, per image or form
// drawn with "Do", per inline image and per "sh". The caller checks the
// result against PDFium's own list before relying on it. Pure.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/content/text_advance.h"
#include "pdf/objects/matrix.h"
#include "pdf/rewrite/content_operations.h"

// PDFium's page object types (FPDFPageObj_GetType).
enum class DrawnKind { text = 1, path = 2, image = 3, shading = 4, form = 5 };

struct DrawnObject {
  DrawnKind kind = DrawnKind::path;
  // The operations that make the object: for a path from its first
  // construction operation to the painting one, otherwise the one drawing
  // operation.
  size_t first = 0;
  size_t last = 0;
  // The transformation matrix in force when the object is drawn.
  AffineMatrix ctm;
  // Drawn between "BT" and "ET".
  bool in_text_block = false;
  // A path that also sets the clipping path ("W" or "W*" before painting).
  bool clips = false;
  // Text drawn in a clipping render mode (4 to 7): it adds to the clipping
  // path of what follows.
  bool text_clips = false;
  // Text whose end position a later text-showing operation of the same text
  // block starts from (no positioning operator in between).
  bool advance_used = false;
  // The text state parameters a text is shown with.
  TextShowState text_state;
};

// The operators whose operands drawn_objects reads: those that set the
// matrix and the text state, show text, and draw an XObject or a shading.
// The edits read no other operands of the page: they write the other
// operations back as their text.
inline constexpr std::string_view kOperatorsWithOperandsRead[] = {"cm", "Tr", "Tf", "Tc", "Tw", "Tz",
                                                                 "Tj", "TJ", "'",  "\"", "Do", "sh"};

struct PageDrawing {
  // Read in place, with operands for kOperatorsWithOperandsRead only.
  std::vector<OperationView> operations;
  std::vector<DrawnObject> objects;
  QPDFObjectHandle fonts;      // the page's "/Font" resources
  QPDFObjectHandle page;       // the page object the operations were read from
  QPDFObjectHandle resources;  // the page's resource dictionary (or null)
  std::shared_ptr<const void> source;  // what the operations' views point into
};

// A change of a page's operations: those from first up to end give way to
// replacement (nothing changes when both are 0 and it is empty); every other
// operation stays as its text was.
struct OperationsChange {
  size_t first = 0;
  size_t end = 0;
  std::vector<ContentOperation> replacement;

  bool changes_nothing() const { return first == end && replacement.empty(); }
};

// The objects the operations draw (their operands read for
// kOperatorsWithOperandsRead); xobjects and shadings are the page's
// "/XObject" and "/Shading" resource dictionaries (or null). None when the
// content does something whose effect on the objects is not certain (a
// "cm" without six numbers).
std::optional<std::vector<DrawnObject>> drawn_objects(const std::vector<OperationView>& operations,
                                                      QPDFObjectHandle xobjects, QPDFObjectHandle shadings);
