/*
 * Runs a helper's side of the exchange: it opens the document from one descriptor and answers
 * requests on another, one at a time and in order. The first frame must be an open request, and
 * its answer goes out before any page work. A page that cannot be read or drawn becomes an error
 * answer and the loop goes on; a failed write ends it, since nobody can be answered any more.
 */
#include "pdf/textworker/text_worker_serve.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <span>

#include "pdf/document/documents.h"
#include "pdf/engine/pdfium_loader.h"
#include "pdf/render/page_drawing.h"
#include "pdf/render/worker_render.h"
#include "pdf/textworker/text_frames.h"

namespace {

// A read may deliver less than asked, say 6 of 10 bytes, so it repeats until all have arrived. End
// of stream gives false even when part of the data was read.
bool read_exactly(int fd, void* into, size_t size) {
  auto* at = static_cast<uint8_t*>(into);
  while (size > 0) {
    const ssize_t got = ::read(fd, at, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Repeats after partial writes and interrupted calls; a false may leave part of a frame sent, so
// the channel cannot be used afterwards.
bool write_all(int fd, std::span<const uint8_t> bytes) {
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t put = ::write(fd, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    left -= static_cast<size_t>(put);
  }
  return true;
}

bool write_all(int fd, const std::string& bytes) {
  return write_all(fd, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<WorkerRequest> read_request(int fd) {
  uint32_t length = 0;
  // The length is checked before the payload is allocated. End of stream, an oversized length and
  // an undecodable payload all give nullopt, which callers cannot tell apart.
  if (!read_exactly(fd, &length, sizeof length) || length > kMaxTextFrameBytes) return std::nullopt;
  std::vector<uint8_t> payload(length);
  if (!read_exactly(fd, payload.data(), length)) return std::nullopt;
  return decode_request(payload);
}

Result<SharedBytes> read_document(int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) return fail(error_from_io("READ_FAILED", errno));
  auto bytes = std::make_shared<ByteBuffer>(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    // Reads at explicit offsets, so the file position, which processes can share through an
    // inherited descriptor, is neither relied on nor moved.
    const ssize_t got = ::pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 means the file is now shorter than fstat said; errno is not set then, so EIO
    // stands in.
    if (got <= 0) return fail(error_from_io("READ_FAILED", got < 0 ? errno : EIO));
    done += static_cast<size_t>(got);
  }
  return SharedBytes(std::move(bytes));
}

Result<PdfiumDocument> open_document(Engine& engine, int document_fd, const OpenRequest& request) {
  const PdfiumLoad& load = load_pdfium_once(default_pdfium_search());
  if (!load.api) return fail(error_with_message("PDFIUM_UNAVAILABLE", load.error));
  // Must be set before load_pdfium_document(), which is given this engine.
  engine.pdfium = load.api;
  auto bytes = read_document(document_fd);
  if (!bytes) return fail(std::move(bytes.error()));
  return load_pdfium_document(engine, std::move(*bytes), request.password);
}

// The page must be below the page count; the caller checks that, and the index is narrowed to int
// here.
WorkerAnswer page_answer(const PdfiumDocument& pdf, uint32_t page) {
  const PdfiumApi& api = pdf.api();
  PdfiumPage loaded(api, api.FPDF_LoadPage(pdf.get(), static_cast<int>(page)));
  if (!loaded) {
    return PageErrorAnswer{
        page, error_from_pdfium("PDFIUM_ERROR", "PDFium could not load page " + std::to_string(page))};
  }
  auto text = build_page_text(api, pdf.get(), page, loaded.get());
  if (!text) return PageErrorAnswer{page, std::move(text.error())};
  return PageTextAnswer{page, std::move(*text)};
}

// Draws the page into image and sends it, or sends the drawing's error.
// False when the channel is gone.
bool answer_render(int channel, const PdfiumDocument& pdf, int page_count, const RenderRequest& request,
                   PageImage& image) {
  // Collects the outcome of the range check, the drawing and the header, so a failure in any of
  // them is sent as one error answer below.
  Status drawn;
  // Compared as signed 64-bit values, so a negative page count refuses each page instead of
  // turning into a huge unsigned number.
  if (static_cast<int64_t>(request.page) >= page_count) {
    drawn = fail(command_error("PAGE_OUT_OF_RANGE"));
  } else if (!std::isfinite(request.scale) || !(request.scale > 0) || !std::isfinite(request.size.width) ||
             !std::isfinite(request.size.height)) {
    drawn = fail(command_error("INVALID_SCALE"));
  } else {
    drawn = draw_whole_page(pdf, request.page, request.size, request.scale, request.rgba ? kFpdfReverseByteOrder : 0,
                            image);
  }
  std::optional<std::string> header;
  if (drawn) {
    // Built after drawing because the size comes from the image, and before anything is sent, so
    // an error can still take its place.
    header = encode_image_header(request.page, image.width, image.height);
    if (!header) drawn = fail(error_from_pdfium("PDFIUM_ERROR", "the page image is too large to hand over"));
  }
  if (!drawn) return write_all(channel, encode_answer(PageErrorAnswer{request.page, std::move(drawn.error())}));
  // Once the header is out, the reader expects exactly the announced pixels, so no error answer
  // can follow it.
  return write_all(channel, *header) && write_all(channel, image.pixels);
}

}  // namespace

// Returns 0 when requests end or the open error was delivered, 1 when an answer could not be
// written, and 2 when a request is not of the expected kind or the first cannot be read.
int serve_text_worker(int channel, int document_fd, const std::function<void(uint32_t page)>& before_page) {
  auto first = read_request(channel);
  if (!first || !std::holds_alternative<OpenRequest>(*first)) return 2;
  Engine engine;
  auto pdf = open_document(engine, document_fd, std::get<OpenRequest>(*first));
  ::close(document_fd);
  if (!pdf) return write_all(channel, encode_answer(PageErrorAnswer{kOpenFailedPage, pdf.error()})) ? 0 : 1;
  const int count = pdf->api().FPDF_GetPageCount(pdf->get());
  // A negative count is announced as 0, while the loop compares with the raw value; either way no
  // page is in range.
  if (!write_all(channel, encode_answer(OpenedAnswer{static_cast<uint32_t>(count < 0 ? 0 : count)}))) return 1;

  // Lives outside the loop so that its storage can serve one render after another.
  PageImage image;
  while (auto request = read_request(channel)) {
    if (const auto* render = std::get_if<RenderRequest>(&*request)) {
      if (before_page) before_page(render->page);
      if (!answer_render(channel, *pdf, count, *render, image)) return 1;
      continue;
    }
    const auto* pages = std::get_if<PagesRequest>(&*request);
    // A second open request ends up here, as the document is opened once.
    if (!pages) return 2;
    for (uint32_t page : pages->pages) {
      if (before_page) before_page(page);
      WorkerAnswer answer = static_cast<int64_t>(page) < count
                                ? page_answer(*pdf, page)
                                : PageErrorAnswer{page, command_error("PAGE_OUT_OF_RANGE")};
      // Each page is sent as soon as it is done, so if the process dies on the third of four
      // pages, the first two answers are already written.
      if (!write_all(channel, encode_answer(answer))) return 1;
    }
  }
  return 0;
}
