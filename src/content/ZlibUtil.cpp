#include "content/ZlibUtil.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "engine/base/errors.h"

namespace K408::Util {

namespace {

constexpr std::size_t kReadSize = 1024;

// An inflating stream over an in-memory input; released when it goes out of
// scope, also when a read throws.
class InflateStream {
 public:
  explicit InflateStream(std::span<const std::uint8_t> input) : input_(input) {
    int rc = inflateInit(&z_);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw engine::Error(std::string("zlib: ") + (z_.msg ? z_.msg : "cannot start inflating"));
  }
  ~InflateStream() { inflateEnd(&z_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // Up to count bytes into buffer; 0 once the stream has ended or the input
  // has run out.
  std::size_t Read(std::uint8_t* buffer, std::size_t count) {
    if (ended_) return 0;
    z_.next_out = buffer;
    z_.avail_out = static_cast<uInt>(count);
    while (true) {
      if (z_.avail_in == 0 && offset_ < input_.size()) {
        // avail_in is 32-bit; feed very large inputs in pieces.
        std::size_t piece = std::min<std::size_t>(input_.size() - offset_, std::numeric_limits<uInt>::max());
        z_.next_in = const_cast<Bytef*>(input_.data() + offset_);
        z_.avail_in = static_cast<uInt>(piece);
        offset_ += piece;
      }
      int rc = inflate(&z_, Z_NO_FLUSH);
      std::size_t produced = count - z_.avail_out;
      switch (rc) {
        case Z_OK:
          if (produced > 0) return produced;
          continue;
        case Z_STREAM_END:
          ended_ = true;
          return produced;
        case Z_BUF_ERROR:  // no progress possible: the input has run out
          if (z_.avail_in == 0 && offset_ < input_.size()) continue;
          ended_ = true;
          return produced;
        case Z_NEED_DICT:
          throw engine::FormatError("zlib: a preset dictionary is needed");
        case Z_MEM_ERROR:
          throw std::bad_alloc();
        default:
          throw engine::FormatError(z_.msg ? z_.msg : "zlib: invalid data");
      }
    }
  }

 private:
  z_stream z_{};
  std::span<const std::uint8_t> input_;
  std::size_t offset_ = 0;
  bool ended_ = false;
};

}  // namespace

std::vector<std::uint8_t> ZlibUtil::Decompress(const std::vector<std::uint8_t>* data) {
  if (!data) throw engine::ArgumentError("data is absent");
  return Decompress(std::span<const std::uint8_t>(*data));
}

std::vector<std::uint8_t> ZlibUtil::Decompress(std::span<const std::uint8_t> data) {
  InflateStream stream(data);
  std::vector<std::uint8_t> output;
  std::uint8_t buffer[kReadSize];
  while (std::size_t n = stream.Read(buffer, kReadSize)) output.insert(output.end(), buffer, buffer + n);
  return output;
}

}  // namespace K408::Util
