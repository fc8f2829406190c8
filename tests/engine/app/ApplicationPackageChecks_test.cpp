// app.json of a broken or hostile package: numbers out of range and deep
// nesting are one FormatError naming the file, and an identifier that could
// lead a folder made from it out of the data folder is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/base/errors.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

// Each test writes its own app.json into the temporary folder and reads it back through
// ReadPackage. Refusal reduces the result to one string, so a test can compare acceptance and the
// full error text in the same way.
class ApplicationPackageChecks : public ::testing::Test {
 protected:
  // The FormatError of reading a package whose app.json is text.
  std::string Refusal(const std::string& text) {
    // The unnamed stream closes at the end of the statement, so ReadPackage sees the whole text.
    // Truncating lets one test call this repeatedly.
    std::ofstream(tmp_.path() / "app.json", std::ios::binary | std::ios::trunc) << text;
    try {
      engine::Application::ReadPackage(tmp_.path(), "");
    } catch (const engine::FormatError& e) {
      return e.what();
    }
    // Other exception types are not caught, so they fail the test instead of passing as a refusal.
    return "accepted";
  }
  std::string File() const { return (tmp_.path() / "app.json").string(); }
  // The argument is a complete JSON string including its quotes, so a case can contain JSON
  // escapes.
  static std::string WithIdentifier(const std::string& quoted) {
    return R"({"version": "1.2.3", "identifier": )" + quoted + "}";
  }

  testsupport::TempDir tmp_{"starthost-app"};
};

// Nested(2) gives "[[]]".
std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

}  // namespace

TEST_F(ApplicationPackageChecks, OutOfRangeNumbersAndDeepNestingAreOneErrorNamingTheFile) {
  constexpr std::string_view kDeepPrefix = R"({"version": "1.2.3", "identifier": "a.b", "deep": )";
  struct Case {
    std::string text;
    std::string reason;
  };
  // The opening brace of the prefix is level 1, so 511 brackets reach level 512 and the next one
  // is too deep. That bracket has the zero-based offset prefix size + 511, which is the byte the
  // message names.
  const Case cases[] = {
      {R"({"version": "1.2.3", "identifier": "a.b", "big": 1e400})",
       "number out of range: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
      {std::string(kDeepPrefix) + Nested(200000) + "}",
       "JSON nested deeper than 512 levels at byte " + std::to_string(kDeepPrefix.size() + 511)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(Refusal(c.text), File() + ": " + c.reason);
  }
}

class IdentifierRefused : public ApplicationPackageChecks, public ::testing::WithParamInterface<const char*> {};

TEST_P(IdentifierRefused, AsABadPackage) {
  // The message ends with the value in its JSON form: the parameter is appended with its quotes
  // and escapes, so a line break shows as \n and cannot split the message.
  EXPECT_EQ(Refusal(WithIdentifier(GetParam())),
            File() + ": \"identifier\" must be a reverse-domain name (letters, digits, \"-\" and \"_\" between single "
                     "dots): " + GetParam());
}

// GoogleTest needs unique test names, and the leading index keeps them apart even if CaseName
// gives the same text for two identifiers.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, IdentifierRefused,
    ::testing::Values(R"("../../x")", R"("..")", R"(".")", R"("")", R"("com..example")", R"(".com.example")",
                      R"("com.example.")", R"("com/example")", R"("/abs")", R"("com\\example")", R"("com example")",
                      R"("com.exämple")", R"("a\nb")", R"("com.example/../../x")", R"("~")", R"("a:b")"),
    [](const auto& info) { return std::to_string(info.index) + "_" + testsupport::CaseName(info.param); });

TEST_F(ApplicationPackageChecks, ReverseDomainIdentifiersAreAccepted) {
  // A single label such as "i" and labels starting with a digit, as in "0.9", are valid too.
  for (const char* id : {"com.example.starthost", "i", "x.y", "com.Example-Game_2.a1", "0.9"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Refusal(WithIdentifier("\"" + std::string(id) + "\"")), "accepted");
    // This reads the app.json that Refusal has just written, so it has to come second.
    EXPECT_EQ(engine::Application::ReadPackage(tmp_.path(), "").identifier, id);
  }
}
