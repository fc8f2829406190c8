/*
 * Turns key and signature texts into raw bytes with a strict base64 codec and hands them to
 * OpenSSL's Ed25519 functions. The bundle check builds its message from the record's values and
 * then goes through the general verifier, so both share one decoding path. Verification answers
 * bad input with false and an optional reason, while signing and key generation throw. The only
 * state that outlives a call is OpenSSL's per-thread error queue, which is emptied whenever its
 * text is reported and after each completed verification attempt.
 */
#include "engine/net/Signature.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

#include "engine/base/errors.h"

namespace engine {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSignatureSize = 64;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// '=' gives -1 too, so the decoder refuses padding anywhere but at the end of the last group.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Takes the oldest queued error and drops the rest, so a later failure on this thread cannot
// report a stale reason. With an empty queue the result is just what.
std::string OpenSslError(const std::string& what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what;
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return what + ": " + buf;
}

void SetWhy(std::string* whyNot, std::string text) {
  if (whyNot) *whyNot = std::move(text);
}

}  // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing low bytes stay zero, which is what the strict decoder demands. The single byte
    // 0x4D gives sextets 19 and 16, hence "TQ==".
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  // Empty text passes and decodes to an empty vector, not to nullopt; VerifyEd25519 therefore
  // tests for empty as well.
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero bits, so v is always 24 bits wide and the output bytes sit at
      // fixed shifts.
      int s = k >= 4 - pad ? 0 : SextetOf(text[i + k]);
      if (s < 0) return std::nullopt;
      v = (v << 6) | static_cast<std::uint32_t>(s);
    }
    // Bits dropped by the padding must be zero, so each byte string has one text.
    if (pad == 2 && (v & 0xFFFF) != 0) return std::nullopt;
    // "TWE=" gives v = 0x4D6100 and passes; "TWF=" gives 0x4D6140, whose stray 0x40 would
    // otherwise be lost unnoticed.
    if (pad == 1 && (v & 0xFF) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// Key and signature lengths are checked before OpenSSL sees them, so whyNot can name the exact
// size. The key comes first: when both texts are bad, the reason is about the key.
bool VerifyEd25519(std::span<const std::uint8_t> data, std::string_view base64Signature,
                   std::string_view publicKey, std::string* whyNot) {
  auto key = DecodeBase64(publicKey);
  if (!key || key->empty()) {
    SetWhy(whyNot, "malformed public key: not base64");
    return false;
  }
  if (key->size() != kKeySize) {
    SetWhy(whyNot, "public key is " + std::to_string(key->size()) + " bytes, expected 32");
    return false;
  }
  auto signature = DecodeBase64(base64Signature);
  if (!signature || signature->empty()) {
    SetWhy(whyNot, "malformed signature: not base64");
    return false;
  }
  if (signature->size() != kSignatureSize) {
    SetWhy(whyNot, "signature is " + std::to_string(signature->size()) + " bytes, expected 64");
    return false;
  }
  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()));
  if (!pkey) {
    SetWhy(whyNot, OpenSslError("public key rejected"));
    return false;
  }
  MdCtx ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing; OpenSSL requires a null digest here
  // and the one-shot EVP_DigestVerify below.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    SetWhy(whyNot, OpenSslError("cannot start verification"));
    return false;
  }
  int ok = EVP_DigestVerify(ctx.get(), signature->data(), signature->size(), data.data(),
                            data.size());
  // A failed check can leave entries in the queue; they are dropped so that a later OpenSslError
  // does not pick them up.
  ERR_clear_error();
  // EVP_DigestVerify gives 0 for a mismatch and may give a negative value for other errors, so
  // only 1 counts as a match.
  if (ok != 1) {
    SetWhy(whyNot, "signature does not match");
    return false;
  }
  return true;
}

namespace {

// Upper case is refused because the digest is signed as text: "AB" and "ab" would be different
// messages.
bool IsLowerHexDigest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string BundleSignatureMessage(std::string_view hash, std::uint64_t size, std::string_view sha256Hex) {
  if (!IsLowerHexDigest(sha256Hex))
    throw ArgumentError("a bundle digest is 64 lowercase hex digits, not \"" + std::string(sha256Hex) + "\"");
  std::string message = "starthost-bundle-v1:";
  message += hash;
  message += ':';
  message += std::to_string(size);
  message += ':';
  message += sha256Hex;
  return message;
}

bool VerifyBundleSignature(std::string_view field, std::string_view publicKey, std::string_view hash,
                           std::int64_t size, std::string_view sha256Hex, std::string* whyNot) {
  // Must come before the cast below, which would turn -1 into 18446744073709551615.
  if (size < 0) {
    SetWhy(whyNot, "the size " + std::to_string(size) + " is negative");
    return false;
  }
  // Tested here as well so that a bad digest ends as false with a reason, not as the ArgumentError
  // of BundleSignatureMessage.
  if (!IsLowerHexDigest(sha256Hex)) {
    SetWhy(whyNot, "the digest is not 64 lowercase hex digits");
    return false;
  }
  const std::string message = BundleSignatureMessage(hash, static_cast<std::uint64_t>(size), sha256Hex);
  return VerifyEd25519(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()), field,
                       publicKey, whyNot);
}

Ed25519KeyPair GenerateEd25519KeyPair() {
  Pkey pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!pkey) throw Error(OpenSslError("cannot generate an Ed25519 key"));
  std::uint8_t priv[kKeySize];
  std::uint8_t pub[kKeySize];
  // Both lengths go in as buffer capacity and come back as bytes written, hence the comparison
  // with kKeySize after the calls.
  std::size_t privLen = sizeof priv;
  std::size_t pubLen = sizeof pub;
  if (EVP_PKEY_get_raw_private_key(pkey.get(), priv, &privLen) != 1 ||
      EVP_PKEY_get_raw_public_key(pkey.get(), pub, &pubLen) != 1 || privLen != kKeySize ||
      pubLen != kKeySize)
    throw Error(OpenSslError("cannot export the Ed25519 key"));
  Ed25519KeyPair pair{EncodeBase64(priv), EncodeBase64(pub)};
  // Wipes the raw stack copy only; pair.privateKey still carries the secret to the caller.
  OPENSSL_cleanse(priv, sizeof priv);
  return pair;
}

std::string SignEd25519(std::span<const std::uint8_t> data, std::string_view privateKeyText) {
  auto key = DecodeBase64(privateKeyText);
  if (!key || key->size() != kKeySize)
    throw ArgumentError("malformed private key: expected base64 of 32 bytes");
  Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()));
  // The key object holds its own copy by now. Wiping before the null check covers a rejected key
  // too.
  OPENSSL_cleanse(key->data(), key->size());
  if (!pkey) throw ArgumentError(OpenSslError("private key rejected"));
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    throw Error(OpenSslError("cannot start signing"));
  std::uint8_t signature[kSignatureSize];
  // Capacity on the way in, bytes written on the way out.
  std::size_t length = sizeof signature;
  if (EVP_DigestSign(ctx.get(), signature, &length, data.data(), data.size()) != 1 ||
      length != kSignatureSize)
    throw Error(OpenSslError("cannot sign"));
  return EncodeBase64(std::span<const std::uint8_t>(signature, length));
}

}  // namespace engine
