#pragma once
// The text-recognition job behind "pdf_ocr_start". The worker ("pdf-ocr")
// probes for a recogniser, reads the document's revision and page count,
// has the engine render each selected page at 300 dpi (at most 6000 pixels a
// side) and recognises the images in parallel child processes, as many as
// the machine has cores; a page whose words look misread is turned upright
// first where its orientation can be told (read_upright). Results are taken
// in page order, so events and outcome are those of one page at a time. Nothing is written before every
// page is recognised: the text layer is committed in one engine job at the
// end, refused when the document changed meanwhile.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/ocr/ocr_options.h"
#include "pdf/ocr/ocr_types.h"
#include "pdf/view/page_matrix.h"

// Pages with at least this many characters that are not white space count
// as carrying text.
inline constexpr size_t kOcrTextCharacterThreshold = 8;
// The longest side of a recognised image, in pixels.
inline constexpr float kOcrMaxImageSide = 6000.0f;

struct OcrDocumentInfo {
  uint64_t revision = 0;
  uint32_t page_count = 0;
  bool has_open_password = false;
};

// A page rendered for recognition.
struct OcrPageImage {
  // width x height x 4 bytes B, G, R, A, rows from the top.
  Bytes pixels;
  PageMatrix view;
  uint32_t width = 0;
  uint32_t height = 0;
  // Pixels per point.
  float scale = 1;
};

// Engine side. "DOCUMENT_NOT_FOUND".
Result<OcrDocumentInfo> ocr_document_info(Engine& engine, DocumentId doc);
// Engine side: none for a page that carries text (only asked when
// skip_text); otherwise the rendered page. Errors: those of page_text,
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR".
Result<std::optional<OcrPageImage>> ocr_render_page(Engine& engine, DocumentId doc, uint32_t page,
                                                    bool skip_text);
// 300 dpi, lowered so that the longer side stays within 6000 pixels.
float ocr_render_scale(float width, float height);

// Recognises one page image into lines of words in its pixels.
using PageRecognizer = std::function<Result<std::vector<OcrLine>>(const OcrPageImage&)>;
// How a page image must be turned for its text to stand upright; none
// when the detector cannot tell at all.
using OrientationReader = std::function<Result<std::optional<PageOrientation>>(const OcrPageImage&)>;

// The whole pipeline up to and including the commit; the "done" outcome
// {"outputs": [], "state", "skipped", "unoriented"} or the error that ends
// the job. "unoriented" counts the pages whose words looked misread and
// whose text could not be told upright: they get no text layer.
// recognizer replaces the probed recogniser when given (tests), and then
// orientation replaces the probed orientation reader (none: every page is
// taken as it was read).
Result<Json> ocr_document(JobContext& job, DocumentId doc, const OcrOptions& options,
                          const PageRecognizer& recognizer = {}, const OrientationReader& orientation = {});
