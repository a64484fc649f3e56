// The store of saved signatures: strict Base64, image headers, the index
// file's layout, and the store's files on disk.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lib/base64.h"
#include "pdf/annotate/image/image_bytes.h"
#include "pdf/annotate/signatures/signature_store.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"

namespace fs = std::filesystem;

namespace {

// The span points into text without owning it, so the string has to outlive its use. A temporary,
// as in as_bytes(small_png(7, 5)), lasts to the end of the full expression, long enough for the
// call it is passed to.
std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string base64_of(const std::string& bytes) { return encode_base64(as_bytes(bytes)); }

// Each pixel is three bytes of value 200, a flat grey: the default 3 by 2 image takes 3 * 2 * 3 =
// 18 bytes. size_t{width} comes first so that the product is formed in size_t, not in 32 bits.
std::string small_png(uint32_t width = 3, uint32_t height = 2) {
  return encode_rgb_png(width, height, std::vector<uint8_t>(size_t{width} * height * 3, 200));
}

// The mask drops the file type bits, so a folder's mode compares equal to plain 0700. When stat
// fails, the failure is recorded and the zeroed struct yields 0, which matches none of the modes
// the tests expect.
mode_t permissions(const fs::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

size_t png_files_in(const fs::path& folder) {
  size_t count = 0;
  for (const auto& item : fs::directory_iterator(folder)) count += item.path().extension() == ".png";
  return count;
}

TEST(Base64, StrictDecodingAcceptsOneSpellingOnly) {
  struct Case {
    std::string text;
    std::optional<std::string> decoded;
  };
  // Two characters carry 12 bits, of which one byte uses 8. In "TQ==" the Q is 010000 and the four
  // bits left over are zero; in "TR==" the R is 010001, which would be a second spelling of "M".
  // "TWE=" and "TWF=" differ in the same way in their last two bits.
  const Case cases[] = {
      {"", std::string()},
      {"TWFu", std::string("Man")},
      {"TWE=", std::string("Ma")},
      {"TQ==", std::string("M")},
      {"TR==", std::nullopt},    // unused bits not zero
      {"TWF=", std::nullopt},    // unused bits not zero
      {"TWFu\nTWFu", std::nullopt},
      {"TQ", std::nullopt},      // padding required
      {"T===", std::nullopt},
      {"TQ==TWFu", std::nullopt},  // padding inside
      {"TW-u", std::nullopt},    // URL-safe alphabet is not standard
  };
  for (const Case& c : cases) {
    auto decoded = decode_base64_strict(c.text);
    ASSERT_EQ(decoded.has_value(), c.decoded.has_value()) << c.text;
    if (decoded) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.decoded) << c.text;
    }
  }
  const std::string all_bytes = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
  }();
  // Lengths 0 to 3 go through each padding form; 255 = 3 * 85 ends without padding, and 256 leaves
  // one byte over and ends in "==". At 256 the input holds each byte value once.
  for (size_t length : {0u, 1u, 2u, 3u, 255u, 256u}) {
    const std::string bytes = all_bytes.substr(0, length);
    auto round = decode_base64_strict(base64_of(bytes));
    ASSERT_TRUE(round);
    EXPECT_EQ(std::string(round->begin(), round->end()), bytes);
  }
  EXPECT_EQ(base64_payload("data:image/png;base64,TWFu"), "TWFu");
  EXPECT_EQ(base64_payload(" \n TWFu \t"), "TWFu");
  EXPECT_EQ(base64_payload("anything,with,commas"), "with,commas");
}

TEST(ImageBytes, SizeFromPngAndJpegHeaders) {
  auto png = read_image_bytes(as_bytes(small_png(7, 5)));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 7u);
  EXPECT_EQ(png->height, 5u);

  auto jpeg = jpeg_info(as_bytes(jpeg_frame_only(0xC2, 640, 480, 4)));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 640u);
  EXPECT_EQ(jpeg->height, 480u);
  EXPECT_EQ(jpeg->components, 4);

  struct Case {
    std::string data;
    const char* code;
  };
  std::string broken_png = small_png();
  // A PNG starts with 8 signature bytes and the 4-byte length of its first chunk, so index 12 is
  // the first letter of the chunk type.
  broken_png[12] = 'X';  // IHDR renamed: the header no longer reads
  // The code tells an unknown format from a damaged file: GIF is IMAGE_UNSUPPORTED, while data
  // that starts as PNG or JPEG but gives no usable size is IMAGE_INVALID. That covers a width of 0
  // and a JPEG whose end marker directly follows its start marker.
  const Case failures[] = {
      {broken_png, "IMAGE_INVALID"},
      {"GIF89a", "IMAGE_UNSUPPORTED"},
      {jpeg_frame_only(0xC0, 0, 10), "IMAGE_INVALID"},
      {std::string("\xFF\xD8\xFF\xD9", 4), "IMAGE_INVALID"},
      {jpeg_frame_only(0xC0, 10, 10).substr(0, 30), "IMAGE_INVALID"},
  };
  for (const Case& c : failures) {
    auto size = read_image_bytes(as_bytes(c.data));
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error().code, c.code);
  }
}

TEST(SignatureIndex, LayoutAndStrictReading) {
  const std::vector<SignatureEntry> entries = {{"s1700000000001", "signature", 300, 90, 1700000000001},
                                               {"s1700000000000", "initials", 80, 40, 1700000000000}};
  EXPECT_EQ(serialize_signature_index(entries),
            "[\n"
            "  {\n"
            "    \"id\": \"s1700000000001\",\n"
            "    \"kind\": \"signature\",\n"
            "    \"width\": 300,\n"
            "    \"height\": 90,\n"
            "    \"createdAt\": 1700000000001\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"s1700000000000\",\n"
            "    \"kind\": \"initials\",\n"
            "    \"width\": 80,\n"
            "    \"height\": 40,\n"
            "    \"createdAt\": 1700000000000\n"
            "  }\n"
            "]");
  EXPECT_EQ(serialize_signature_index({}), "[]");

  auto reread = parse_signature_index(serialize_signature_index(entries));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->at(1).kind, "initials");
  EXPECT_EQ(reread->at(0).created_at, 1700000000001u);

  const std::string entry_with_note =
      R"([{"note": "x", "createdAt": 5, "height": 2, "width": 1, "kind": "k", "id": "s5"}])";
  ASSERT_TRUE(parse_signature_index(entry_with_note));
  EXPECT_EQ(parse_signature_index(entry_with_note)->at(0).width, 1u);

  // One wrong entry fails the whole parse instead of being dropped. 4294967296 is 2^32, one more
  // than a 32-bit width can hold. The last two are text after the array and an object in place of
  // the array.
  for (const char* bad : {
           R"([{"id": "s5", "kind": "k", "width": 1, "height": 2}])",                                // no createdAt
           R"([{"id": "s5", "kind": "k", "width": -1, "height": 2, "createdAt": 5}])",               // negative
           R"([{"id": "s5", "id": "s6", "kind": "k", "width": 1, "height": 2, "createdAt": 5}])",    // twice
           R"([{"id": "s5", "kind": "k", "width": 4294967296, "height": 2, "createdAt": 5}])",       // over 32 bits
           R"([{"id": "s5", "kind": "k", "width": 1.5, "height": 2, "createdAt": 5}])",
           R"([] x)",
           R"({})",
       }) {
    EXPECT_FALSE(parse_signature_index(bad)) << bad;
  }
  EXPECT_TRUE(parse_signature_index(" \r\n\t[] \n"));
}

// Members are initialised in the order declared, so folder_ can use data_ and store_ can use
// folder_. GoogleTest builds a new fixture object for each test, so no store object is shared
// between tests.
class SignatureStoreTest : public ::testing::Test {
 protected:
  // One folder per test: ctest runs the tests of this fixture at the same time.
  fs::path data_ = fresh_test_dir(std::string("signature-store-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path folder_ = data_ / "signatures";
  SignatureStore store_{folder_};
};

TEST_F(SignatureStoreTest, AddListRemoveKeepPrivateFiles) {
  EXPECT_TRUE(store_.list().empty());
  EXPECT_FALSE(fs::exists(folder_)) << "listing creates nothing";

  const std::string png = small_png(12, 4);
  auto added = store_.add("signature", "data:image/png;base64," + base64_of(png));
  ASSERT_TRUE(added) << added.error().code;
  ASSERT_EQ(added->size(), 1u);
  const SignatureInfo& entry = added->front();
  // The id is the creation time with an s in front, so entries with distinct times also have
  // distinct ids and file names.
  EXPECT_EQ(entry.entry.id, "s" + std::to_string(entry.entry.created_at));
  EXPECT_EQ(entry.entry.width, 12u);
  EXPECT_EQ(entry.entry.height, 4u);
  EXPECT_EQ(entry.data_url, "data:image/png;base64," + base64_of(png));
  EXPECT_EQ(read_file_bytes(folder_ / (entry.entry.id + ".png")), png);
  EXPECT_EQ(read_file_bytes(folder_ / "index.json"), serialize_signature_index({entry.entry}));

  EXPECT_EQ(permissions(folder_), 0700u);
  EXPECT_EQ(permissions(folder_ / "index.json"), 0600u);
  EXPECT_EQ(permissions(folder_ / (entry.entry.id + ".png")), 0600u);

  // Bare Base64 with white space around it stores the same image.
  auto initials = store_.add("initials", "\n " + base64_of(png) + " \n");
  ASSERT_TRUE(initials);
  ASSERT_EQ(initials->size(), 2u);
  EXPECT_EQ(initials->front().entry.kind, "initials");
  EXPECT_NE(initials->front().entry.id, entry.entry.id);

  auto removed = store_.remove(entry.entry.id);
  ASSERT_TRUE(removed);
  ASSERT_EQ(removed->size(), 1u);
  EXPECT_EQ(removed->front().entry.kind, "initials");
  EXPECT_FALSE(fs::exists(folder_ / (entry.entry.id + ".png")));
}

TEST_F(SignatureStoreTest, RefusesBadInputAndTouchesNothing) {
  const std::string png = small_png();
  const std::string big(kMaxSignaturePngBytes + 1, '\0');
  std::string largest(kMaxSignaturePngBytes, '\0');
  largest.replace(0, png.size(), png);
  struct Case {
    std::string kind;
    std::string png;
    const char* code;
  };
  // Kinds are case-sensitive, and a line break inside the Base64 is refused although white space
  // around it is trimmed. The oversized case swaps its first four bytes for the PNG start and
  // stays one byte over the limit; it gets INVALID_SIGNATURE, where a broken header within the
  // limit, as in the last case, gives IMAGE_INVALID.
  const Case cases[] = {
      {"Signature", base64_of(png), "INVALID_SIGNATURE"},
      {"signature", base64_of(png).insert(8, "\n"), "INVALID_SIGNATURE"},
      {"signature", base64_of("\x89PN"), "INVALID_SIGNATURE"},
      {"signature", base64_of("\x89PNG" + big.substr(4)), "INVALID_SIGNATURE"},
      {"signature", base64_of(encode_test_jpeg(4, 4, 0, 0, 0)), "INVALID_SIGNATURE"},
      {"signature", base64_of(std::string("\x89PNGgarbage")), "IMAGE_INVALID"},
  };
  for (const Case& c : cases) {
    auto added = store_.add(c.kind, c.png);
    ASSERT_FALSE(added) << c.kind;
    EXPECT_EQ(added.error().code, c.code);
  }
  // An id becomes part of a file name, so path separators, dots and the empty string are refused,
  // and so is a 41-letter id though it is made of plain letters.
  for (const std::string& id : {std::string("../x"), std::string(), std::string("a.png"), std::string("a/b"),
                                std::string(41, 'a')}) {
    auto removed = store_.remove(id);
    ASSERT_FALSE(removed) << id;
    EXPECT_EQ(removed.error().code, "INVALID_SIGNATURE");
  }
  EXPECT_FALSE(fs::exists(folder_));

  // The largest accepted image: 4 MiB exactly.
  EXPECT_TRUE(store_.add("signature", base64_of(largest)));
}

// After 25 adds the first signature has been pushed out, its index entry and its PNG together.
// Several adds can fall within one millisecond, yet the times must fall strictly from newest to
// oldest, since the ids are made from them.
TEST_F(SignatureStoreTest, KeepsTheNewestTwentyFourWithDistinctIds) {
  const std::string png = small_png();
  std::string first_id;
  for (int i = 0; i < 25; ++i) {
    auto added = store_.add(i % 2 ? "initials" : "signature", base64_of(png));
    ASSERT_TRUE(added) << i;
    if (i == 0) first_id = added->front().entry.id;
  }
  const auto listed = store_.list();
  ASSERT_EQ(listed.size(), kMaxSignatures);
  EXPECT_EQ(png_files_in(folder_), kMaxSignatures);
  std::set<std::string> ids;
  for (size_t i = 0; i < listed.size(); ++i) {
    ids.insert(listed[i].entry.id);
    if (i > 0) {
      EXPECT_GT(listed[i - 1].entry.created_at, listed[i].entry.created_at);
    }
  }
  EXPECT_EQ(ids.size(), kMaxSignatures) << "adds within one millisecond got one id";
  EXPECT_FALSE(ids.contains(first_id));
  EXPECT_FALSE(fs::exists(folder_ / (first_id + ".png")));
}

TEST_F(SignatureStoreTest, DamagedIndexIsKeptAsideAndCannotDeleteOutside) {
  fs::create_directories(folder_);
  // An index altered to name a file outside the store as its oldest entry.
  const fs::path outside = data_ / "keep.png";
  write_fixture(outside, "precious");
  std::vector<SignatureEntry> entries;
  // folder_ / "../keep.png" is the file written above. With time 1 this is the oldest of 25
  // entries, so the next add has to drop it, and deleting by its id would reach outside the store.
  // The other 24 get times 100 to 123, newest in front; none has a PNG on disk, and the add still
  // has to succeed.
  entries.push_back({"../keep", "signature", 1, 1, 1});
  for (int i = 0; i < 24; ++i) entries.insert(entries.begin(), {"s" + std::to_string(100 + i), "signature", 1, 1, 100u + i});
  write_fixture(folder_ / "index.json", serialize_signature_index(entries));
  ASSERT_TRUE(store_.add("signature", base64_of(small_png())));
  EXPECT_EQ(read_file_bytes(outside), "precious");

  // One bad entry: the store reads as empty, and the old index is kept aside.
  const std::string damaged = R"([{"id": "s1", "kind": "signature", "width": -1, "height": 1, "createdAt": 1}])";
  write_fixture(folder_ / "index.json", damaged);
  EXPECT_TRUE(store_.list().empty());
  auto added = store_.add("signature", base64_of(small_png()));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->size(), 1u);
  std::vector<std::string> aside;
  for (const auto& item : fs::directory_iterator(folder_)) {
    if (item.path().filename().string().starts_with("index.json.unreadable-")) aside.push_back(item.path());
  }
  // One file in total: the index with the "../keep" entry was readable and left none, and the list
  // and the add after the damage made one between them, not one each.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file_bytes(aside.front()), damaged);
}

TEST(SignatureCommands, ThroughTheDriver) {
  const fs::path home = fresh_test_dir("signature-driver");
  DriverOptions options;
  options.home = home;
  const std::string png = small_png(5, 6);
  auto run = run_driver({request(1, "signatures_list"),
                         request(2, "signatures_add", {{"kind", "signature"}, {"png", "data:image/png;base64," + base64_of(png)}}),
                         request(3, "signatures_remove", {{"id", "../x"}}),
                         request(4, "signatures_add", {{"kind", "initials"}})},
                        options);
  EXPECT_EQ(run.reply(1)["ok"], DriverJson::array());
  const auto& added = run.reply(2)["ok"];
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]["width"], 5);
  EXPECT_EQ(added[0]["height"], 6);
  std::vector<std::string> keys;
  for (const auto& [key, value] : added[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "width", "height", "createdAt", "dataUrl"}));
  EXPECT_TRUE(fs::exists(driver_data_dir(home) / "signatures" / (added[0]["id"].get<std::string>() + ".png")));
  EXPECT_EQ(run.reply(3)["err"]["code"], "INVALID_SIGNATURE");
  // Errors come in two shapes: a refusal by the store, as for "../x", is an object with a code,
  // while a call that lacks a required argument fails with a plain string.
  ASSERT_TRUE(run.reply(4)["err"].is_string());
  EXPECT_NE(run.reply(4)["err"].get<std::string>().find("missing required key png"), std::string::npos);
}

}  // namespace
