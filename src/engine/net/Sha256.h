// SHA-256 over bytes that come in pieces, as the lowercase hex text that
// bundle signatures sign.
//
// Not copyable; one thread at a time. Throws engine::Error when the crypto
// library fails (it does not for SHA-256 short of running out of memory).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace engine {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of every byte given so far; the object then starts afresh.
  std::string FinishHex();

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace engine
