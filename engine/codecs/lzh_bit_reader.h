// What the LZH-family decoders share: the source of an entry's compressed bytes, the result of a
// decoder, and the bit reader. LHA and its relatives pack codes from the most significant bit of
// each byte down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvix::codecs {

// The compressed bytes of one entry, pulled as a decoder needs them: up to n bytes into buf,
// 0 once they are all used, negative when they cannot be read. A source never reads past the
// entry's compressed size.
using LzhSource = std::function<int64_t(uint8_t* buf, std::size_t n)>;

enum class LzhStatus : uint8_t {
  kOk,
  kEnd,        // the recorded uncompressed size was produced
  kTruncated,  // the codes ran on past the last compressed byte
  kBadTable,   // code lengths that over-fill the code space, or a count past its table
  kBadData,    // a code no table holds, a distance before the first byte, output past the size
  kReadError,  // the source failed
};

// One entry's decoder. It produces exactly the entry's recorded size and then reports kEnd;
// a failure is sticky.
class LzhDecoder {
 public:
  virtual ~LzhDecoder() = default;
  // Up to n plain bytes; fewer only at the end or after a failure (Status() says which).
  virtual std::size_t Read(uint8_t* out, std::size_t n) = 0;
  LzhStatus Status() const { return status_; }

 protected:
  LzhStatus status_ = LzhStatus::kOk;
};

// MSB-first bits over a source. Refill keeps at least 32 bits in the accumulator; after the
// last byte the missing bits read as zeros. Decoders look ahead up to 16 bits, so consuming
// more than 16 of those zeros means the codes really ran past the data: Overrun() turns true.
class MsbBitReader {
 public:
  explicit MsbBitReader(LzhSource source, std::size_t chunk = 65536) : source_(std::move(source)), in_(chunk) {}

  void Refill() {
    if (held_ >= 32) return;
    if (end_ - pos_ >= 8) {
      const uint8_t* p = in_.data() + pos_;
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = word << 8 | p[i];
      const unsigned take = (63 - held_) >> 3;
      bits_ |= (word >> (64 - 8 * take)) << (64 - held_ - 8 * take);
      held_ += 8 * take;
      pos_ += take;
      return;
    }
    RefillSlow();
  }
  // The next n bits (0 to 32) without using them; needs a Refill that covers them.
  uint32_t Peek(unsigned n) const { return static_cast<uint32_t>((bits_ >> (63 - n)) >> 1); }
  void Drop(unsigned n) {
    bits_ <<= n;
    held_ -= n;
  }
  // Refills as needed; n up to 32.
  uint32_t Bits(unsigned n) {
    Refill();
    const uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  bool Overrun() const { return ended_ && padding_ > held_ + 16; }
  bool ReadFailed() const { return read_failed_; }

 private:
  void RefillSlow() {
    while (held_ <= 56) {
      if (pos_ == end_ && !ended_) {
        const int64_t got = source_(in_.data(), in_.size());
        if (got <= 0) {
          ended_ = true;
          read_failed_ = got < 0;
        } else {
          pos_ = 0;
          end_ = static_cast<std::size_t>(got);
        }
      }
      if (pos_ < end_) {
        bits_ |= uint64_t{in_[pos_++]} << (56 - held_);
      } else {
        padding_ += 8;  // zero bits: the accumulator shifts them in already
      }
      held_ += 8;
    }
  }

  LzhSource source_;
  std::vector<uint8_t> in_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  uint64_t bits_ = 0;  // the next bit is bit 63
  unsigned held_ = 0;
  uint64_t padding_ = 0;  // zero bits added after the end, whether used or not
  bool ended_ = false;
  bool read_failed_ = false;
};

}  // namespace orvix::codecs
