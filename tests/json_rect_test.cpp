// Reading and writing JSON values and rectangles as commands exchange them.

#include <gtest/gtest.h>

#include "lib/command_error.h"
#include "lib/json.h"
#include "lib/rect.h"

TEST(Json, StrictParserRefusesDuplicateKeysAtAnyDepth) {
  EXPECT_TRUE(parse_json_strict(R"({"a":1,"b":{"a":2}})").has_value());
  auto top = parse_json_strict(R"({"a":1,"a":2})");
  ASSERT_FALSE(top.has_value());
  EXPECT_EQ(top.error(), "duplicate field `a`");
  EXPECT_FALSE(parse_json_strict(R"({"list":[{"x":1,"x":1}]})").has_value());
  EXPECT_FALSE(parse_json_strict("{not json").has_value());
}

TEST(Json, UnsignedReadersRefuseNegativeFractionalAndOutOfRange) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
    const char* error;
  };
  const Case cases[] = {
      {"7", 7u, ""},
      {"4294967295", 4294967295u, ""},
      {"4294967296", std::nullopt, "invalid value: integer `4294967296`, expected u32"},
      {"-1", std::nullopt, "invalid value: integer `-1`, expected u32"},
      {"1.0", std::nullopt, "invalid type: floating point `1.0`, expected u32"},
      {"\"1\"", std::nullopt, "invalid type: string \"1\", expected u32"},
      {"true", std::nullopt, "invalid type: boolean `true`, expected u32"},
      {"null", std::nullopt, "invalid type: null, expected u32"},
  };
  for (const auto& c : cases) {
    auto read = json_to<uint32_t>(Json::parse(c.text));
    if (c.value) {
      ASSERT_TRUE(read.has_value()) << c.text;
      EXPECT_EQ(*read, *c.value);
    } else {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(Json, FloatsAreWrittenAsTheShortestTextOfTheFloat) {
  EXPECT_EQ(json_f32(0.1f).dump(), "0.1");
  EXPECT_EQ(json_f32(612.0f).dump(), "612.0");
  EXPECT_EQ(json_f32(1.0f / 3.0f).dump(), "0.33333334");
  EXPECT_EQ(json_f32(-0.0f).dump(), "-0.0");
  EXPECT_EQ(json_f32(std::numeric_limits<float>::quiet_NaN()).dump(), "null");
  EXPECT_EQ(json_f32(std::numeric_limits<float>::infinity()).dump(), "null");
  for (float value : {0.1f, 1e-7f, 3.4028235e38f, 72.125f, 595.2756f}) {
    EXPECT_EQ(std::stof(json_f32(value).dump()), value);
  }
}

TEST(Rect, WritesKeysInOrderAndNonFiniteAsNull) {
  EXPECT_EQ(write_rect_json({1.5f, 2, 3, 4}).dump(), R"({"x":1.5,"y":2.0,"w":3.0,"h":4.0})");
  Rect with_nan{1, 2, std::numeric_limits<float>::quiet_NaN(), 4};
  EXPECT_EQ(write_rect_json(with_nan).dump(), R"({"x":1.0,"y":2.0,"w":null,"h":4.0})");
  EXPECT_EQ(write_rect_list_json({}).dump(), "[]");
}

TEST(Rect, ReadsAreaListsInBothFormsAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    std::vector<Area> areas;
    const char* error;
  };
  const Case cases[] = {
      {"[[10,20,30,40]]", {{10, 20, 30, 40}}, ""},
      {R"([{"x":10,"y":20,"w":30,"h":40}])", {{10, 20, 30, 40}}, ""},
      {R"([{"x":1,"y":2,"w":3,"h":4,"page":7},[0.5,0,1,1]])", {{1, 2, 3, 4}, {0.5f, 0, 1, 1}}, ""},
      {"[]", {}, ""},
      {R"([{"x":1,"y":2,"w":3}])", {}, "missing field `h`"},
      {R"([{"x":"1","y":2,"w":3,"h":4}])", {}, "invalid type: string \"1\", expected f32"},
      {"[[1,2,3]]", {}, "invalid length 3, expected 4 elements"},
      {"[[1,2,3,4,5]]", {}, "invalid length 5, expected 4 elements"},
      {"[7]", {}, "invalid type: integer `7`, expected struct Area"},
      {"{}", {}, "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto read = read_area_list(Json::parse(c.text));
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error();
      EXPECT_EQ(*read, c.areas) << c.text;
    } else {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error(), c.error) << c.text;
    }
  }
  // A repeated key is refused when the argument text is parsed.
  EXPECT_EQ(parse_json_strict(R"([{"x":1,"x":1,"y":2,"w":3,"h":4}])").error(), "duplicate field `x`");
}

TEST(CommandErrors, ConstructorsAndJsonForm) {
  EXPECT_EQ(error_to_json(command_error("CANCELLED")).dump(), R"({"code":"CANCELLED","message":"CANCELLED"})");
  EXPECT_EQ(error_from_io("READ_FAILED", 2).message, "No such file or directory (os error 2)");
  EXPECT_TRUE(write_error({}).has_value());
  auto converted = write_error(fail(error_from_io("SAVE_FAILED", 13)));
  ASSERT_FALSE(converted.has_value());
  EXPECT_EQ(converted.error().code, "WRITE_FAILED");
  EXPECT_EQ(converted.error().message, "Permission denied (os error 13)");
}
