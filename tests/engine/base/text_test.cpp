/*
 * Exercises the text helpers: splitting, strict integer parsing, trimming, placeholder formatting,
 * and lower-casing and comparing by culture. The first four groups are mostly tables of input and
 * expected result, with no state between cases. The culture tests depend on a current culture
 * shared by the whole process, so their fixture saves it before each test and restores it
 * afterwards.
 */
#include "engine/base/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineTestFolder.h"
#include "engine/base/ResetForTests.h"
#include "engine/base/errors.h"

using namespace engine::text;

TEST(TextSplit, KeepsEveryEmptyPiece) {
  struct Case {
    const char* text;
    char sep;
    std::vector<std::string> parts;
  };
  // The number of pieces is the number of separators plus one: ",a," has two and gives "", "a",
  // "". An empty text therefore yields one empty piece, not an empty list.
  const Case cases[] = {
      {"a,,b", ',', {"a", "", "b"}},
      {"", ',', {""}},
      {",", ',', {"", ""}},
      {",a,", ',', {"", "a", ""}},
      {"abc", ',', {"abc"}},
      {"1..3", '.', {"1", "", "3"}},
      {"1.2.3.", '.', {"1", "2", "3", ""}},
      {" a . b ", '.', {" a ", " b "}},  // nothing trimmed
      {"\xC3\xA9.\xC3\xA9", '.', {"\xC3\xA9", "\xC3\xA9"}},
      {"a_b=c_d", '=', {"a_b", "c_d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Split(c.text, c.sep), c.parts);
  }
}

// value counts only when kind is Value; the other kinds pass 0 as a filler. Format means the text
// is no decimal number, Overflow that it is one but does not fit.
struct ParseCase {
  const char* text;
  enum Kind { Value, Format, Overflow } kind;
  std::int64_t value;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it the struct would appear as raw bytes, including a pointer that can differ between runs.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << CaseName(c.text); }

class TextParseInt32 : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TextParseInt32, AcceptsOnlyTheDecimalForm) {
  const auto& c = GetParam();
  switch (c.kind) {
    case ParseCase::Value:
      // The expected value is 64 bits wide, so the 32-bit result is widened for the comparison and
      // nothing is cut off.
      EXPECT_EQ(ParseInt32(c.text), c.value);
      break;
    case ParseCase::Format:
      EXPECT_THROW(ParseInt32(c.text), engine::FormatError);
      break;
    case ParseCase::Overflow:
      EXPECT_THROW(ParseInt32(c.text), engine::OverflowError);
      break;
  }
}

// ASCII white space around the number and one sign directly before the digits are accepted.
// Leading zeros do not count towards overflow: "-0002147483648" is still the int32 minimum. Form
// and range are told apart, so " +2147483648 " is an overflow while "1e3" is a format error.
// Non-ASCII spaces and digits are refused, although Trim does remove the no-break space.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextParseInt32,
    ::testing::Values(ParseCase{"0", ParseCase::Value, 0}, ParseCase{"+0", ParseCase::Value, 0},
                      ParseCase{"-0", ParseCase::Value, 0}, ParseCase{"42", ParseCase::Value, 42},
                      ParseCase{"  42  ", ParseCase::Value, 42}, ParseCase{"\t\n\v\f\r42\r\n", ParseCase::Value, 42},
                      ParseCase{"+42", ParseCase::Value, 42}, ParseCase{" -42 ", ParseCase::Value, -42},
                      ParseCase{"0000000000000000000042", ParseCase::Value, 42},
                      ParseCase{"2147483647", ParseCase::Value, 2147483647},
                      ParseCase{"-2147483648", ParseCase::Value, -2147483648LL},
                      ParseCase{"-0002147483648", ParseCase::Value, -2147483648LL},
                      ParseCase{"2147483648", ParseCase::Overflow, 0},
                      ParseCase{"-2147483649", ParseCase::Overflow, 0},
                      ParseCase{"99999999999999999999999", ParseCase::Overflow, 0},
                      ParseCase{" +2147483648 ", ParseCase::Overflow, 0}, ParseCase{"", ParseCase::Format, 0},
                      ParseCase{"   ", ParseCase::Format, 0}, ParseCase{"+", ParseCase::Format, 0},
                      ParseCase{"-", ParseCase::Format, 0}, ParseCase{"+-1", ParseCase::Format, 0},
                      ParseCase{"--1", ParseCase::Format, 0}, ParseCase{"- 1", ParseCase::Format, 0},
                      ParseCase{"1 2", ParseCase::Format, 0}, ParseCase{"12a", ParseCase::Format, 0},
                      ParseCase{"0x10", ParseCase::Format, 0}, ParseCase{"1e3", ParseCase::Format, 0},
                      ParseCase{"1.0", ParseCase::Format, 0}, ParseCase{"1,000", ParseCase::Format, 0},
                      ParseCase{"\xC2\xA0" "1", ParseCase::Format, 0},          // no-break space
                      ParseCase{"1\xE3\x80\x80", ParseCase::Format, 0},          // ideographic space
                      ParseCase{"\xEF\xBC\x91", ParseCase::Format, 0},          // fullwidth digit one
                      ParseCase{"\xD9\xA3", ParseCase::Format, 0}));             // Arabic-Indic three

TEST(TextParseInt64, RangeIsSixtyFourBits) {
  EXPECT_EQ(ParseInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(ParseInt64("-9223372036854775808"), INT64_MIN);
  // One past the int32 maximum: an overflow for ParseInt32, an ordinary value here.
  EXPECT_EQ(ParseInt64(" 2147483648 "), 2147483648LL);
  EXPECT_THROW(ParseInt64("9223372036854775808"), engine::OverflowError);
  EXPECT_THROW(ParseInt64("-9223372036854775809"), engine::OverflowError);
  EXPECT_THROW(ParseInt64(""), engine::FormatError);
  EXPECT_THROW(ParseInt64("1_0"), engine::FormatError);
}

TEST(TextTrim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // Some literals are split, as in "\x80" "a", because a hex escape takes in every hex digit that
  // follows; written together, the letter a would become part of the escape.
  const Case cases[] = {
      {" a ", "a"},
      {"\t\r\n a\n", "a"},
      {"\xE3\x80\x80" "a\xE3\x80\x80", "a"},                   // U+3000
      {"\xC2\xA0" "a\xC2\xA0", "a"},                           // U+00A0
      {"\xE2\x80\xA8\xC2\x85\xE2\x80\x83 a b \xE2\x80\xAF", "a b"},  // U+2028, U+0085, U+2003, U+202F
      {"a \xE3\x80\x80 b", "a \xE3\x80\x80 b"},               // inner space kept
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},               // U+200B is not white space
      {"\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a"},               // nor U+FEFF
      {"\xE3\x80\x80 \xC2\xA0", ""},
      {"", ""},
      {"\xFF a ", "\xFF a"},  // stops at a broken byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Trim(c.text), c.trimmed);
  }
}

TEST(TextFormat, ReplacesPlaceholdersAndDoubledBraces) {
  EXPECT_EQ(Format("{0}", "x"), "x");
  EXPECT_EQ(Format("{0}{1}{0}", "a", "b"), "aba");
  // Doubled braces are read as literal ones, so no placeholder is left and the argument goes
  // unused without an error.
  EXPECT_EQ(Format("{{0}}", "x"), "{0}");
  EXPECT_EQ(Format("a}}b{{c"), "a}b{c");
  EXPECT_EQ(Format("{0}", "{1}"), "{1}");  // arguments are not formats
  EXPECT_EQ(Format("v{0}r{1}", 1, -5), "v1r-5");
  // An optional without a value is formatted as empty text.
  EXPECT_EQ(Format("[{0}]", std::optional<std::string>()), "[]");
  EXPECT_EQ(Format("{00}", "x"), "x");
  // Needs eleven arguments to show that the index is read as the number 10, not as 1 followed by a
  // stray 0.
  EXPECT_EQ(Format("{10}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), "10");
  EXPECT_EQ(Format("https://h/{0}/{1}/{2}", "android", "1.2.3", 45), "https://h/android/1.2.3/45");
  EXPECT_EQ(Format("no placeholders"), "no placeholders");
}

TEST(TextFormat, RejectsMissingArgumentsAndUnpairedBraces) {
  // Each format gets the single argument "x", so 0 is the only valid index. "{0}}" is a
  // placeholder followed by a lone brace, and "{{{" an escaped brace followed by an unclosed one.
  // Alignment and format suffixes such as "{0,5}" and "{0:x}" are not supported.
  const char* bad[] = {"{1}", "{0}{2}", "{", "}", "{0", "a}b", "{}", "{a}", "{0}}", "{ 0}", "{0,5}", "{0:x}", "{-1}",
                       "{{{"};
  for (const char* format : bad) {
    SCOPED_TRACE(format);
    EXPECT_THROW(Format(format, "x"), engine::FormatError);
  }
  EXPECT_THROW(Format("{0}"), engine::FormatError);
  try {
    Format("{1}", "x");
    FAIL();
  } catch (const engine::FormatError& e) {
    // The message has to quote the placeholder that has no argument.
    EXPECT_NE(std::string(e.what()).find("{1}"), std::string::npos) << e.what();
  }
}

// Without the restore, a culture set by one test would change sorting and lower-casing in the
// tests that run after it.
class TextCulture : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CurrentCulture(); }
  void TearDown() override { SetCurrentCulture(saved_); }
  std::string saved_;
};

TEST_F(TextCulture, LowerCaseFollowsTheCulture) {
  SetCurrentCulture("tr_TR");
  EXPECT_EQ(CurrentCulture(), "tr_TR");
  EXPECT_EQ(ToLower("I"), "\xC4\xB1");        // dotless i
  EXPECT_EQ(ToLower("\xC4\xB0"), "i");        // capital I with dot
  SetCurrentCulture("en_US");
  // The accented capital takes two bytes in UTF-8, so a conversion byte by byte over ASCII would
  // leave it unchanged.
  EXPECT_EQ(ToLower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(ToLower("ABC-123"), "abc-123");
}

TEST_F(TextCulture, SortFollowsTheCulture) {
  std::vector<std::string> words = {"z", "\xC3\xA4", "a", "b"};
  // Sorts a fresh copy under whatever culture is current when it is called, so the same lambda
  // gives a different order after each switch. German places the umlaut next to a, Swedish after
  // z.
  auto sorted = [&] {
    auto copy = words;
    // Compare returns a negative, zero or positive number, while the sort needs a strict "less
    // than", hence the test against 0.
    std::stable_sort(copy.begin(), copy.end(), [](const auto& x, const auto& y) { return Compare(x, y) < 0; });
    return copy;
  };
  SetCurrentCulture("de_DE");
  EXPECT_EQ(sorted(), (std::vector<std::string>{"a", "\xC3\xA4", "b", "z"}));
  SetCurrentCulture("sv_SE");
  EXPECT_EQ(sorted(), (std::vector<std::string>{"a", "b", "z", "\xC3\xA4"}));
  EXPECT_EQ(Compare("abc", "abc"), 0);
  EXPECT_NE(Compare("a", "A"), 0);  // default strength tells case apart
  EXPECT_LT(Compare("a", "B"), 0);  // unlike byte order
}

// Prefixes are matched by collation and not by bytes, so a match may differ from the prefix in
// length and encoding. Callers must not cut off prefix.size() bytes after a positive answer: the
// accent case below matches three bytes of prefix against two bytes of text.
TEST_F(TextCulture, PrefixTestUsesCollation) {
  SetCurrentCulture("en_US");
  EXPECT_TRUE(StartsWith("abc", "ab"));
  EXPECT_TRUE(StartsWith("abc", ""));
  EXPECT_TRUE(StartsWith("", ""));
  EXPECT_FALSE(StartsWith("ab", "abc"));
  // Ignoring accent encoding does not mean ignoring case.
  EXPECT_FALSE(StartsWith("Abc", "a"));
  EXPECT_TRUE(StartsWith("\xC3\xA9t\xC3\xA9", "e\xCC\x81"));  // precomposed vs combining accent
  EXPECT_TRUE(StartsWith("\xC2\xAD" "abc", "abc"));          // soft hyphen is ignorable
  EXPECT_FALSE(StartsWith("xabc", "abc"));
}

TEST_F(TextCulture, ResetGoesBackToTheCultureTheProcessStartedWith) {
  SetCurrentCulture("tr_TR");
  engine::base::ResetForTests();
  // saved_ equals the starting culture only as long as the tests that ran earlier put theirs back.
  EXPECT_EQ(CurrentCulture(), saved_);
}

TEST_F(TextCulture, UnknownCultureStillWorks) {
  // An unknown name must not throw; plain ASCII text is still expected to compare, lower-case and
  // match in the usual way.
  SetCurrentCulture("xx_NOWHERE");
  EXPECT_LT(Compare("a", "b"), 0);
  EXPECT_EQ(ToLower("ABC"), "abc");
  EXPECT_TRUE(StartsWith("abc", "a"));
}
