// Decoding ahead hands over exactly the decoder's bytes, then its end or its failure with the
// failure's code, and stops cleanly when the reader leaves early.
#include <gtest/gtest.h>

#include <vector>

#include "engine/formats/gzip/read_ahead_stream.h"

namespace orvix::gzip {
namespace {

// total bytes (byte i is i * 7 mod 251) in pieces of odd sizes, then 0 or a failure.
class CountingStream final : public DecodedStream {
 public:
  CountingStream(int64_t total, int error) : total_(total), error_(error) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (at_ == total_) return error_ ? -1 : 0;
    const int64_t n = std::min({count, total_ - at_, int64_t{12345} + at_ % 777});
    auto* out = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((at_ + i) * 7 % 251);
    at_ += n;
    return n;
  }
  int ErrorCode() const override { return at_ == total_ ? error_ : 0; }

 private:
  int64_t total_;
  int error_;
  int64_t at_ = 0;
};

TEST(ReadAheadStream, HandsOverTheBytesThenTheEndOrTheFailure) {
  for (const int error : {0, 25151}) {
    const int64_t total = 5 * static_cast<int64_t>(ReadAheadStream::kBlock) + 999;
    CountingStream source(total, error);
    ReadAheadStream ahead(source);
    std::vector<uint8_t> buffer(70000);
    int64_t at = 0, n;
    bool same = true;
    while ((n = ahead.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0) {
      for (int64_t i = 0; i < n; ++i) same = same && buffer[i] == static_cast<uint8_t>((at + i) * 7 % 251);
      at += n;
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(at, total);
    EXPECT_EQ(n, error ? -1 : 0);
    EXPECT_EQ(ahead.ErrorCode(), error);
  }
}

TEST(ReadAheadStream, LeavingEarlyStopsTheDecoder) {
  CountingStream source(int64_t{1} << 40, 0);  // never ends by itself
  ReadAheadStream ahead(source);
  uint8_t byte;
  EXPECT_EQ(ahead.Read(&byte, 1), 1);
}

}  // namespace
}  // namespace orvix::gzip
