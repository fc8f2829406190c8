/*
 * Checks the strict base64 codec and the Ed25519 functions built on it, in which keys and
 * signatures travel as base64 text. Verification decodes signature and key, checks their lengths
 * and only then compares against the data; a failure at any of these steps returns false with a
 * reason. Signing with an unusable key throws instead. A published test vector ties the format to
 * other implementations, and fresh key pairs cover the rest.
 */
#include <gtest/gtest.h>

#include "engine/net/Signature.h"
#include "engine/base/errors.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Reads two digits per byte, so it expects an even number of them.
std::vector<std::uint8_t> Hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

TEST(Base64, RoundTripsEveryTailLength) {
  // Lengths with remainder 0, 1 and 2 modulo 3 take no, two and one '='. The last two inputs reach
  // the characters '/' and '+': ff fe fd splits into the 6-bit values 63, 63, 59, 61, which is
  // "//79".
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"\xff\xfe\xfd", "//79"}, {"\xfb\xef", "++8="}};
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(engine::EncodeBase64(Bytes(plain)), encoded);
    EXPECT_EQ(engine::DecodeBase64(encoded), Bytes(plain));
  }
}

TEST(Base64, RejectsMalformedText) {
  // Only the one canonical spelling is accepted. "Zh==" would give the same byte as "Zg==", but
  // 'h' is 33 and sets a bit that no byte uses; "Zm9=" fails likewise. '-' and '_' belong to the
  // URL alphabet, and white space is not skipped.
  for (const char* text : {"Zg", "Zg=", "Zm9vY", "Z===", "====", "Zg==Zg==", "Zm=v", "Zh==",
                           "Zm9=", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v", "Zm9v===="}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(engine::DecodeBase64(text));
  }
  // The explicit length keeps the NUL inside the text; as a plain C string it would end after
  // "Zg".
  EXPECT_FALSE(engine::DecodeBase64(std::string_view("Zg\0=", 4)));
}

// The first test vector of RFC 8032, so that keys and signatures made
// elsewhere interoperate with the key text format.
TEST(Ed25519, VerifiesTheStandardTestVector) {
  auto seed = Hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  auto publicKey = engine::EncodeBase64(
      Hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
  auto signature = engine::EncodeBase64(
      Hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e"
          "39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
  std::string why;
  EXPECT_TRUE(engine::VerifyEd25519({}, signature, publicKey, &why)) << why;
  // Ed25519 signing is deterministic, so the signature can be compared exactly. The private key
  // text is the base64 of the 32-byte seed.
  EXPECT_EQ(engine::SignEd25519({}, engine::EncodeBase64(seed)), signature);
}

class Ed25519Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = engine::GenerateEd25519KeyPair();
    data_ = Bytes("the exact bundle bytes");
    signature_ = engine::SignEd25519(data_, keys_.privateKey);
  }
  engine::Ed25519KeyPair keys_;
  std::vector<std::uint8_t> data_;
  std::string signature_;
};

TEST_F(Ed25519Verify, AcceptsOnlyTheSignedBytesUnderTheRightKey) {
  // The preset text shows that a successful check does not write to the reason.
  std::string why = "unchanged";
  EXPECT_TRUE(engine::VerifyEd25519(data_, signature_, keys_.publicKey, &why));
  EXPECT_EQ(why, "unchanged");
  // Base64 takes 4 characters for every 3 bytes begun: 32 bytes make 11 groups, 44 characters, and
  // 64 bytes make 22 groups, 88 characters.
  EXPECT_EQ(keys_.publicKey.size(), 44u);
  EXPECT_EQ(signature_.size(), 88u);

  auto tampered = engine::DecodeBase64(signature_).value();
  // Flipped after decoding, so the text stays valid base64 of 64 bytes and the failure comes from
  // the match itself, not from an earlier format check.
  tampered[10] ^= 1;
  auto other = engine::GenerateEd25519KeyPair();
  auto changed = data_;
  changed.back() ^= 1;
  auto longer = data_;
  longer.push_back(0);
  std::string shortSignature = engine::EncodeBase64(std::vector<std::uint8_t>(63, 1));

  struct Case {
    const char* label;
    std::vector<std::uint8_t> data;
    std::string signature;
    std::string publicKey;
    std::string why;
  };
  // An empty signature or key counts as "not base64" here, although DecodeBase64 takes empty text
  // as zero bytes. A line break after a key is not trimmed. "AAAA" is valid base64 of 3 bytes and
  // so fails on length.
  const Case cases[] = {
      {"tampered byte", changed, signature_, keys_.publicKey, "signature does not match"},
      {"extra byte", longer, signature_, keys_.publicKey, "signature does not match"},
      {"tampered signature", data_, engine::EncodeBase64(tampered), keys_.publicKey,
       "signature does not match"},
      {"wrong key", data_, signature_, other.publicKey, "signature does not match"},
      {"malformed signature", data_, signature_.substr(1), keys_.publicKey,
       "malformed signature: not base64"},
      {"no signature", data_, "", keys_.publicKey, "malformed signature: not base64"},
      {"short signature", data_, shortSignature, keys_.publicKey,
       "signature is 63 bytes, expected 64"},
      {"no key", data_, signature_, "", "malformed public key: not base64"},
      {"malformed key", data_, signature_, keys_.publicKey + "\n", "malformed public key: not base64"},
      {"short key", data_, signature_, "AAAA", "public key is 3 bytes, expected 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string reason;
    EXPECT_FALSE(engine::VerifyEd25519(c.data, c.signature, c.publicKey, &reason));
    EXPECT_EQ(reason, c.why);
    EXPECT_FALSE(engine::VerifyEd25519(c.data, c.signature, c.publicKey, nullptr));
  }
}

TEST(Ed25519, SigningWithMalformedKeyThrows) {
  // Empty, not base64, and valid base64 of the wrong length.
  for (const char* key : {"", "not base64!", "AAAA"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(engine::SignEd25519(Bytes("x"), key), engine::ArgumentError);
  }
}

}  // namespace
