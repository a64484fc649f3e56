// The system font list stored between runs: walked once, then read back
// without a walk until a font folder changes; damaged or foreign files are
// replaced.

#include "pdf/fonts/system_font_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/fixtures.h"
#include "support/font_files.h"

namespace fs = std::filesystem;

namespace {

// Installed folders have not changed for a while; a fixture made just now
// would count as unsettled and not be stored.
void age_folder(const fs::path& dir) {
  fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

struct FontFolders {
  fs::path root;
  fs::path fonts;
  fs::path nested;
  fs::path cache;
};

// fonts/ holding Liberation Sans and an empty subfolder, both aged.
FontFolders font_folders(const std::string& name) {
  const fs::path root = fresh_test_dir(name);
  FontFolders folders{root, root / "fonts", root / "fonts" / "more", root / "cache" / "system-fonts.bin"};
  fs::create_directories(folders.nested);
  fs::copy_file(kLiberationSans, folders.fonts / "LiberationSans-Regular.ttf");
  age_folder(folders.nested);
  age_folder(folders.fonts);
  return folders;
}

std::vector<std::string> face_names(const SystemFontList& list) {
  std::vector<std::string> names;
  for (const auto& face : list.faces) names.push_back(face.name);
  std::sort(names.begin(), names.end());  // the walk takes a folder's entries in the order it lists them
  return names;
}

}  // namespace

TEST(SystemFontCache, WalksOnceThenReadsTheStoredListUntilAFolderChanges) {
  const FontFolders folders = font_folders("font-cache-reuse");
  const std::vector<std::string> roots = {folders.fonts.string()};

  const LoadedFontList first = load_system_font_list(roots, folders.cache);
  EXPECT_TRUE(first.walked);
  EXPECT_TRUE(fs::exists(folders.cache));
  EXPECT_EQ(face_names(first.list), std::vector<std::string>{"Liberation Sans"});
  ASSERT_EQ(first.list.folders.size(), 2u);

  const LoadedFontList second = load_system_font_list(roots, folders.cache);
  EXPECT_FALSE(second.walked);
  EXPECT_EQ(second.list, first.list);

  // A font added to a subfolder changes that folder's time only.
  fs::copy_file(kDejaVuSans, folders.nested / "DejaVuSans.ttf");
  const LoadedFontList third = load_system_font_list(roots, folders.cache);
  EXPECT_TRUE(third.walked);
  EXPECT_EQ(face_names(third.list), (std::vector<std::string>{"DejaVu Sans Book", "Liberation Sans"}));

  // Another folder list is another list.
  age_folder(folders.nested);
  const LoadedFontList other = load_system_font_list({folders.nested.string()}, folders.cache);
  EXPECT_TRUE(other.walked);
  EXPECT_EQ(face_names(other.list), std::vector<std::string>{"DejaVu Sans Book"});
}

TEST(SystemFontCache, ADamagedOrMissingStoreIsWalkedAgainWithoutError) {
  const FontFolders folders = font_folders("font-cache-damaged");
  const std::vector<std::string> roots = {folders.fonts.string(), (folders.root / "missing").string()};
  const LoadedFontList stored = load_system_font_list(roots, folders.cache);
  const std::string bytes = read_file_bytes(folders.cache);

  std::string flipped = bytes;
  flipped[flipped.size() / 2] ^= 0x20;
  for (const std::string& damaged : {bytes.substr(0, bytes.size() - 3), flipped, std::string("not a font list")}) {
    std::ofstream(folders.cache, std::ios::binary) << damaged;
    const LoadedFontList loaded = load_system_font_list(roots, folders.cache);
    EXPECT_TRUE(loaded.walked);
    EXPECT_EQ(loaded.list, stored.list);
    EXPECT_EQ(read_file_bytes(folders.cache), bytes) << "the store is rewritten";
  }

  // A store that cannot be written still gives the list.
  const LoadedFontList unwritable = load_system_font_list(roots, folders.cache / "under-a-file");
  EXPECT_EQ(unwritable.list, stored.list);
}

TEST(SystemFontCache, EveryTruncationOfAStoredListIsRefused) {
  SystemFontList list;
  list.roots = {"/fonts"};
  list.folders = {{"/fonts", true, 1700000000, 123}, {"/fonts/gone", false, 0, 0}};
  list.faces = {{"/fonts/a.ttc", "Sans Bold", 0, 4000, 0x40000, 0x11}, {"/fonts/a.ttc", "Sans", 412, 4000, 0, 1}};
  const std::string bytes = encode_font_list(list);
  EXPECT_EQ(decode_font_list(bytes), list);
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_EQ(decode_font_list(bytes.substr(0, size)), std::nullopt) << size;
  }
}
