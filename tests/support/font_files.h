#pragma once
// The system fonts the font tests use (installed by scripts/setup), read
// into shared buffers, and patched copies for fonts the vetting must refuse.

#include <cstdint>
#include <string>

#include "lib/bytes.h"

inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kNanumGothic = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
inline const std::string kLoma = "/usr/share/fonts/truetype/tlwg/Loma.ttf";

// The whole file (throws when it cannot be read).
SharedBytes font_file_bytes(const std::string& path);

// A copy of a single-font file with the OS/2 table's version and fsType set.
SharedBytes with_os2_fs_type(const SharedBytes& font, uint16_t version, uint16_t fs_type);

// A copy whose directory entry of table `tag` is renamed to `renamed`, so
// the font no longer has that table.
SharedBytes with_table_renamed(const SharedBytes& font, const std::string& tag, const std::string& renamed);
