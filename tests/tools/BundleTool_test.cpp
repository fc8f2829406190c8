#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/bundle/AssetBundle.h"
#include "engine/net/Sha256.h"
#include "engine/net/Signature.h"
#include "support/TempDir.h"
#include "tools/ToolRun.h"

namespace fs = std::filesystem;

namespace {

using tooltest::ReadAll;
using tooltest::ToolRun;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class BundleTool : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::AssetBundle::ResetForTests();
    fs::create_directories(dir_ / "out");
  }

  ToolRun Tool(const std::string& args) { return tooltest::RunTool("starthost-bundle", args, dir_); }
  std::string P(const std::string& relative) { return (dir_ / relative).string(); }

  testsupport::TempDir tmp_{"starthost-bundle-tool"};
  const fs::path dir_ = tmp_.path();
};

TEST_F(BundleTool, PacksAFolderIntoABundleTheEngineOpens) {
  Write(dir_ / "src/QVGameBase.dll.bytes", "answer = 42\n");
  Write(dir_ / "src/AssetBundleMap.asset", R"({"$type": "AssetBundleMap", "list": []})");
  Write(dir_ / "src/Scenes/LaunchScene.scene.json", R"({"objects": []})");
  Write(dir_ / "src/notes/readme.txt", "");
  ToolRun pack = Tool("pack " + P("src") + " " + P("out/common"));
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(pack.out, "");
  EXPECT_EQ(pack.err, "");

  ToolRun list = Tool("list " + P("out/common"));
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out,
            "AssetBundleMap.asset\tAssetBundleMap\n"
            "QVGameBase.dll.bytes\tTextAsset\n"
            "Scenes/LaunchScene.scene.json\tScene\n"
            "notes/readme.txt\tTextAsset\n");

  auto bundle = engine::AssetBundle::LoadFromFile(P("out/common"));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadTextAssetBytes("QVGameBase.dll.bytes"), Bytes("answer = 42\n"));
  EXPECT_EQ(bundle->LoadSceneText("LaunchScene"), R"({"objects": []})");
  bundle->Unload(false);

  // Equal input packs to equal bytes, so a signature stays valid across builds.
  ASSERT_EQ(Tool("pack " + P("src") + " " + P("out/again")).status, 0);
  EXPECT_EQ(ReadAll(P("out/common")), ReadAll(P("out/again")));
}

TEST_F(BundleTool, BadInputFailsClearlyAndLeavesOutputAlone) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // relative to src
    std::string err;  // with "@" standing for the src folder
  };
  const Case cases[] = {
      {"missing folder", {}, "error: no such folder: @\n"},
      {"asset not JSON", {{"m.asset", "{"}}, "error: @/m.asset: bad .asset JSON: not valid JSON\n"},
      {"asset not an object", {{"m.asset", "[]"}},
       "error: @/m.asset: bad .asset JSON: not an object\n"},
      {"asset without type", {{"m.asset", R"({"a": 1})"}},
       "error: @/m.asset: bad .asset JSON: no \"$type\" text\n"},
      {"reserved name", {{"__manifest.json", "{}"}},
       "error: @/__manifest.json: the name is reserved for the manifest\n"},
      {"two scenes of one name", {{"a/S.scene.json", "{}"}, {"b/S.scene.json", "{}"}},
       "error: two scenes named \"S\": a/S.scene.json and b/S.scene.json\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dir_ / "src");
    for (const auto& [name, text] : c.files) Write(dir_ / "src" / name, text);
    Write(dir_ / "out/previous", "stored before");
    ToolRun run = Tool("pack " + P("src") + " " + P("out/previous"));
    EXPECT_EQ(run.status, 1);
    std::string err = c.err;
    for (auto at = err.find('@'); at != std::string::npos; at = err.find('@'))
      err.replace(at, 1, P("src"));
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(ReadAll(P("out/previous")), "stored before");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
    fs::remove(P("out/previous"));
    ToolRun fresh = Tool("pack " + P("src") + " " + P("out/new"));
    EXPECT_EQ(fresh.status, 1);
    EXPECT_FALSE(fs::exists(P("out/new")));
  }
}

TEST_F(BundleTool, UnreadableFileFailsThePack) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write(dir_ / "src/secret.bytes", "x");
  fs::permissions(dir_ / "src/secret.bytes", fs::perms::none);
  ToolRun run = Tool("pack " + P("src") + " " + P("out/b"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "error: cannot read " + P("src/secret.bytes") + ": Permission denied\n");
  EXPECT_FALSE(fs::exists(P("out/b")));
}

TEST_F(BundleTool, ListRefusesWhatIsNotABundle) {
  Write(dir_ / "plain.txt", "hello");
  ToolRun run = Tool("list " + P("plain.txt"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "error: AssetBundle: " + P("plain.txt") +
                         ": not a valid zip archive (Not a zip archive)\n"
                         "error: cannot open " + P("plain.txt") + " as a bundle\n");
}

TEST_F(BundleTool, KeygenAndSignMakeSignaturesTheEngineVerifies) {
  ToolRun keygen = Tool("keygen --private " + P("key") + " --public " + P("key.pub"));
  ASSERT_EQ(keygen.status, 0) << keygen.err;
  struct stat st{};
  ASSERT_EQ(::stat(P("key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Write(dir_ / "src/a.bytes", "code");
  ASSERT_EQ(Tool("pack " + P("src") + " " + P("out/common")).status, 0);
  ToolRun sign = Tool("sign " + P("out/common") + " --hash v2 --key " + P("key"));
  ASSERT_EQ(sign.status, 0) << sign.err;
  ASSERT_TRUE(sign.out.ends_with("\n"));
  std::string signature = sign.out.substr(0, sign.out.size() - 1);
  std::string publicKey = keygen.out;  // the raw key as app.json carries it
  ASSERT_TRUE(publicKey.ends_with("\n"));
  publicKey.pop_back();

  std::string bytes = ReadAll(P("out/common"));
  auto holds = [&](const std::string& body, const std::string& hash) {
    engine::Sha256 sha;
    sha.Update(body);
    std::string why;
    return engine::VerifyBundleSignature(signature, publicKey, hash, static_cast<std::int64_t>(body.size()),
                                         sha.FinishHex(), &why);
  };
  EXPECT_TRUE(holds(bytes, "v2"));
  EXPECT_FALSE(holds(bytes, "v3")) << "the tag is signed";
  bytes[bytes.size() / 2] ^= 1;
  EXPECT_FALSE(holds(bytes, "v2"));

  // Keys are never overwritten.
  std::string before = ReadAll(P("key"));
  ToolRun again = Tool("keygen --private " + P("key") + " --public " + P("other.pub"));
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "error: " + P("key") + " exists; a key is never overwritten\n");
  EXPECT_EQ(ReadAll(P("key")), before);
  EXPECT_FALSE(fs::exists(P("other.pub")));
}

TEST_F(BundleTool, SignRefusesAMalformedKey) {
  Write(dir_ / "file", "data");
  Write(dir_ / "bad.key", "not a key\n");
  ToolRun run = Tool("sign " + P("file") + " --hash h --key " + P("bad.key"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "error: " + P("bad.key") + ": not a PEM private key (PKCS#8)\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
