#include "identity/CommonVersionInfo.h"

#include <gtest/gtest.h>

#include "engine/assets/DataAsset.h"
#include "engine/assets/Resources.h"
#include "engine/base/errors.h"
#include "identity/IdentityTestPackage.h"

TEST(CommonVersionInfo, LoadsFromPackedResources) {
  IdentityTestPackage package("1.2.3");
  package.Write("Resources/CommonVersionInfo.asset.json", R"({"$type": "CommonVersionInfo", "hash": "abc123"})");
  auto info = engine::Resources::Load<CommonVersionInfo>("CommonVersionInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->hash, "abc123");
}

TEST(CommonVersionInfo, MissingHashKeyLeavesItAbsent) {
  IdentityTestPackage package("1.2.3");
  package.Write("Resources/CommonVersionInfo.asset.json", R"({"$type": "CommonVersionInfo"})");
  auto info = engine::Resources::Load<CommonVersionInfo>("CommonVersionInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->hash, std::nullopt);
}

TEST(CommonVersionInfo, MissingOrForeignResourceIsNull) {
  IdentityTestPackage package("1.2.3");
  EXPECT_EQ(engine::Resources::Load<CommonVersionInfo>("CommonVersionInfo"), nullptr);
  package.Write("Resources/CommonVersionInfo.asset.json", R"({"$type": "AssetBundleMap", "hash": "abc"})");
  EXPECT_EQ(engine::Resources::Load<CommonVersionInfo>("CommonVersionInfo"), nullptr);
}

TEST(CommonVersionInfo, WrongFieldTypeNamesTheFile) {
  IdentityTestPackage package("1.2.3");
  package.Write("Resources/CommonVersionInfo.asset.json", R"({"$type": "CommonVersionInfo", "hash": 12})");
  try {
    engine::Resources::Load<CommonVersionInfo>("CommonVersionInfo");
    FAIL() << "no error";
  } catch (const engine::FormatError& e) {
    EXPECT_EQ(std::string(e.what()),
              (package.root() / "Resources/CommonVersionInfo.asset.json").string() +
                  ": $.hash: expected a string or null, got integer");
  }
}

TEST(CommonVersionInfo, WrittenFormReadsBack) {
  CommonVersionInfo info;
  info.hash = "ff00";
  auto text = engine::WriteDataAsset(info);
  auto back = engine::ReadDataAsset<CommonVersionInfo>(text, "test");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->hash, "ff00");
  EXPECT_EQ(text.find("\"$type\": \"CommonVersionInfo\""), 4u);
}
