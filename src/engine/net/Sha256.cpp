/*
 * Runs one OpenSSL digest context for the object's whole life, with Start putting it into a fresh
 * state at construction and again after each finished digest.
 */
#include "engine/net/Sha256.h"

#include <openssl/evp.h>

#include "engine/base/errors.h"

namespace engine {
namespace {

void Start(EVP_MD_CTX* ctx) {
  if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
    throw Error("cannot start a SHA-256 digest");
}

}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  try {
    Start(ctx_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the context is freed here;
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(ctx_);
    throw;
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::Update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(ctx_, data, size) != 1) throw Error("SHA-256 digest failed");
}

std::string Sha256::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1) throw Error("SHA-256 digest failed");
  Start(ctx_);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first: 0x2F becomes "2f".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace engine
