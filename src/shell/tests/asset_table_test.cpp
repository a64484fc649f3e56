// The embedded file table: what the build embedded reads back byte for byte,
// and lookups outside it give nothing.

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/asset_table.h"

namespace {

// Opened in binary mode so that no line ending is translated and the bytes can be compared
// exactly.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Passes the length explicitly, so zero bytes inside an image or font do not cut the text short.
std::string as_string(const ByteBuffer& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(AssetTable, EveryInterfaceFileReadsBackExactly) {
  const std::filesystem::path dir = QV_UI_DIR;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    // Table keys are paths relative to the interface folder with a leading slash and forward
    // slashes, such as "/assets/icon.svg" for assets/icon.svg.
    const std::string key = "/" + entry.path().lexically_relative(dir).generic_string();
    auto bytes = find_asset(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(as_string(*bytes), read_file(entry.path())) << key;
    ++files;
  }
  // An empty folder would pass the loop without checking anything.
  EXPECT_GT(files, 0);
}

TEST(AssetTable, PageNamesItsEarlyThemeScriptAndHashedBundle) {
  auto page = find_asset("/index.html");
  ASSERT_TRUE(page);
  const std::string html = as_string(*page);
  EXPECT_NE(html.find("<script src=\"/theme-init.js\"></script>"), std::string::npos);
  EXPECT_TRUE(find_asset("/theme-init.js"));
  // The script and the style sheet under their hashed names, each present in the table.
  std::vector<std::string> bundle;
  for (auto at = html.find("\"/assets/index-"); at != std::string::npos; at = html.find("\"/assets/index-", at + 1)) {
    // Takes the text between the quotes: at is the opening quote, so with it at 10 and the closing
    // one at 30 the key is the 19 characters from 11.
    const std::string key = html.substr(at + 1, html.find('"', at + 1) - at - 1);
    EXPECT_TRUE(find_asset(key)) << key;
    bundle.push_back(key.substr(key.rfind('.')));
  }
  // Exactly one script followed by one style sheet, in the order the page names them; a further
  // hashed index file would fail here.
  EXPECT_EQ(bundle, (std::vector<std::string>{".js", ".css"}));
  // No inline script: every script element has a source.
  for (auto at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
    EXPECT_NE(html.substr(at, html.find('>', at) - at).find("src="), std::string::npos);
  }
}

// Lookup does no normalising: a missing or extra slash, other letter case or a bare "/" finds
// nothing, and "/" does not stand for the index page.
TEST(AssetTable, KeysMatchExactly) {
  for (const char* key : {"index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/", "", "/missing.js"}) {
    EXPECT_FALSE(find_asset(key)) << key;
  }
}

TEST(AssetTable, DamagedEntryGivesNothing) {
  const std::string text = "hello, hello, hello";
  std::string packed(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  // Room for the worst case. packed_size goes in as this capacity and comes back as the real
  // compressed length, which is why the table below uses it and not packed.size().
  size_t packed_size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &packed_size,
                                    reinterpret_cast<uint8_t*>(packed.data())));
  const auto* data = reinterpret_cast<const uint8_t*>(packed.data());
  // The text has 19 bytes, so the entries record 19, 20 and 18 for the same intact stream, and the
  // last one has the right size but half the stream. Only the first may be returned.
  const EmbeddedAsset table[] = {
      {"/a", data, packed_size, text.size()},
      {"/long", data, packed_size, text.size() + 1},  // recorded size wrong
      {"/short", data, packed_size, text.size() - 1},
      {"/truncated", data, packed_size / 2, text.size()},
  };
  auto good = find_asset(table, "/a");
  ASSERT_TRUE(good);
  EXPECT_EQ(as_string(*good), text);
  EXPECT_FALSE(find_asset(table, "/long"));
  EXPECT_FALSE(find_asset(table, "/short"));
  EXPECT_FALSE(find_asset(table, "/truncated"));
}

TEST(AssetTable, ContentTypesFollowTheExtension) {
  EXPECT_EQ(asset_content_type("/index.html"), "text/html");
  EXPECT_EQ(asset_content_type("/assets/index-AbC_12-x.js"), "text/javascript");
  EXPECT_EQ(asset_content_type("/assets/index-AbC_12-x.css"), "text/css");
  EXPECT_EQ(asset_content_type("/icon.svg"), "image/svg+xml");
  EXPECT_EQ(asset_content_type("/assets/inbox-dark-12345678.gif"), "image/gif");
  // The dot belongs to a folder name, so this file has no extension and gets the general type.
  EXPECT_EQ(asset_content_type("/dir.v2/file"), "application/octet-stream");
  EXPECT_EQ(asset_content_type("/file.unknown"), "application/octet-stream");
}

}  // namespace
