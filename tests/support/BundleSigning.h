// Signing bundles as a publisher does: the version record's fifth field over
// a bundle's hash tag, size and SHA-256, made with the engine's own Ed25519
// and SHA-256, and the reason the host gives for a field that does not hold.
// Header only, for the suites that link the engine. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/Sha256.h"
#include "engine/net/Signature.h"

namespace testsupport {

inline std::string Sha256Hex(std::string_view bytes) {
  engine::Sha256 sha;
  sha.Update(bytes);
  return sha.FinishHex();
}

// The field for bytes stored under hash; size: the one signed, when it is
// not the bytes' own.
inline std::string BundleSignature(std::string_view bytes, std::string_view hash, std::string_view privateKey,
                                   std::optional<std::uint64_t> size = std::nullopt) {
  const std::string message = engine::BundleSignatureMessage(hash, size.value_or(bytes.size()), Sha256Hex(bytes));
  return engine::SignEd25519(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()),
                             privateKey);
}

// Why field does not hold for bytes under hash (the bytes' own size).
inline std::string BundleSignatureWhyNot(std::string_view bytes, std::string_view hash, std::string_view field,
                                         std::string_view publicKey) {
  std::string whyNot = "(it holds)";
  engine::VerifyBundleSignature(field, publicKey, hash, static_cast<std::int64_t>(bytes.size()), Sha256Hex(bytes),
                                &whyNot);
  return whyNot;
}

}  // namespace testsupport
