// The publishing step with starthost-bundle: PEM keys, the version record
// line with its signature, and a check of a bundle against a record that
// says why it fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/net/Sha256.h"
#include "engine/net/Signature.h"
#include "support/TempDir.h"
#include "tools/ToolRun.h"

namespace fs = std::filesystem;

namespace {

using ::testing::MatchesRegex;
using tooltest::ReadAll;
using tooltest::ToolRun;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Chomp(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class BundlePublish : public ::testing::Test {
 protected:
  void SetUp() override {
    ToolRun keygen = Tool("keygen --private " + P("key.pem") + " --public " + P("pub.pem"));
    ASSERT_EQ(keygen.status, 0) << keygen.err;
    publicKey_ = Chomp(keygen.out);
    Write(dir_ / "src/QVGameBase.dll.bytes", "answer = 42\n");
    ASSERT_EQ(Tool("pack " + P("src") + " " + P("common")).status, 0);
  }

  ToolRun Tool(const std::string& args) { return tooltest::RunTool("starthost-bundle", args, dir_); }
  std::string P(const std::string& relative) { return (dir_ / relative).string(); }
  ToolRun Record(const std::string& hash = "demo-2") {
    return Tool("record " + P("common") + " --folder common --name common --hash " + hash + " --key " + P("key.pem"));
  }

  testsupport::TempDir tmp_{"starthost-bundle-publish"};
  const fs::path dir_ = tmp_.path();
  std::string publicKey_;
};

TEST_F(BundlePublish, KeygenWritesPemKeysTheCryptoToolReadsAndPrintsTheRawPublicKey) {
  EXPECT_THAT(publicKey_, MatchesRegex("[A-Za-z0-9+/]{43}="));
  struct stat st{};
  ASSERT_EQ(::stat(P("key.pem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_THAT(ReadAll(P("key.pem")), ::testing::StartsWith("-----BEGIN PRIVATE KEY-----\n"));
  EXPECT_THAT(ReadAll(P("pub.pem")), ::testing::StartsWith("-----BEGIN PUBLIC KEY-----\n"));
  // The raw public key is the last 32 bytes of the SubjectPublicKeyInfo.
  const std::string command = "openssl pkey -in '" + P("key.pem") + "' -pubout -outform DER | tail -c 32 | base64 > '" +
                              P("openssl.out") + "' && openssl pkey -pubin -in '" + P("pub.pem") + "' -noout";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Chomp(ReadAll(P("openssl.out"))), publicKey_);
}

TEST_F(BundlePublish, RecordPrintsTheLineTheHostVerifies) {
  ToolRun record = Record();
  ASSERT_EQ(record.status, 0) << record.err;
  const std::string bytes = ReadAll(P("common"));
  const std::string head = "common#common#demo-2#" + std::to_string(bytes.size()) + "#";
  ASSERT_THAT(record.out, ::testing::StartsWith(head));
  const std::string field = Chomp(record.out.substr(head.size()));

  engine::Sha256 sha;
  sha.Update(bytes);
  std::string why;
  EXPECT_TRUE(engine::VerifyBundleSignature(field, publicKey_, "demo-2", static_cast<std::int64_t>(bytes.size()),
                                            sha.FinishHex(), &why))
      << why;
  ToolRun sign = Tool("sign " + P("common") + " --hash demo-2 --key " + P("key.pem"));
  EXPECT_EQ(sign.status, 0) << sign.err;
  EXPECT_EQ(Chomp(sign.out), field) << "sign prints the record's fifth field";

  Write(dir_ / "record.txt", record.out);
  ToolRun verify = Tool("verify " + P("common") + " --record " + P("record.txt") + " --pub " + P("pub.pem"));
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_EQ(verify.out, "ok: " + P("common") + " matches the version record (hash demo-2, " +
                            std::to_string(bytes.size()) + " bytes)\n");
}

TEST_F(BundlePublish, VerifySaysWhyABundleDoesNotMatchItsRecord) {
  ToolRun record = Record();
  ASSERT_EQ(record.status, 0) << record.err;
  const std::string line = Chomp(record.out);
  const std::string size = std::to_string(fs::file_size(P("common")));
  const std::string field = line.substr(line.rfind('#') + 1);
  ASSERT_EQ(Tool("keygen --private " + P("other.pem") + " --public " + P("other.pub.pem")).status, 0);
  struct Case {
    const char* name;
    std::string record;
    std::string err;        // "@" stands for the record file, "%" for the bundle
    const char* publicKey;  // file name
    std::string bundleTail; // appended to the bundle
  };
  const std::string longer = std::to_string(std::stoll(size) + 1);
  const Case cases[] = {
      {"other tag", "common#common#demo-3#" + size + "#" + field,
       "the bundle signature does not hold: signature does not match", "pub.pem", ""},
      {"other size", "common#common#demo-2#" + longer + "#" + field,
       "% is " + size + " bytes, the version record says " + longer, "pub.pem", ""},
      {"bundle grown", line, "% is " + longer + " bytes, the version record says " + size, "pub.pem", "x"},
      {"no signature", "common#common#demo-2#" + size, "@: the version record carries no bundle signature",
       "pub.pem", ""},
      {"three fields", "common#common#demo-2", "@: the version record has 3 fields where 4 are needed", "pub.pem",
       ""},
      {"bad size", "common#common#demo-2#12x#" + field, "@: bad size in the version record: input string was not in a correct format: \"12x\"",
       "pub.pem", ""},
      {"truncated signature", line.substr(0, line.size() - 4),
       "the bundle signature does not hold: signature is 63 bytes, expected 64", "pub.pem", ""},
      {"other key", line, "the bundle signature does not hold: signature does not match", "other.pub.pem", ""},
  };
  const std::string original = ReadAll(P("common"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir_ / "common", original + c.bundleTail);
    Write(dir_ / "record.txt", c.record + "\n");
    ToolRun verify = Tool("verify " + P("common") + " --record " + P("record.txt") + " --pub " + P(c.publicKey));
    EXPECT_EQ(verify.status, 1);
    std::string err = "error: " + c.err + "\n";
    for (auto at = err.find('@'); at != std::string::npos; at = err.find('@')) err.replace(at, 1, P("record.txt"));
    for (auto at = err.find('%'); at != std::string::npos; at = err.find('%')) err.replace(at, 1, P("common"));
    EXPECT_EQ(verify.err, err);
    EXPECT_EQ(verify.out, "");
  }
}

// An EC key in PKCS#8 PEM, a kind `openssl pkey` reads but no bundle is signed with.
void WriteEcKey(const fs::path& path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  ASSERT_NE(key, nullptr);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr), 1);
  std::fclose(file);
  EVP_PKEY_free(key);
}

TEST_F(BundlePublish, KeysOfTheWrongKindAreRefusedClearly) {
  WriteEcKey(dir_ / "ec.pem");
  Write(dir_ / "raw.key", publicKey_ + "\n");
  Write(dir_ / "record.txt", Record().out);
  struct Case {
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"sign " + P("common") + " --hash h --key " + P("pub.pem"), P("pub.pem") + ": a public key, where the private key is needed"},
      {"sign " + P("common") + " --hash h --key " + P("ec.pem"), P("ec.pem") + ": a key of type EC, where an Ed25519 key is needed"},
      {"record " + P("common") + " --folder f --name n --hash h --key " + P("raw.key"),
       P("raw.key") + ": not a PEM private key (PKCS#8)"},
      {"verify " + P("common") + " --record " + P("record.txt") + " --pub " + P("key.pem"),
       P("key.pem") + ": a private key, where the public key is needed"},
      {"sign " + P("common") + " --hash h --key " + P("missing.pem"),
       "cannot read " + P("missing.pem") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: " + c.err + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// A signature binds the bundle to its tag, so there is none without one.
TEST_F(BundlePublish, SignWithoutTheHashTagIsAUsageError) {
  ToolRun run = Tool("sign " + P("common") + " --key " + P("key.pem"));
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, ::testing::StartsWith("error: --hash is required\n"));
  EXPECT_EQ(run.out, "");
}

TEST_F(BundlePublish, AFieldThatWouldBreakTheRecordIsAUsageError) {
  for (const char* field : {"'a#b'", "''", "\"$(printf 'a\\nb')\""}) {
    SCOPED_TRACE(field);
    ToolRun run = Tool("record " + P("common") + " --folder " + field + " --name n --hash h --key " + P("key.pem"));
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, ::testing::StartsWith("error: --folder: must not"));
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
