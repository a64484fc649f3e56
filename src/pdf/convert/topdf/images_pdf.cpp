/*
 * Turns a list of image files into a PDF with one page per picture. images_to_pdf_job drives it:
 * images_to_pdf prepares the files one by one and keeps them all in memory, assemble_images_pdf
 * then builds the objects through PdfSerializer, and the result is written to disk last. For each
 * picture place_picture works out the page size and the matrix in points, with y growing upwards
 * as PDF has it. The first error or a cancel ends the run before the output path is touched.
 */
#include "pdf/convert/topdf/images_pdf.h"

#include <algorithm>

#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/objects/pdf_number.h"

namespace {

struct PaperSize {
  float width;
  float height;
};

constexpr PaperSize kA4{595.28f, 841.89f};
constexpr PaperSize kLetter{612.0f, 792.0f};
constexpr float kMargin = 36.0f;
// At 72 points to the inch this amounts to 96 pixels to the inch: 800 pixels become 600 points.
constexpr float kPointsPerPixel = 0.75f;
// The sides of a page PDF readers accept, in default user space units.
constexpr float kMinPageSide = 3.0f;
constexpr float kMaxPageSide = 14400.0f;

// EXIF orientation 1 to 8 -> A, B, C, D, E, F of the placement matrix
// [A*w, B*h, C*w, D*h, x + E*w, y + F*h].
constexpr float kOrientations[8][6] = {
    {1, 0, 0, 1, 0, 0},  {-1, 0, 0, 1, 1, 0}, {-1, 0, 0, -1, 1, 1}, {1, 0, 0, -1, 0, 1},
    {0, -1, -1, 0, 1, 1}, {0, -1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 0},   {0, 1, -1, 0, 1, 0},
};

std::string number(float value) { return format_pdf_number(value, 4); }

struct ImagePage {
  float width;
  float height;
  float picture_width;
  float picture_height;
};

// A page of the picture's own size, scaled as a whole into the sides PDF
// readers accept. A picture too long and thin for both limits at once keeps
// its shape at the longest side allowed, centred on a page widened to the
// shortest.
ImagePage image_page(float dw, float dh) {
  const double longer = std::max(dw, dh);
  const double shorter = std::min(dw, dh);
  double scale = 1;
  // A picture of 20000 x 10000 pixels is 15000 x 7500 points; the factor 14400 / 15000 = 0.96
  // makes it 14400 x 7200. One of 10000 x 1 pixels is 7500 x 0.75 points and takes the other
  // branch: 3 / 0.75 = 4 would carry the long side too far, so 14400 / 7500 = 1.92 wins.
  if (longer > kMaxPageSide) scale = kMaxPageSide / longer;
  else if (shorter < kMinPageSide) scale = std::min(kMinPageSide / shorter, kMaxPageSide / longer);
  // Rounding never carries a side past the longest allowed.
  const auto side = [&](double length) { return static_cast<float>(std::min(length * scale, double{kMaxPageSide})); };
  const float w = side(dw);
  const float h = side(dh);
  // Page sides are raised to the minimum but the picture's are not, so its shape holds. In the
  // 10000 x 1 case the picture is 14400 x 1.44 points on a page of 14400 x 3, and place_picture
  // centres it with y = 0.78.
  return {std::max(w, kMinPageSide), std::max(h, kMinPageSide), w, h};
}

std::string reference(uint32_t object) { return std::to_string(object) + " 0 R"; }

}  // namespace

// The match is exact and case-sensitive; other text gives nullopt, so the caller decides what a
// bad choice means.
std::optional<PageSizeChoice> page_size_from_text(std::string_view text) {
  if (text == "image") return PageSizeChoice::image;
  if (text == "a4") return PageSizeChoice::a4;
  if (text == "letter") return PageSizeChoice::letter;
  return std::nullopt;
}

PagePlacement place_picture(uint32_t width, uint32_t height, uint8_t orientation, PageSizeChoice size) {
  // A value outside 1 to 8 counts as upright, which also keeps the index into kOrientations in
  // range.
  const uint8_t turn = orientation >= 1 && orientation <= 8 ? orientation : 1;
  // Orientations 5 to 8 turn the picture by a quarter, so its shown width is the stored height.
  // Page size, landscape choice and scale below all work on the shown sides.
  const bool swapped = turn >= 5;
  const float dw = static_cast<float>(swapped ? height : width) * kPointsPerPixel;
  const float dh = static_cast<float>(swapped ? width : height) * kPointsPerPixel;

  PagePlacement placement;
  float x = 0, y = 0, w = dw, h = dh;
  if (size == PageSizeChoice::image) {
    const ImagePage page = image_page(dw, dh);
    placement.page_width = page.width;
    placement.page_height = page.height;
    w = page.picture_width;
    h = page.picture_height;
    x = (page.width - w) / 2;
    y = (page.height - h) / 2;
  } else {
    const PaperSize paper = size == PageSizeChoice::a4 ? kA4 : kLetter;
    // A square picture is not wider than tall and stays on a portrait page.
    const bool landscape = dw > dh;
    placement.page_width = landscape ? paper.height : paper.width;
    placement.page_height = landscape ? paper.width : paper.height;
    // The smaller ratio fits both directions, and it is not capped at 1, so small pictures are
    // enlarged. 800 x 600 pixels on A4 are 600 x 450 points on a landscape page: min(769.89 / 600,
    // 523.28 / 450) is about 1.163, giving about 697.7 x 523.3 points at x = 72.1, y = 36.
    const float scale = std::min((placement.page_width - 2 * kMargin) / dw, (placement.page_height - 2 * kMargin) / dh);
    w = dw * scale;
    h = dh * scale;
    x = (placement.page_width - w) / 2;
    y = (placement.page_height - h) / 2;
  }
  const float* m = kOrientations[turn - 1];
  // The picture's unit square is stretched to w x h, turned, and moved back onto the page by the
  // last two terms. With orientation 6 and 400 x 200 pixels at the picture's own size, w = 150 and
  // h = 300, so the matrix is [0 -300 150 0 0 300].
  placement.matrix = {m[0] * w, m[1] * h, m[2] * w, m[3] * h, x + m[4] * w, y + m[5] * h};
  return placement;
}

Result<Bytes> assemble_images_pdf(const std::vector<PreparedImage>& images, PageSizeChoice size) {
  if (images.empty()) return fail(command_error("NO_IMAGES"));
  PdfSerializer pdf;
  // The page tree root is reserved first because each page names it as /Parent, while its own
  // value needs the finished list of kids and is set only after the loop.
  const uint32_t root = pdf.reserve();
  std::string kids;
  for (const PreparedImage& image : images) {
    const PagePlacement placement = place_picture(image.width, image.height, image.orientation, size);
    std::string image_entries = image.image.entries;
    if (image.soft_mask) {
      // The mask becomes an object of its own, and its reference is added to the picture's entries
      // before those are handed over.
      const uint32_t mask = pdf.reserve();
      pdf.set_stream(mask, image.soft_mask->entries, image.soft_mask->data);
      image_entries += " /SMask " + reference(mask);
    }
    const uint32_t xobject = pdf.reserve();
    // Only the shared pointer is passed on here; the picture's bytes are copied once, when finish
    // writes the file.
    pdf.set_stream(xobject, std::move(image_entries), image.image.data);

    std::string content = "q";
    // The six numbers are the operands of "cm", which maps the unit square that "Do" paints to the
    // picture's place. The name /Im0 can repeat on each page because it is looked up in that
    // page's own /Resources.
    for (float value : placement.matrix) content += " " + number(value);
    content += " cm /Im0 Do Q";
    const uint32_t contents = pdf.reserve();
    pdf.set_stream(contents, "", std::make_shared<const Bytes>(content.begin(), content.end()));

    const uint32_t page = pdf.reserve();
    pdf.set_object(page, "<< /Type /Page /Parent " + reference(root) + " /MediaBox [0 0 " +
                             number(placement.page_width) + " " + number(placement.page_height) +
                             "] /Resources << /XObject << /Im0 " + reference(xobject) + " >> >> /Contents " +
                             reference(contents) + " >>");
    // Two pictures without masks take objects 2 to 4 and 5 to 7, so the list reads "4 0 R 7 0 R".
    kids += (kids.empty() ? "" : " ") + reference(page);
  }
  pdf.set_object(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(images.size()) + " >>");
  const uint32_t info = pdf.reserve();
  pdf.set_object(info, "<< /Producer (Quorvane PDF) >>");
  const uint32_t catalog = pdf.reserve();
  pdf.set_object(catalog, "<< /Type /Catalog /Pages " + reference(root) + " >>");
  return pdf.finish(catalog, info);
}

Result<Bytes> images_to_pdf(JobContext& job, const std::vector<std::string>& paths, PageSizeChoice size) {
  const auto total = static_cast<uint32_t>(paths.size());
  job.progress(0, total);
  std::vector<PreparedImage> images;
  images.reserve(paths.size());
  for (uint32_t k = 0; k < total; ++k) {
    if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
    auto image = prepare_image_file(paths[k]);
    if (!image) return fail(std::move(image.error()));
    images.push_back(std::move(*image));
    job.progress(k + 1, total);
  }
  return assemble_images_pdf(images, size);
}

Result<Json> images_to_pdf_job(JobContext& job, const std::vector<std::string>& paths, PageSizeChoice size,
                               const std::filesystem::path& output) {
  auto pdf = images_to_pdf(job, paths, size);
  if (!pdf) return fail(std::move(pdf.error()));
  // The whole PDF exists in memory by now, so a cancel or an unreadable image leaves a file
  // already at output as it was.
  if (auto written = write_error(write_file_atomic(output, *pdf)); !written) return fail(std::move(written.error()));
  return file_outcome_json(FileOutcome{{path_text(output)}, std::nullopt, 0});
}
