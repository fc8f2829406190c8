/*
 * Checks the plain value types: arithmetic and equality of vectors, hashes that agree with
 * equality, and enum values parsed from their names.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/query/HashSet.h"
#include "engine/query/Query.h"
#include "engine/values/AnimationClipInfo.h"
#include "engine/values/Quaternion.h"
#include "engine/values/SystemLanguage.h"
#include "engine/values/Vector3.h"

using engine::Vector3;

TEST(Vector3, Arithmetic) {
  const Vector3 a{1.0f, 2.0f, 3.0f};
  const Vector3 b{0.5f, -1.0f, 4.0f};
  EXPECT_EQ(a + b, (Vector3{1.5f, 1.0f, 7.0f}));
  EXPECT_EQ(a - b, (Vector3{0.5f, 3.0f, -1.0f}));
  EXPECT_EQ(a * 2.0f, (Vector3{2.0f, 4.0f, 6.0f}));
  EXPECT_EQ(2.0f * a, a * 2.0f);
  EXPECT_NE(a, b);
}

// Equal values hash alike, +0 and -0 included, so hash sets and
// dictionaries of each value kind hold one entry per value.
TEST(ValueTypes, EqualValuesHashAlike) {
  // -0.0f equals 0.0f but has other bits, so a hash over the raw bytes would put equal vectors in
  // different buckets.
  EXPECT_EQ(std::hash<Vector3>{}({0.0f, 1.0f, 2.0f}), std::hash<Vector3>{}({-0.0f, 1.0f, 2.0f}));
  // The first two vectors are equal, so three values make 2 entries.
  EXPECT_EQ((engine::HashSet<Vector3>{{0.0f, 0.0f, 1.0f}, {-0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}}).Count(), 2);
  EXPECT_EQ(engine::Quaternion::Identity(), (engine::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ((engine::HashSet<engine::Quaternion>{engine::Quaternion::Identity(), {0.0f, 0.0f, 0.0f, 1.0f}}).Count(),
            1);
  const engine::AnimationClipInfo run{"run", 0.5f};
  EXPECT_EQ(run, (engine::AnimationClipInfo{"run", 0.5f}));
  EXPECT_NE(run, (engine::AnimationClipInfo{"run", 1.0f}));
  EXPECT_NE(run, (engine::AnimationClipInfo{"Run", 0.5f}));
  // Name and length both count: the two "run" entries merge and "walk" stays, which makes 2.
  EXPECT_EQ((engine::HashSet<engine::AnimationClipInfo>{run, {"run", 0.5f}, {"walk", 0.5f}}).Count(), 2);
}

TEST(SystemLanguage, ParsesByExactName) {
  engine::SystemLanguage language = engine::SystemLanguage::Unknown;
  EXPECT_TRUE(engine::query::TryParseEnum(std::string_view("Japanese"), language));
  EXPECT_EQ(language, engine::SystemLanguage::Japanese);
  EXPECT_FALSE(engine::query::TryParseEnum(std::string_view("japanese"), language));
  // A failed parse overwrites the output: Japanese from the call before is gone, so a caller
  // cannot preset a default.
  EXPECT_EQ(language, engine::SystemLanguage::Unknown);
  // Takes in the whole table, so two entries sharing a name but not a value would fail here.
  for (const auto& entry : engine::EnumNames<engine::SystemLanguage>::table) {
    EXPECT_EQ(engine::ParseEnumName<engine::SystemLanguage>(entry.name), entry.value) << entry.name;
  }
}
