// The embedded file table: what the build embedded reads back byte for byte,
// and lookups outside it give nothing.

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/asset_table.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string as_string(const ByteBuffer& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(AssetTable, EveryTestPageFileReadsBackExactly) {
  const std::filesystem::path dir = QV_TESTPAGE_DIR;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string key = "/" + entry.path().filename().string();
    auto bytes = find_asset(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(as_string(*bytes), read_file(entry.path())) << key;
    ++files;
  }
  EXPECT_GT(files, 0);
  EXPECT_TRUE(find_asset("/bridge.js"));
}

TEST(AssetTable, KeysMatchExactly) {
  for (const char* key : {"index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/", "", "/missing.js"}) {
    EXPECT_FALSE(find_asset(key)) << key;
  }
}

TEST(AssetTable, DamagedEntryGivesNothing) {
  const std::string text = "hello, hello, hello";
  std::string packed(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t packed_size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &packed_size,
                                    reinterpret_cast<uint8_t*>(packed.data())));
  const auto* data = reinterpret_cast<const uint8_t*>(packed.data());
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
  EXPECT_EQ(asset_content_type("/dir.v2/file"), "application/octet-stream");
  EXPECT_EQ(asset_content_type("/file.unknown"), "application/octet-stream");
}

}  // namespace
