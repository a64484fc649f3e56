// Reading and writing JSON values and rectangles as commands exchange them.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "commands/command_request.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "lib/rect.h"
#include "lib/rounding.h"

TEST(Json, StrictParserRefusesDuplicateKeysAtAnyDepth) {
  // A key counts as repeated only within one object: "a" stands here in the outer and the inner
  // object and is accepted.
  EXPECT_TRUE(parse_json_strict(R"({"a":1,"b":{"a":2}})").has_value());
  auto top = parse_json_strict(R"({"a":1,"a":2})");
  ASSERT_FALSE(top.has_value());
  EXPECT_EQ(top.error(), "duplicate field `a`");
  // The repeat sits in an object inside an array, so the check has to follow arrays as well as
  // objects.
  EXPECT_FALSE(parse_json_strict(R"({"list":[{"x":1,"x":1}]})").has_value());
  // Malformed text has to come back as an error value; an exception would fail the test.
  EXPECT_FALSE(parse_json_strict("{not json").has_value());
}

// Wraps the inner text in the given number of openings and closings: nested(2, "[", "]", "1")
// gives "[[1]]".
std::string nested(int depth, const std::string& open, const std::string& close, const std::string& inner) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(Json, ParsersRefuseNestingBeyondTheLimit) {
  struct Case {
    std::string name, text;
    bool accepted;
  };
  // The limit counts levels open at the same time, not arrays in total. The flat case holds 100001
  // arrays but is never more than two deep, so it passes, while one level beyond the limit is
  // refused for arrays and objects alike.
  const Case cases[] = {
      {"arrays at the limit", nested(kMaxJsonDepth, "[", "]", "1"), true},
      {"arrays one beyond", nested(kMaxJsonDepth + 1, "[", "]", "1"), false},
      {"objects at the limit", nested(kMaxJsonDepth, R"({"a":)", "}", "1"), true},
      {"objects one beyond", nested(kMaxJsonDepth + 1, R"({"a":)", "}", "1"), false},
      {"sixty thousand arrays", nested(60000, "[", "]", ""), false},
      {"deep inside a request", R"({"cmd":"pdf_state","args":{"doc":)" + nested(60000, "[", "]", "") + "}}", false},
      {"long but flat", "[1" + [] {
         std::string more;
         for (int i = 0; i < 100000; ++i) more += ",[1]";
         return more;
       }() + "]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both parsers are run on every text, since the limit has to hold whichever one a caller uses.
    auto strict = parse_json_strict(c.text);
    auto noting = parse_json_noting_repeats(c.text);
    EXPECT_EQ(strict.has_value(), c.accepted);
    EXPECT_EQ(noting.has_value(), c.accepted);
    // The expected text spells out 128, so a change of kMaxJsonDepth needs a change here as well.
    if (!c.accepted) EXPECT_EQ(strict.error(), "recursion limit exceeded: more than 128 nested arrays or objects");
  }
}

TEST(Json, RepeatedKeysAreNotedWithTheirPathAndTheLastValueStands) {
  // Holds three repeats: in the root, in the second list element and two objects down. The first
  // list element has a single "x" and must not be noted.
  auto parsed = parse_json_noting_repeats(R"({"a":1,"a":2,"list":[{"x":1},{"x":1,"x":3}],"b":{"c":{"d":0,"d":1}}})");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->value.dump(), R"({"a":2,"list":[{"x":1},{"x":3}],"b":{"c":{"d":1}}})");
  ASSERT_EQ(parsed->repeated_keys.size(), 3u);
  EXPECT_EQ(parsed->repeated_keys[0].key, "a");
  // A path leads to the object that holds the repeat and leaves the key itself out, so the root's
  // path is empty.
  EXPECT_EQ(Json(parsed->repeated_keys[0].path).dump(), "[]");
  EXPECT_EQ(parsed->repeated_keys[1].key, "x");
  // Array positions are numbers counted from 0, object steps are strings; the two mix in one path.
  EXPECT_EQ(Json(parsed->repeated_keys[1].path).dump(), R"(["list",1])");
  EXPECT_EQ(parsed->repeated_keys[2].key, "d");
  EXPECT_EQ(Json(parsed->repeated_keys[2].path).dump(), R"(["b","c"])");
}

TEST(CommandRequests, RepeatedKeysFailOnlyTheArgumentThatHoldsThem) {
  struct Case {
    std::string name, text;
    std::string error;                                // of the whole request
    std::map<std::string, std::string> faults;        // argument -> reason
  };
  // A repeat is charged to the argument it lies in, however deep: the "x" under marks, rects is
  // filed under "marks". A repeat directly in "args" is filed under the repeated key. One in
  // "extra" touches no argument and is ignored, while one among the request's own keys fails the
  // whole request.
  const Case cases[] = {
      {"no repeats", R"({"cmd":"x","args":{"doc":1}})", "", {}},
      {"an argument given twice", R"({"cmd":"x","args":{"doc":1,"doc":2}})", "", {{"doc", "duplicate field `doc`"}}},
      {"inside an argument", R"({"cmd":"x","args":{"options":{"matchCase":true,"matchCase":false}}})", "",
       {{"options", "duplicate field `matchCase`"}}},
      {"deep inside an argument", R"({"cmd":"x","args":{"marks":[{"rects":[{"x":1,"x":2}]}]}})", "",
       {{"marks", "duplicate field `x`"}}},
      {"outside the arguments", R"({"cmd":"x","extra":{"a":1,"a":2},"args":{}})", "", {}},
      {"the request's own key", R"({"cmd":"x","cmd":"y"})", "duplicate field `cmd`", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = parse_command_request(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(request.has_value());
      EXPECT_EQ(request.error(), c.error);
      // A refused request has no faults to look at.
      continue;
    }
    ASSERT_TRUE(request.has_value()) << request.error();
    // Copying into a map makes the comparison independent of the order in which faults were noted.
    const std::map<std::string, std::string> faults(request->faults.begin(), request->faults.end());
    EXPECT_EQ(faults, c.faults);
  }
}

// In C++ converting a double beyond float's range is undefined, so such values have to be caught
// before the cast. Infinities become the largest finite float with their sign, and NaN becomes 0.
// 3.4028235e38 is slightly above the largest float as a double and still has to give exactly that
// float.
TEST(Json, FloatsSaturateInsteadOfOverflowing) {
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    double value;
    float expected;
  } cases[] = {
      {1.5, 1.5f},
      {-2.25, -2.25f},
      {1e39, kMax},
      {-1e39, -kMax},
      {1e308, kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), -kMax},
      {std::numeric_limits<double>::quiet_NaN(), 0.0f},
      {3.4028235e38, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturate_to_f32(c.value), c.expected) << c.value;
  }
  // Arguments read through it.
  EXPECT_EQ(json_to<float>(Json::parse("1e39")).value(), kMax);
  EXPECT_EQ(json_to<float>(Json::parse("-1e300")).value(), -kMax);
  // Areas are read through it too, and refused beyond any page (saturated
  // numbers included), naming what was sent.
  auto edge = read_area_list(Json::parse("[[1000000,-1000000,0,-1000000]]"));
  ASSERT_TRUE(edge.has_value()) << edge.error();
  // The limit itself is allowed, on both sides of zero.
  EXPECT_EQ(edge->front(), (Area{1e6f, -1e6f, 0, -1e6f}));
  // 1e39 saturates to the largest float, which is still far outside the limit, so saturating
  // doesn't let it through. Floats near a million are 0.0625 apart, so 1000000.5 keeps its
  // fraction and is refused.
  for (const char* text : {"[[1e39,0,0,0]]", "[[0,0,0,-1e300]]", "[[0,1000000.5,0,0]]"}) {
    auto areas = read_area_list(Json::parse(text));
    ASSERT_FALSE(areas.has_value()) << text;
    // Looks for a part of the message only, because the rest repeats the value that was sent.
    EXPECT_NE(areas.error().find("expected a rectangle within 1000000 points"), std::string::npos) << areas.error();
  }
}

TEST(Json, UnsignedReadersRefuseNegativeFractionalAndOutOfRange) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
    const char* error;
  };
  // 4294967295 is the largest 32-bit value; one more must be refused and not wrap round to 0.
  // "1.0" is refused although it is whole, since the reader goes by the kind of JSON number and
  // not by its value.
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
  // Widened to a double, 0.1f would print as 0.10000000149011612. The writer has to pick the
  // shortest digits that still read back as the same float.
  EXPECT_EQ(json_f32(0.1f).dump(), "0.1");
  EXPECT_EQ(json_f32(612.0f).dump(), "612");
  EXPECT_EQ(json_f32(-36.0f).dump(), "-36");
  EXPECT_EQ(json_f32(16777216.0f).dump(), "16777216");
  EXPECT_EQ(json_f32(1e30f).dump(), "1e+30");
  EXPECT_EQ(json_f32(1.0f / 3.0f).dump(), "0.33333334");
  // Whole numbers lose their fraction, but negative zero is written "-0.0", which keeps its sign.
  EXPECT_EQ(json_f32(-0.0f).dump(), "-0.0");
  // JSON has no text for NaN or infinity, so both become null.
  EXPECT_EQ(json_f32(std::numeric_limits<float>::quiet_NaN()).dump(), "null");
  EXPECT_EQ(json_f32(std::numeric_limits<float>::infinity()).dump(), "null");
  // Reading the text back must give the very same float, hence the exact comparison; the values
  // run from tiny to the largest float.
  for (float value : {0.1f, 1e-7f, 3.4028235e38f, 72.125f, 595.2756f}) {
    EXPECT_EQ(std::stof(json_f32(value).dump()), value);
  }
}

TEST(Rect, WritesKeysInOrderAndNonFiniteAsNull) {
  EXPECT_EQ(write_rect_json({1.5f, 2, 3, 4}).dump(), R"({"x":1.5,"y":2,"w":3,"h":4})");
  // Only the member that isn't finite turns into null; its neighbours keep their values and the
  // key stays.
  Rect with_nan{1, 2, std::numeric_limits<float>::quiet_NaN(), 4};
  EXPECT_EQ(write_rect_json(with_nan).dump(), R"({"x":1,"y":2,"w":null,"h":4})");
  EXPECT_EQ(write_rect_list_json({}).dump(), "[]");
}

TEST(Rect, ReadsAreaListsInBothFormsAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    std::vector<Area> areas;
    const char* error;
  };
  // One list may mix objects and arrays. Extra keys such as "page" are ignored in an object, but
  // an array needs exactly four numbers. An empty list is a valid answer, while an empty object is
  // refused because it isn't a sequence.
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
      // Areas are compared member by member and in the order sent.
      EXPECT_EQ(*read, c.areas) << c.text;
    } else {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error(), c.error) << c.text;
    }
  }
}

TEST(CommandErrors, ConstructorsAndJsonForm) {
  // Without a message of its own, an error repeats its code as the message.
  EXPECT_EQ(error_to_json(command_error("CANCELLED")).dump(), R"({"code":"CANCELLED","message":"CANCELLED"})");
  // The number is the system's errno value: 2 gives the text for a missing file, and the number is
  // added at the end.
  EXPECT_EQ(error_from_io("READ_FAILED", 2).message, "No such file or directory (os error 2)");
  // Success passes through write_error untouched.
  EXPECT_TRUE(write_error({}).has_value());
  // Only the code is replaced, from "SAVE_FAILED" to "WRITE_FAILED". The system's reason stays in
  // the message.
  auto converted = write_error(fail(error_from_io("SAVE_FAILED", 13)));
  ASSERT_FALSE(converted.has_value());
  EXPECT_EQ(converted.error().code, "WRITE_FAILED");
  EXPECT_EQ(converted.error().message, "Permission denied (os error 13)");
}
