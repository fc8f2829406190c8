// The version record's signature field and app.json's public key: the input
// is "<signature>\n<key>\n<data>". Strict base64 means a text that decodes
// encodes back to itself.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/Signature.h"

namespace {

void CheckCanonical(std::string_view text) {
  if (auto bytes = engine::DecodeBase64(text); bytes && engine::EncodeBase64(*bytes) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto first = input.find('\n');
  std::string_view signature = input.substr(0, first);
  std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  auto second = rest.find('\n');
  std::string_view key = rest.substr(0, second);
  std::string_view signed_ = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  CheckCanonical(signature);
  CheckCanonical(key);
  std::string whyNot;
  bool valid = engine::VerifyEd25519(
      std::span(reinterpret_cast<const std::uint8_t*>(signed_.data()), signed_.size()), signature, key, &whyNot);
  if (valid != whyNot.empty()) std::abort();  // a refusal always says why
  return 0;
}
