/*
 * Checks two small value types: TargetID, whose kind is read off the front of its text, and the
 * AttenuationAttackHitInfo record. The prefix cases run as parameters under a fixed culture,
 * because the match follows collation rules. The remaining tests cover null and zero values,
 * equality, hashing and the numbers behind BadgeType.
 */
#include "roster/TargetID.h"

#include <gtest/gtest.h>

#include "engine/base/errors.h"
#include "engine/base/text.h"
#include "roster/AttenuationAttackHitInfo.h"
#include "support/CaseName.h"

namespace {

using UI::Badge::BadgeType;
using UI::Badge::TargetID;

// The text is the input and also the expected id and ToString() result, so only the kind is stated
// separately.
struct IdCase {
  const char* text;
  BadgeType kind;
};

class TargetIDFromText : public ::testing::TestWithParam<IdCase> {
 protected:
  // The culture is set before each case; left to whatever ran earlier, the soft hyphen and accent
  // cases could come out differently.
  void SetUp() override { engine::text::SetCurrentCulture("en_US"); }
};

TEST_P(TargetIDFromText, PrefixGivesTheKindAndTheIdIsTheWholeText) {
  TargetID value(std::string(GetParam().text));
  EXPECT_EQ(value.BadgeType, GetParam().kind);
  EXPECT_EQ(value.id, GetParam().text);
  EXPECT_EQ(value.ToString(), GetParam().text);
}

// Empty text is valid input and gives kind NULL_ with an empty id; only a null text throws.
INSTANTIATE_TEST_SUITE_P(
    Texts, TargetIDFromText,
    ::testing::Values(IdCase{"c#", BadgeType::Cont}, IdCase{"c#mail", BadgeType::Cont},
                      IdCase{"a#", BadgeType::Alert}, IdCase{"a#quest_7", BadgeType::Alert},
                      // The tests are case-sensitive.
                      IdCase{"C#mail", BadgeType::NULL_}, IdCase{"A#quest", BadgeType::NULL_},
                      // The prefix must stand first and whole.
                      IdCase{"xc#", BadgeType::NULL_}, IdCase{" a#", BadgeType::NULL_},
                      IdCase{"c", BadgeType::NULL_}, IdCase{"a", BadgeType::NULL_}, IdCase{"#", BadgeType::NULL_},
                      IdCase{"ca#", BadgeType::NULL_}, IdCase{"", BadgeType::NULL_},
                      // Culture-aware, not ordinal: a soft hyphen is ignorable under collation,
                      // a combining accent is not.
                      IdCase{"c\u00AD#mail", BadgeType::Cont}, IdCase{"c\u0301#", BadgeType::NULL_},
                      // "c#" is tested first.
                      IdCase{"c#a#", BadgeType::Cont}),
    [](const auto& info) { return std::to_string(info.index) + "_" + testsupport::CaseName(info.param.text); });

TEST(TargetID, ANullTextFailsWithTheNullReferenceErrorAndLeavesTheDestinationAsItWas) {
  TargetID destination(std::string("a#kept"));
  // The constructor throws before the assignment starts, which is why the destination keeps its
  // old kind and id.
  EXPECT_THROW(destination = TargetID(std::nullopt), engine::NullReferenceError);
  EXPECT_EQ(destination.BadgeType, BadgeType::Alert);
  EXPECT_EQ(destination.id, "a#kept");
}

TEST(TargetID, ZeroValueHasKindContAndNoIdOrTextForm) {
  TargetID zero;
  // Cont is 0, so a zero value has this kind without any prefix having been matched; the missing
  // id sets it apart from a parsed "c#".
  EXPECT_EQ(zero.BadgeType, BadgeType::Cont);
  EXPECT_FALSE(zero.id.has_value());
  EXPECT_FALSE(zero.ToString().has_value());
  EXPECT_NE(zero, TargetID(std::string("")));
}

TEST(TargetID, EqualityAndHashFollowBothFieldsWithOrdinalIds) {
  TargetID a(std::string("c#x")), b(std::string("c#x"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<TargetID>()(a), std::hash<TargetID>()(b));
  EXPECT_NE(a, TargetID(std::string("c#X")));
  // Parsing "c#x" cannot give kind Alert, so the kind is changed on a copy to vary that field
  // alone.
  TargetID sameIdOtherKind = a;
  sameIdOtherKind.BadgeType = BadgeType::Alert;
  EXPECT_NE(a, sameIdOtherKind);
}

TEST(TargetID, BadgeTypeIsInt32Backed) {
  // The backing type matters to the registry: the Enum rows serve int32-backed enumerations only.
  static_assert(std::is_same_v<std::underlying_type_t<BadgeType>, std::int32_t>);
  // Lua sees these numbers directly, so renumbering would change what scripts read from BadgeType.
  EXPECT_EQ(static_cast<int>(BadgeType::Cont), 0);
  EXPECT_EQ(static_cast<int>(BadgeType::Alert), 1);
  EXPECT_EQ(static_cast<int>(BadgeType::NULL_), 2);
}

TEST(AttenuationAttackHitInfo, FieldsAreReadAndWrittenDirectlyAndCompareAsAValue) {
  Battle::Unit::AttenuationAttackHitInfo hit;
  EXPECT_EQ(hit.AttackIndex, 0);
  EXPECT_EQ(hit.AttackCount, 0);
  hit.AttackIndex = 2;
  hit.AttackCount = 3;
  EXPECT_EQ(hit, (Battle::Unit::AttenuationAttackHitInfo{2, 3}));
  EXPECT_NE(hit, (Battle::Unit::AttenuationAttackHitInfo{3, 2}));
  // Swapped fields must hash apart here. A symmetric mix such as a plain xor would fail, since 2 ^
  // 3 equals 3 ^ 2.
  EXPECT_NE(std::hash<Battle::Unit::AttenuationAttackHitInfo>()(hit),
            std::hash<Battle::Unit::AttenuationAttackHitInfo>()({3, 2}));
}

}  // namespace
