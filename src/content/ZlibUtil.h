// Inflates zlib-format data (two-byte header, deflate data, Adler-32 check)
// held in memory. A service for the game code; keeps no state, so calls may
// run on any thread.
//
// Returns a new vector holding exactly the inflated bytes. Input that ends
// before the stream's end (an empty input included) is no error: the result
// holds what was inflated up to that point. Bytes after the stream's end are
// ignored. Data that zlib rejects (bad header, corrupt deflate data, wrong
// check value, a preset dictionary) throws engine::FormatError with zlib's
// message; nothing is returned then.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace K408::Util {

class ZlibUtil {
 public:
  ZlibUtil() = delete;

  // data null (absent) throws engine::ArgumentError before anything is read.
  static std::vector<std::uint8_t> Decompress(const std::vector<std::uint8_t>* data);
  static std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> data);
};

}  // namespace K408::Util
