/*
 * These tests check ZlibUtil::Decompress against streams built with zlib itself, so the expected
 * bytes come from an independent encoder. Compress packs the plain data, Noise supplies data that
 * does not shrink, and FormatErrorOf turns a rejection into its message text. The cases cover
 * whole streams, empty and null input, extra bytes, cut streams and damaged ones. A cut stream
 * yields a partial result without an error, while a damaged one throws.
 */
#include "content/ZlibUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "engine/base/errors.h"

namespace {

using K408::Util::ZlibUtil;
using Bytes = std::vector<std::uint8_t>;

// compress2 uses size both ways: it reads the capacity of out and writes back the packed length.
// compressBound gives the worst case, so the buffer is large enough even for noise, and the resize
// drops the unused end.
Bytes Compress(const Bytes& plain, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), level), Z_OK);
  out.resize(size);
  return out;
}

// Random bytes do not shrink, so the stream is about as long as the data.
Bytes Noise(std::size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

std::string FormatErrorOf(const Bytes& data) {
  try {
    ZlibUtil::Decompress(&data);
  } catch (const engine::FormatError& e) {
    return e.what();
  }
  return "<no FormatError>";
}

TEST(ZlibUtil, ReturnsExactlyTheInflatedBytes) {
  // Plain size 0 still packs to a stream with a header and a check value, so it differs from the
  // empty input tested below. The sizes around 1024 catch a lost or repeated byte at such a
  // boundary.
  const std::size_t sizes[] = {0, 1, 1023, 1024, 1025, 3 * 1024, 200000};
  for (std::size_t n : sizes) {
    SCOPED_TRACE(n);
    Bytes plain = Noise(n);
    Bytes packed = Compress(plain);
    EXPECT_EQ(ZlibUtil::Decompress(&packed), plain);
    EXPECT_EQ(ZlibUtil::Decompress(std::span<const std::uint8_t>(packed)), plain);
  }
  Bytes text(50000, 'a');  // shrinks a lot: many reads per input byte
  Bytes packed = Compress(text, 9);
  EXPECT_EQ(ZlibUtil::Decompress(&packed), text);
}

TEST(ZlibUtil, EmptyInputGivesAnEmptyResult) {
  Bytes empty;
  EXPECT_TRUE(ZlibUtil::Decompress(&empty).empty());
}

TEST(ZlibUtil, AbsentInputIsAnArgumentError) {
  EXPECT_THROW(ZlibUtil::Decompress(static_cast<const Bytes*>(nullptr)), engine::ArgumentError);
}

TEST(ZlibUtil, BytesAfterTheStreamAreIgnored) {
  Bytes plain = Noise(5000);
  Bytes packed = Compress(plain);
  Bytes tail = {0xde, 0xad, 0xbe, 0xef, 0x78, 0x9c};
  packed.insert(packed.end(), tail.begin(), tail.end());
  EXPECT_EQ(ZlibUtil::Decompress(&packed), plain);
}

TEST(ZlibUtil, ACutStreamGivesWhatWasInflatedBeforeTheCut) {
  Bytes plain = Noise(20000);
  Bytes packed = Compress(plain);
  // Cuts 1 and 2 end within or right after the two-byte zlib header, before any data. A zlib
  // stream ends with a four-byte check value, so size - 4 removes exactly that and size - 1 leaves
  // three of its bytes.
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}, packed.size() / 2, packed.size() - 4, packed.size() - 1}) {
    SCOPED_TRACE(cut);
    Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    Bytes out = ZlibUtil::Decompress(&part);
    ASSERT_LE(out.size(), plain.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
    if (cut >= packed.size() - 4) {
      EXPECT_EQ(out.size(), plain.size());  // only the check value is missing
    }
    if (cut == packed.size() / 2) {
      // Noise packs about one to one, so half the stream holds roughly 10000 of the 20000 bytes.
      // The bound of 5000 leaves room for output held back at the cut.
      EXPECT_GT(out.size(), plain.size() / 4);
    }
  }
}

TEST(ZlibUtil, RejectedDataRaisesZlibsError) {
  Bytes packed = Compress(Noise(3000));
  struct Case {
    const char* label;
    std::size_t at;
    std::uint8_t xorWith;
    const char* message;
  };
  const Case cases[] = {
      {"header", 0, 0x01, "incorrect header check"},
      {"check value", packed.size() - 1, 0x01, "incorrect data check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes bad = packed;
    bad[c.at] ^= c.xorWith;
    EXPECT_EQ(FormatErrorOf(bad), c.message);
  }
  // A raw deflate stream without the zlib header.
  Bytes raw = {0x03, 0x00};
  // The first two bytes, read as a big-endian number, must be a multiple of 31. Here 0x0300 is
  // 768, which leaves 24.
  EXPECT_EQ(FormatErrorOf(raw), "incorrect header check");
  // A block of the reserved type 3 right after a valid header.
  Bytes reserved = {0x78, 0x9c, 0x07, 0x00};
  // Deflate reads bits from the low end: 0x07 sets the final-block bit and then both type bits,
  // which gives type 3.
  EXPECT_EQ(FormatErrorOf(reserved), "invalid block type");
}

TEST(ZlibUtil, AStreamThatNeedsADictionaryIsRejected) {
  Bytes plain(100, 'x');
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
  const Bytef dict[] = "xxxx";
  // A preset dictionary must be set before the first deflate call, and the header then announces
  // it. The length 4 leaves out the terminating null of the literal.
  ASSERT_EQ(deflateSetDictionary(&z, dict, 4), Z_OK);
  Bytes out(256);
  z.next_in = plain.data();
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  EXPECT_THROW(ZlibUtil::Decompress(&out), engine::FormatError);
}

}  // namespace
