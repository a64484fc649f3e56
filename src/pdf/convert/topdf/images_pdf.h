#pragma once
// A new PDF of image files, one page per image in the order given, built on
// the worker thread "pdf-images" without any open document or engine job.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/convert/topdf/prepared_image.h"
#include "pdf/jobs/job_worker.h"

// "image": the page takes the picture's size (0.75 points a pixel), scaled
// with the picture where needed so that each side is 3 to 14,400 points, the
// sizes PDF readers accept (a picture too thin for both keeps its shape on a
// page 3 points across); "a4" and "letter": portrait, or landscape for a
// picture wider than tall.
enum class PageSizeChoice { image, a4, letter };

std::optional<PageSizeChoice> page_size_from_text(std::string_view text);

struct PagePlacement {
  float page_width = 0;
  float page_height = 0;
  // The picture's matrix [a b c d e f] on the page (the image space's unit
  // square mapped to the picture's place, its orientation applied).
  std::array<float, 6> matrix{};
};

// Where a picture of width x height pixels with that EXIF orientation goes:
// on its own-sized page, or fitted inside margins of 36 points and centred.
PagePlacement place_picture(uint32_t width, uint32_t height, uint8_t orientation, PageSizeChoice size);

// The PDF of the prepared images: "NO_IMAGES" when there is none.
Result<Bytes> assemble_images_pdf(const std::vector<PreparedImage>& images, PageSizeChoice size);

// Reads and prepares each image (the cancel flag looked at before each, a
// progress event after each, after one of 0 before the first) and assembles
// the PDF. The first failure ends it.
Result<Bytes> images_to_pdf(JobContext& job, const std::vector<std::string>& paths, PageSizeChoice size);

// The job body: images_to_pdf, then the atomic write of output
// ("WRITE_FAILED" on failure); the outcome {"outputs": [output], ...}.
Result<Json> images_to_pdf_job(JobContext& job, const std::vector<std::string>& paths, PageSizeChoice size,
                               const std::filesystem::path& output);
