// The updater's pure rules: version comparison, manifest reading, the
// archive's file name and where the bundle is found.

#include <gtest/gtest.h>

#include "updater/manifest.h"
#include "updater/update_download.h"
#include "updater/update_install.h"
#include "updater/version.h"

namespace fs = std::filesystem;

// Checks the updater's decisions that need neither network nor disk, mostly as tables of input and
// expected answer. Versions are parsed leniently, with bad parts becoming 0, whereas manifests and
// archive names are refused outright when something is wrong. The bundle lookups work on path text
// alone, so the paths used need not exist.
TEST(UpdateVersion, ComparisonTable) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"v1.10.0", "1.9.9", true},   {"2", "1.9.9", true},          {"1.2", "1.2.0", false},
      {"1.2.0", "1.2", false},      {" 1.2.3\n", "1.2.3", false},  {"1.2.3", " 1.2.3\n", false},
      {"1.2.3-beta", "1.2.3", false}, {"1.2.3", "1.2.3-beta", false}, {"1.2.3+5", "1.2.3", false},
      {"1.2.3", "1.2.3+5", false},  {"vv2.0", "1.9", true},        {"V2.0.0", "0.0.1", false},
      {"0.1.2", "0.1.1", true},     {"0.1.1", "0.1.2", false},     {"1.0.0", "0.99.99", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_newer_version(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateVersion, LenientParts) {
  struct Case {
    const char* text;
    ReleaseVersion version;
  };
  // A part that is not a plain number becomes 0 and the others keep their places.
  // 18446744073709551615 is the largest 64-bit value and is kept; one more overflows and gives 0.
  // Only lowercase "v" is stripped, so "V1" is an unreadable part, and a fourth part is dropped.
  const Case cases[] = {
      {"1.x.3", {1, 0, 3}},
      {"V1.0.0", {0, 0, 0}},
      {"1.18446744073709551616.2", {1, 0, 2}},
      {"18446744073709551615", {18446744073709551615ull, 0, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"1..3", {1, 0, 3}},
      {"", {0, 0, 0}},
      {"1.2.3-rc.1+build.7", {1, 2, 3}},
      {"1.+2", {1, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_version(c.text), c.version) << c.text;
}

TEST(UpdateManifest, ReadsTheFieldsAndRefusesBadOnes) {
  // 88 characters is the length of a SHA-512 digest in base64. The cases below accept "s", so
  // parsing checks the type, not the length.
  const std::string sha(88, 'A');
  auto full = parse_manifest(R"({"version":"2.0.0","url":"https://x/a.tar.gz","size":12,"sha512":")" + sha +
                             R"(","debUrl":"https://x/a.deb","extra":[1]})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->version, "2.0.0");
  EXPECT_EQ(full->size, 12u);
  EXPECT_EQ(full->deb_url, "https://x/a.deb");

  struct Case {
    std::string text;
    bool valid;
  };
  const std::string head = R"({"version":"2.0.0","url":"https://x/a.tar.gz",)";
  // The size has to be a whole, non-negative JSON number, up to the 64-bit maximum. A null debUrl
  // counts as absent while a number there is an error, and a repeated key is refused instead of
  // letting the last one win.
  const Case cases[] = {
      {head + R"("size":12,"sha512":"s"})", true},
      {head + R"("size":12,"sha512":"s","debUrl":null})", true},
      {head + R"("size":18446744073709551615,"sha512":"s"})", true},
      {head + R"("size":12})", false},
      {head + R"("size":-1,"sha512":"s"})", false},
      {head + R"("size":1.5,"sha512":"s"})", false},
      {head + R"("size":"12","sha512":"s"})", false},
      {head + R"("size":12,"sha512":"s","debUrl":3})", false},
      {head + R"("size":12,"sha512":"s","size":13})", false},
      {R"({"version":2,"url":"u","size":1,"sha512":"s"})", false},
      {"[]", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_manifest(c.text).has_value(), c.valid) << c.text;
}

TEST(UpdateFileName, TakesTheLastSegmentOfThePath) {
  struct Case {
    const char* url;
    const char* name;  // null: "Bad update URL"
  };
  // The query and fragment are cut off before the last slash is sought, so the slash in "sig=a/b"
  // does not count and "#frag/x.tar.gz" leaves an empty name. Percent escapes stay undecoded.
  // Names that are empty, "." or "..", or that hold a colon or backslash are refused, since the
  // name becomes a file in the updates folder.
  const Case cases[] = {
      {"https://host/files/Release-2.0.tar.gz?sig=a/b#x", "Release-2.0.tar.gz"},
      {"https://host/files/Release%202.tar.gz", "Release%202.tar.gz"},
      {"https://host/files/", nullptr},
      {"https://host/files/..", nullptr},
      {"https://host/files/.", nullptr},
      {"https://host/files/a:b.tar.gz", nullptr},
      {"https://host/files/a\\b.tar.gz", nullptr},
      {"https://host/files/#frag/x.tar.gz", nullptr},
  };
  for (const Case& c : cases) {
    auto name = update_file_name(c.url);
    if (c.name) {
      ASSERT_TRUE(name) << c.url;
      EXPECT_EQ(*name, c.name);
    } else {
      ASSERT_FALSE(name) << c.url;
      EXPECT_EQ(name.error(), "Bad update URL");
    }
  }
}

TEST(UpdateBundle, FoundByTheAppExtension) {
  EXPECT_EQ(enclosing_app_bundle("/opt/Quorvane PDF.app/bin/quorvane-pdf"), fs::path("/opt/Quorvane PDF.app"));
  // With nested bundles the innermost one wins.
  EXPECT_EQ(enclosing_app_bundle("/opt/a.app/b.app/bin/x"), fs::path("/opt/a.app/b.app"));
  EXPECT_EQ(enclosing_app_bundle("/usr/bin/quorvane-pdf"), std::nullopt);
  // A name that is only ".app" has no extension by std::filesystem's rules, and the comparison is
  // case-sensitive, so "x.App" does not match either.
  EXPECT_EQ(enclosing_app_bundle("/opt/.app/bin/x"), std::nullopt);
  EXPECT_EQ(enclosing_app_bundle("/opt/x.App/bin/x"), std::nullopt);

  // The first match in the order given is taken, even if another follows.
  EXPECT_EQ(find_app_bundle({"/m/readme.txt", "/m/.app", "/m/New.app", "/m/Other.app"}), fs::path("/m/New.app"));
  EXPECT_EQ(find_app_bundle({"/m/readme.txt", "/m/app"}), std::nullopt);
}
