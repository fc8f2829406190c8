// Documents a broken or hostile package may carry: numbers past any range,
// nesting deep enough to exhaust the stack in a recursive walk, and control
// characters in names. Each is a FormatError of one line, never the parser's
// own exception and never a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/errors.h"
#include "engine/base/json.h"

namespace {

struct Numbers {
  double d = 0;
  std::int32_t i = 0;
  static auto JsonFields() {
    return std::tuple{engine::json::Field("d", &Numbers::d), engine::json::Field("i", &Numbers::i)};
  }
};

std::string Nested(int depth, const std::string& open, const std::string& close, const std::string& core = "") {
  std::string text;
  text.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + core.size());
  for (int i = 0; i < depth; ++i) text += open;
  text += core;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// The FormatError's text, or "accepted".
template <class F>
std::string Refusal(F&& f) {
  try {
    f();
  } catch (const engine::FormatError& e) {
    return e.what();
  }
  return "accepted";
}

constexpr int kLimit = engine::json::kMaxDepth;

}  // namespace

TEST(JsonLimits, NumbersPastTheDoubleRangeAreAFormatError) {
  struct Case {
    const char* text;
    const char* token;
  };
  const Case cases[] = {
      {R"({"d": 1e400})", "1e400"},
      {R"({"d": -1e400})", "-1e400"},
      {R"({"x": [1, {"y": 1E+999}]})", "1E+999"},
      {"1e309", "1e309"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string expected = std::string("number out of range: [json.exception.out_of_range.406] number overflow parsing '") +
                           c.token + "'";
    EXPECT_EQ(Refusal([&] { engine::json::Parse(c.text); }), expected);
    Numbers record;
    EXPECT_EQ(Refusal([&] { engine::json::FromJsonOverwrite(c.text, record); }), expected);
  }
  // Huge integers are numbers of their own kind, not overflows of the parser.
  Numbers record;
  EXPECT_EQ(Refusal([&] { engine::json::FromJsonOverwrite(R"({"i": 123456789012345678901234567890})", record); }),
            "$.i: expected an integer, got number");
}

TEST(JsonLimits, NestingPastTheLimitIsRefusedNamingTheByte) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t byte;  // where the first level past the limit opens
  };
  const std::vector<Case> cases = {
      {"arrays at the limit plus one", Nested(kLimit + 1, "[", "]"), static_cast<std::size_t>(kLimit)},
      {"200000 arrays", Nested(200000, "[", "]"), static_cast<std::size_t>(kLimit)},
      {"200000 objects", Nested(200000, "{\"a\":", "}", "1"), static_cast<std::size_t>(kLimit) * 5},
      {"under a key of a document", "{\"ok\": 1, \"deep\": " + Nested(100000, "[", "]") + "}",
       18 + static_cast<std::size_t>(kLimit) - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected =
        "JSON nested deeper than " + std::to_string(kLimit) + " levels at byte " + std::to_string(c.byte);
    EXPECT_EQ(Refusal([&] { engine::json::Parse(c.text); }), expected);
    Numbers record;
    EXPECT_EQ(Refusal([&] { engine::json::FromJsonOverwrite(c.text, record); }), expected);
  }
}

TEST(JsonLimits, NestingUpToTheLimitParsesAndSurvivesCopies) {
  auto doc = engine::json::Parse(Nested(kLimit, "[", "]"));
  nlohmann::json copy = doc;  // recursive copy, compare and dump stay within the limit
  EXPECT_EQ(copy, doc);
  EXPECT_EQ(copy.dump().size(), static_cast<std::size_t>(kLimit) * 2);
  // Brackets inside strings are text, whatever their number, escaped quotes included.
  std::string inString = "[\"" + std::string(100000, '[') + "\\\"" + std::string(100000, '{') + "\"]";
  EXPECT_EQ(engine::json::Parse(inString)[0].get<std::string>().size(), 200001u);
  auto keyed = engine::json::Parse("{\"[[[\\\\\": " + Nested(kLimit - 1, "[", "]") + "}");
  EXPECT_TRUE(keyed.contains("[[[\\"));
}
