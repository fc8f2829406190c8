#include "roster/Combination.h"

#include <gtest/gtest.h>

#include "engine/base/errors.h"
#include "support/CaseName.h"

namespace {

using roster::Combination;

struct CanonicalCase {
  const char* text;
  const char* canonical;
};

class CanonicalForm : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalForm, SharingRuleGivesTheCompiledFormsCombination) {
  Combination parsed = Combination::Parse(GetParam().text);
  EXPECT_EQ(parsed.Canonical().Text(), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CanonicalForm,
    ::testing::Values(
        // References share the object form, whatever their declared type.
        CanonicalCase{"list<object(string)>", "list<object>"},
        CanonicalCase{"hash-set<object(entity)>", "hash-set<object>"},
        CanonicalCase{"linked-list<object(scene-object)>", "linked-list<object>"},
        CanonicalCase{"list<dictionary<Enum, int32>>", "list<object>"},
        CanonicalCase{"list<object(dictionary<Enum, object(entity-interface)>)>", "list<object>"},
        // int32-backed enumerations share Enum; other enumerations stay themselves.
        CanonicalCase{"hash-set<Enum(BadgeType)>", "hash-set<Enum>"},
        CanonicalCase{"list<enum(int32)>", "list<Enum>"},
        CanonicalCase{"list<enum(int64)>", "list<enum(int64)>"},
        CanonicalCase{"list<enum(uint8)>", "list<enum(uint8)>"},
        CanonicalCase{"tuple<object(string), Enum(SystemLanguage)>", "tuple<object, Enum>"},
        // At any depth inside value types; value kinds stay.
        CanonicalCase{"list<key-value-pair<int32, object(string)>>", "list<key-value-pair<int32, object>>"},
        CanonicalCase{"list<value-tuple<enum(int32), int32>>", "list<value-tuple<Enum, int32>>"},
        CanonicalCase{"dictionary<int32, AttenuationAttackHitInfo>", "dictionary<int32, AttenuationAttackHitInfo>"},
        CanonicalCase{"tuple<Vector3, Vector3, Quaternion>", "tuple<Vector3, Vector3, Quaternion>"},
        // The text form is free about white space and writes ", " itself.
        CanonicalCase{"  order-by-descending < object ,float64 >  ", "order-by-descending<object, float64>"},
        CanonicalCase{"to-dictionary<object,Enum,int32>", "to-dictionary<object, Enum, int32>"},
        CanonicalCase{"construct-target-id", "construct-target-id"}),
    [](const auto& info) { return std::to_string(info.index) + "_" + testsupport::CaseName(info.param.text); });

TEST(SharingRule, TwoUsesWithTheSameResultAreOneRequirement) {
  EXPECT_EQ(Combination::Parse("tuple<object(string), Enum(SystemLanguage)>").Canonical(),
            Combination::Parse("tuple<object, Enum>").Canonical());
  EXPECT_NE(Combination::Parse("list<enum(int64)>").Canonical(), Combination::Parse("list<Enum>").Canonical());
}

TEST(SharingRule, AGenericArgumentIsItselfRequiredWhileTheContainerTakesObject) {
  auto texts = [](const char* text) {
    std::vector<std::string> out;
    for (const Combination& c : Combination::Parse(text).Requirements()) out.push_back(c.Text());
    return out;
  };
  EXPECT_EQ(texts("list<dictionary<Enum, int32>>"),
            (std::vector<std::string>{"list<object>", "dictionary<Enum, int32>"}));
  EXPECT_EQ(texts("list<object(grouping<object(string), object(string)>)>"),
            (std::vector<std::string>{"list<object>", "grouping<object, object>"}));
  EXPECT_EQ(texts("sequence<key-value-pair<int32, object(string)>>"),
            (std::vector<std::string>{"sequence<key-value-pair<int32, object>>", "key-value-pair<int32, object>"}));
  EXPECT_EQ(texts("list<list<list<int32>>>"),
            (std::vector<std::string>{"list<object>", "list<int32>"}));
  EXPECT_EQ(texts("order-by<object, float64>"), (std::vector<std::string>{"order-by<object, float64>"}));
}

TEST(TextForm, TextWritesTheDeclaredTypesBack) {
  EXPECT_EQ(Combination::Parse("list<object( string )>").Text(), "list<object(string)>");
  EXPECT_EQ(Combination::Parse("list<dictionary<Enum,int32>>").Text(), "list<object(dictionary<Enum, int32>)>");
  EXPECT_EQ(roster::ParseKind("enum(int64)").Text(), "enum(int64)");
  EXPECT_EQ(roster::ParseKind("key-value-pair<Enum(BadgeType), int32>").Canonical().Text(),
            "key-value-pair<Enum, int32>");
}

struct BadText {
  const char* text;
  const char* message;  // part of the error
};

class TextThatDoesNotParse : public ::testing::TestWithParam<BadText> {};

TEST_P(TextThatDoesNotParse, FailsWithAFormatErrorSayingWhy) {
  try {
    Combination::Parse(GetParam().text);
    FAIL() << "parsed";
  } catch (const engine::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextThatDoesNotParse,
    ::testing::Values(BadText{"", "a word expected at position 1"},
                      BadText{"frobnicate<int32>", "unknown word 'frobnicate'"},
                      BadText{"list<foo>", "unknown kind 'foo' at position 6"},
                      BadText{"list", "list takes 1 kind, not 0"},
                      BadText{"list<int32, int32>", "list takes 1 kind, not 2"},
                      BadText{"order-by<object>", "order-by takes 2 kinds, not 1"},
                      BadText{"to-dictionary<object>", "to-dictionary takes 2 to 3 kinds, not 1"},
                      BadText{"construct-target-id<int32>", "construct-target-id takes 0 kinds, not 1"},
                      BadText{"engine-event<int32, int32, int32, int32>", "engine-event takes 1 to 3 kinds"},
                      BadText{"list<>", "a kind expected"},
                      BadText{"list<int32", "'>' expected"},
                      BadText{"list<int32>>", "unexpected '>'"},
                      BadText{"list<int32> x", "unexpected 'x'"},
                      BadText{"list<object(>", "a declared type expected"},
                      BadText{"list<object(string>", "')' expected"},
                      BadText{"list<object(key-value-pair<int32, int32>)>", "a value type cannot be declared as object"},
                      BadText{"list<enum(float32)>", "'float32' is not an enumeration's underlying type"},
                      BadText{"list<enum>", "'(' expected"},
                      BadText{"list<select<object, int32>>", "'select' is not a type"},
                      BadText{"list<dictionary<int32>>", "dictionary takes 2 kinds, not 1"},
                      BadText{"list<int32>;", "unexpected ';'"}),
    [](const auto& info) { return std::to_string(info.index) + "_" + testsupport::CaseName(info.param.text); });

}  // namespace
