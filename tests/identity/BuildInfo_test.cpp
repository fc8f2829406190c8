/*
 * Checks the defaults of a new build record, then fills it from JSON and writes it back.
 */
#include "identity/BuildInfo.h"

#include <gtest/gtest.h>

#include "engine/base/json.h"

// Absent and false differ here: buildType has no value, while jumpSDK is a plain false.
TEST(BuildInfo, NewRecordHasEverythingAbsent) {
  Meta::BuildInfo info;
  EXPECT_EQ(info.buildType, std::nullopt);
  EXPECT_FALSE(info.jumpSDK);
  EXPECT_EQ(info.ios, nullptr);
  EXPECT_EQ(info.android, nullptr);
  EXPECT_EQ(info.thirdParty, nullptr);
}

TEST(BuildInfo, EveryKeyFillsItsField) {
  Meta::BuildInfo info;
  // "BuildType" comes last and differs only in case. Were it matched loosely, buildType would end
  // up as "x"; instead it is ignored and missing from the written record.
  engine::json::FromJsonOverwrite(R"({"buildType": "cehua", "jumpSDK": true, "ios": {"buildNo": 12},
      "android": {"buildNo": 34}, "thirdParty": {"adjust": {"envSandbox": true}}, "BuildType": "x"})",
                                  info);
  EXPECT_EQ(info.buildType, "cehua");
  EXPECT_TRUE(info.jumpSDK);
  ASSERT_TRUE(info.ios && info.android && info.thirdParty && info.thirdParty->adjust);
  EXPECT_EQ(info.ios->buildNo, 12);
  EXPECT_EQ(info.android->buildNo, 34);
  EXPECT_TRUE(info.thirdParty->adjust->envSandbox);
  EXPECT_EQ(engine::json::ToJson(info),
            nlohmann::json::parse(R"({"buildType": "cehua", "jumpSDK": true, "ios": {"buildNo": 12},
      "android": {"buildNo": 34}, "thirdParty": {"adjust": {"envSandbox": true}}})"));
}
