// Ed25519 signatures of downloaded content, and the key texts that carry them.
//
// A bundle signature (the version record's fifth field) signs the UTF-8 text
// "starthost-bundle-v1:<hash>:<size>:<sha256>": the record's hash field as it
// stands, the size in plain decimal (no sign, blanks or leading zeros) and
// the lowercase hex SHA-256 of the bundle bytes, so that checking it costs
// nothing over the body once the digest is known. VerifyEd25519 and
// SignEd25519, which that form is built on, sign and check any bytes (tools
// sign the form's text with them).
//
// Key texts are one line each, so that a public key fits in one JSON value of
// app.json: the standard base64 (RFC 4648, with padding) of the raw 32-byte
// key. The private key text is the base64 of the raw 32-byte private key
// (the seed). A signature text is the base64 of the raw 64-byte signature.
// Base64 is decoded strictly: no white space, padding required, no stray
// bits in the last character; anything else is malformed.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string EncodeBase64(std::span<const std::uint8_t> bytes);
// Absent when text is not canonical padded base64.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

// True when base64Signature is a valid Ed25519 signature of exactly data under
// publicKey (key text format above). Otherwise false, and *whyNot (when given)
// says why: malformed signature or key, wrong length, or no match.
bool VerifyEd25519(std::span<const std::uint8_t> data, std::string_view base64Signature,
                   std::string_view publicKey, std::string* whyNot);

// The text a bundle signature signs. Throws ArgumentError when sha256Hex is
// not 64 lowercase hex digits.
std::string BundleSignatureMessage(std::string_view hash, std::uint64_t size, std::string_view sha256Hex);

// True when field is the base64 signature, under publicKey, of
// BundleSignatureMessage(hash, size, sha256Hex). Otherwise false, and *whyNot
// (when given) says why; a negative size or a digest that is not lowercase
// hex never verifies.
bool VerifyBundleSignature(std::string_view field, std::string_view publicKey, std::string_view hash,
                           std::int64_t size, std::string_view sha256Hex, std::string* whyNot);

struct Ed25519KeyPair {
  std::string privateKey;  // base64 of the 32-byte private key
  std::string publicKey;   // base64 of the 32-byte public key
};

// A fresh key pair from the system's random source; throws engine::Error when
// the crypto library fails.
Ed25519KeyPair GenerateEd25519KeyPair();

// The base64 signature of data. Throws ArgumentError when privateKeyText is
// not a private key text, engine::Error when the crypto library fails.
std::string SignEd25519(std::span<const std::uint8_t> data, std::string_view privateKeyText);

}  // namespace engine
