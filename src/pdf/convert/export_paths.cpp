/*
 * Derives each name from the export path's stem and parent folder; page files and the pictures
 * folder fall back to a fixed word when the stem is empty, the title stays empty.
 */
#include "pdf/convert/export_paths.h"

#include <string>

#include "files/output_path.h"

int page_number_width(uint32_t document_page_count) {
  const std::string digits = std::to_string(document_page_count == 0 ? 1 : document_page_count);
  return std::max<int>(2, static_cast<int>(digits.size()));
}

std::filesystem::path page_image_path(const std::filesystem::path& export_path, size_t selection_size,
                                      uint32_t page_index, int width, std::string_view extension) {
  // The extension is not applied here, so the path must already carry it.
  if (selection_size == 1) return export_path;
  std::string stem = export_path.has_filename() ? path_text(export_path.stem()) : std::string();
  if (stem.empty()) stem = "page";
  // Widened before adding 1, so the largest index cannot wrap to 0.
  std::string number = std::to_string(uint64_t{page_index} + 1);
  // Index 6 at width 3 gives "007"; a longer number stays whole, and the test keeps the
  // subtraction from wrapping.
  if (static_cast<int>(number.size()) < width) number.insert(0, width - number.size(), '0');
  std::string name = stem + "-" + number + "." + std::string(extension);
  return export_path.parent_path() / name;
}

std::filesystem::path images_folder_name(const std::filesystem::path& export_path) {
  std::filesystem::path::string_type stem = export_path.has_filename() ? export_path.stem().native() : "";
  if (stem.empty()) stem = "document";
  return export_path.parent_path() / (stem + "_images");
}

std::string export_title(const std::filesystem::path& export_path) {
  return export_path.has_filename() ? path_text(export_path.stem()) : std::string();
}
