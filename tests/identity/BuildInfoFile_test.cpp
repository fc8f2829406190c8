// A rejected buildinfo.json is one error naming the file, whatever the
// reason: a syntax error, a number out of range, nesting past the limit or a
// field of the wrong type.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/errors.h"
#include "identity/Build.h"
#include "identity/IdentityTestPackage.h"

namespace {

struct FileCase {
  std::string document;
  std::string reason;
};

// gtest finds this by argument-dependent lookup, so it has to share FileCase's namespace. It
// prints the start of the reason, as one document holds 2000 brackets.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.reason.substr(0, 40); }

// Has a name of its own so that the expected byte offset can be computed from its length.
constexpr std::string_view kDeepPrefix = R"({"buildType": "dev", "thirdParty": )";

// In the nested case the outer object is level 1, so bracket n opens level n + 1 at offset size +
// n - 1. The 512th bracket opens level 513, the first past the limit, at size + 511.
const FileCase kCases[] = {
    {R"({"buildType": "dev", )",
     "malformed JSON at byte 22: [json.exception.parse_error.101] parse error at line 1, column 22: syntax error "
     "while parsing object key - unexpected end of input; expected string literal"},
    {R"({"android": {"buildNo": 1e400}})",
     "number out of range: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
    {std::string(kDeepPrefix) + std::string(1000, '[') + std::string(1000, ']') + "}",
     "JSON nested deeper than 512 levels at byte " + std::to_string(kDeepPrefix.size() + 511)},
    {R"({"jumpSDK": "yes"})", "$.jumpSDK: expected true or false, got string"},
};

class BuildInfoFile : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { Build::ResetForTests(); }
  void TearDown() override { Build::ResetForTests(); }
  IdentityTestPackage package_{"1.2.3"};
};

}  // namespace

// The whole text is compared, so the file name must appear exactly once, in front of the reason.
TEST_P(BuildInfoFile, RejectionNamesTheFile) {
  package_.WriteBuildInfo(GetParam().document);
  try {
    Build::LoadBuildInfo();
    ADD_FAILURE() << "accepted";
  } catch (const engine::FormatError& e) {
    EXPECT_EQ(std::string(e.what()), "StreamingAssets buildinfo.json: " + GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, BuildInfoFile, ::testing::ValuesIn(kCases));
