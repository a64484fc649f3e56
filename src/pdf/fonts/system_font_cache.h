#pragma once
// The system font list kept in a file between runs, so that a start-up reads
// one small file instead of walking the font folders. The file holds the
// folders walked with their modification times; adding, removing or renaming
// a font changes its folder's time, and the list is then walked again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/system_font_scan.h"

// The file's bytes: a format version, the list and a checksum.
std::string encode_font_list(const SystemFontList& list);
// None when the bytes are not a whole file of this format version.
std::optional<SystemFontList> decode_font_list(std::string_view bytes);

// True when every folder the list was walked from still has its time.
bool font_folders_unchanged(const SystemFontList& list);

struct LoadedFontList {
  SystemFontList list;
  // The folders were walked (the stored list was missing, damaged, of
  // another format or folder list, or out of date).
  bool walked = false;
};

// The stored list when it is current for these roots; otherwise walks them
// and, when cache_file is given, stores the new list there (atomically; a
// failure to store is ignored, the list is still returned). A list with a
// folder changed in the last two seconds is not stored (its time could hide
// a change made in the same clock tick).
LoadedFontList load_system_font_list(const std::vector<std::string>& roots,
                                     const std::optional<std::filesystem::path>& cache_file);
