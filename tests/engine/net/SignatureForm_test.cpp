// The bundle signature form: a signature over
// "starthost-bundle-v1:<hash>:<size>:<sha256>" holds for exactly that tag,
// size and digest under exactly that key.
#include <gtest/gtest.h>

#include "engine/base/errors.h"
#include "engine/net/Signature.h"

namespace {

// Written in 64 lowercase hex digits, the one spelling of a digest that the message form accepts.
constexpr const char* kHelloSha256 = "853ff93762a06ddbf722c4ebe9ddd66d8f63ddaea97f521c3ecc20da7c976020";

// Turns each pair of digits into a byte: "d75a" gives 0xd7, 0x5a. Meant for an even number of
// digits; a last single digit would become a byte of its own.
std::vector<std::uint8_t> Hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Signs the text as it stands, with no check of its form. That lets the cases below sign messages
// that BundleSignatureMessage would never produce.
std::string SignText(const std::string& text, const std::string& privateKey) {
  return engine::SignEd25519(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), privateKey);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(BundleSignatureMessage, IsTheTagSizeAndDigestInPlainText) {
  EXPECT_EQ(engine::BundleSignatureMessage("demo-2", 13, kHelloSha256),
            std::string("starthost-bundle-v1:demo-2:13:") + kHelloSha256);
  // An empty tag is kept as an empty field, hence the two colons in a row.
  EXPECT_EQ(engine::BundleSignatureMessage("", 0, kHelloSha256), std::string("starthost-bundle-v1::0:") + kHelloSha256);
  // A colon in the tag is not escaped. The message can still be split in one way only, from the
  // right, because neither the digits of the size nor the digest can hold a colon. The largest
  // size shows that all 20 digits are printed, without a sign.
  EXPECT_EQ(engine::BundleSignatureMessage("a:b", UINT64_MAX, kHelloSha256),
            std::string("starthost-bundle-v1:a:b:18446744073709551615:") + kHelloSha256);
  // In order: upper case, 63 digits, none, 65 digits, and 64 characters of which the last is not a
  // hex digit.
  for (const std::string& digest : {Upper(kHelloSha256), std::string(kHelloSha256).substr(1), std::string(),
                                   std::string(kHelloSha256) + "0", std::string(63, 'a') + "g"}) {
    SCOPED_TRACE(digest);
    EXPECT_THROW(engine::BundleSignatureMessage("demo-2", 13, digest), engine::ArgumentError);
  }
}

// A field made by another tool (the crypto library's command line, from the
// first key of RFC 8032) holds, so the form is the text itself.
TEST(BundleSignature, AFieldMadeElsewhereHolds) {
  // Keys are passed as the base64 of their 32 raw bytes, so the hex from the RFC is converted
  // first.
  const std::string publicKey =
      engine::EncodeBase64(Hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
  const std::string field = "COfczK0RMP5KPV5nYu0CLcwhjLaTKkAuKqgXWBD87gp4/YEcwYxhrfqeECxlFuIUO8jli+GawZPypxys4Ux2AQ==";
  std::string why;
  EXPECT_TRUE(engine::VerifyBundleSignature(field, publicKey, "demo-2", 13, kHelloSha256, &why)) << why;
}

TEST(BundleSignature, HoldsForExactlyItsTagSizeDigestAndKey) {
  const auto keys = engine::GenerateEd25519KeyPair();
  const auto other = engine::GenerateEd25519KeyPair();
  const std::string digest = kHelloSha256;
  // The reference signature. Most cases keep it and change one input, so the changed input alone
  // explains the refusal.
  const std::string good = SignText(engine::BundleSignatureMessage("demo-2", 13, digest), keys.privateKey);
  // Stops before the size, so that cases can spell it as "013" or "+13". Verification builds its
  // own message from the number 13 and does not match such spellings.
  const std::string prefix = "starthost-bundle-v1:demo-2:";
  struct Case {
    const char* name;
    std::string field;
    std::string publicKey;
    std::string hash;
    std::int64_t size;
    std::string digest;
    const char* whyNot;  // null: holds
  };
  // A 64-byte signature is 88 base64 characters, the last group holding one byte. Without its last
  // 4 characters it is still valid base64 but only 63 bytes; without just one, 87 characters are
  // no whole number of groups. A negative size is refused even though the signature covers that
  // very text.
  const Case cases[] = {
      {"the signed tag, size and digest", good, keys.publicKey, "demo-2", 13, digest, nullptr},
      {"other tag", good, keys.publicKey, "demo-1", 13, digest, "signature does not match"},
      {"other size", good, keys.publicKey, "demo-2", 14, digest, "signature does not match"},
      {"other digest", good, keys.publicKey, "demo-2", 13, std::string(64, '0'), "signature does not match"},
      {"signed over an upper-case digest", SignText(prefix + "13:" + Upper(digest), keys.privateKey),
       keys.publicKey, "demo-2", 13, digest, "signature does not match"},
      {"an upper-case digest to check", good, keys.publicKey, "demo-2", 13, Upper(digest),
       "the digest is not 64 lowercase hex digits"},
      {"signed with a leading zero in the size", SignText(prefix + "013:" + digest, keys.privateKey),
       keys.publicKey, "demo-2", 13, digest, "signature does not match"},
      {"signed with a sign on the size", SignText(prefix + "+13:" + digest, keys.privateKey), keys.publicKey,
       "demo-2", 13, digest, "signature does not match"},
      {"signed over a negative size", SignText(prefix + "-13:" + digest, keys.privateKey), keys.publicKey,
       "demo-2", -13, digest, "the size -13 is negative"},
      {"other key", good, other.publicKey, "demo-2", 13, digest, "signature does not match"},
      {"truncated base64", good.substr(0, good.size() - 4), keys.publicKey, "demo-2", 13, digest,
       "signature is 63 bytes, expected 64"},
      {"not base64", good.substr(0, good.size() - 1), keys.publicKey, "demo-2", 13, digest,
       "malformed signature: not base64"},
      {"empty", "", keys.publicKey, "demo-2", 13, digest, "malformed signature: not base64"},
      {"the whole-body form", SignText("hello, world\n", keys.privateKey), keys.publicKey, "demo-2", 13, digest,
       "signature does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(engine::VerifyBundleSignature(c.field, c.publicKey, c.hash, c.size, c.digest, &why), c.whyNot == nullptr);
    // A success leaves the reason empty; a failure must name the exact cause.
    EXPECT_EQ(why, c.whyNot != nullptr ? c.whyNot : "");
    // The reason is optional: without a place to put it, the verdict must be the same.
    EXPECT_EQ(engine::VerifyBundleSignature(c.field, c.publicKey, c.hash, c.size, c.digest, nullptr),
              c.whyNot == nullptr);
  }
}

}  // namespace
