#pragma once
// Where an export writes its files. Pure functions of the paths and counts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The digits of page numbers in file names: those of the document's page
// count (0 counted as 1), at least 2.
int page_number_width(uint32_t document_page_count);

// The file of one page of an image export. With a selection of one page,
// the export path itself; otherwise, in the export path's folder,
// stem + "-" + (page index + 1 zero-padded to width) + "." + extension,
// stem being the file name without its last extension ("page" when the
// path has no file name).
std::filesystem::path page_image_path(const std::filesystem::path& export_path, size_t selection_size,
                                      uint32_t page_index, int width, std::string_view extension);

// The folder of a Markdown export's pictures: beside the export path, named
// after its file name without the last extension (in the file name's own
// bytes; "document" when there is none) followed by "_images".
// /x/notes.md gives /x/notes_images.
std::filesystem::path images_folder_name(const std::filesystem::path& export_path);

// The title of an HTML export: the file name without its last extension, as
// text (invalid UTF-8 replaced); empty when there is none.
std::string export_title(const std::filesystem::path& export_path);
