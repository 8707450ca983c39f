// What the three legacy ZIP decoders share (Shrink, Reduce and Implode, PKWARE's application
// note): the input and output windows of one call, the status codes, the LSB-first bit reader
// and the sliding window that matches copy from.
//
// None of these formats marks its end: a decoder stops when it has produced the entry's
// recorded uncompressed size. The caller feeds the compressed bytes in any pieces and says
// when there are no more; a code that needs bits past the last byte is a truncated stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvix::codecs {

enum class LegacyStatus : uint8_t {
  kOk,             // progress, or waiting for input or output room
  kEnd,            // the recorded uncompressed size was produced
  kTruncated,      // the input ended before the recorded size was produced
  kBadData,        // a code or field no encoder writes
  kBadTree,        // Implode: a Shannon-Fano tree that over-fills or cannot be decoded
  kStringTooLong,  // Shrink: a string longer than the decode stack (a looping code chain)
  kCorrupt,        // the library decoders: data their format does not allow
};

// One call's windows. input_ended says that avail_in holds the last compressed bytes.
struct LegacyIo {
  const uint8_t* next_in = nullptr;
  size_t avail_in = 0;
  uint8_t* next_out = nullptr;
  size_t avail_out = 0;
  bool input_ended = false;
};

// Codes are packed from the least significant bit of each byte up (all three methods).
// Bytes are pulled only as a step needs them, so a step that waits for input keeps what it
// has. Once the input has ended the missing bits read as zeros, and consuming one of them
// marks the stream as overrun: the caller reports truncation instead of decoding padding.
class LsbBitReader {
 public:
  // Largest n that Ensure accepts: the accumulator takes whole bytes while it holds fewer.
  static constexpr unsigned kMaxEnsure = 56;

  void Reset() { *this = LsbBitReader(); }

  // True when n bits are held (padded with zeros after the end of input); false when the
  // caller must bring more input first.
  bool Ensure(unsigned n, LegacyIo& io) {
    while (held_ < n) {
      if (io.avail_in != 0) {
        bits_ |= uint64_t{*io.next_in++} << held_;
        --io.avail_in;
        held_ += 8;
        ++pulled_;
      } else if (io.input_ended) {
        padding_ += n - held_;
        held_ = n;
      } else {
        return false;
      }
    }
    return true;
  }
  uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1)); }
  void Drop(unsigned n) {
    if (n > held_ - padding_) overrun_ = true;
    bits_ >>= n;
    held_ -= n;
    if (padding_ > held_) padding_ = held_;
  }
  uint32_t Get(unsigned n) {
    uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  bool Overrun() const { return overrun_; }
  // Whole input bytes used so far (bytes pulled into the accumulator but not yet consumed
  // do not count).
  uint64_t ConsumedBytes() const { return pulled_ - (held_ - padding_) / 8; }

 private:
  uint64_t bits_ = 0;
  unsigned held_ = 0;
  unsigned padding_ = 0;
  uint64_t pulled_ = 0;
  bool overrun_ = false;
};

// The last 8 KiB of output, for matches. It starts as zeros: the application note says a
// match that reaches before the start of the output copies zeros, and both Reduce (at most
// 4096 back) and Implode (at most 8192 back) stay within one window, so a slot not yet written
// is always one of those zeros.
class LegacyWindow {
 public:
  static constexpr uint32_t kSize = 8192;

  void Reset() {
    bytes_.fill(0);
    pos_ = 0;
  }
  void Put(uint8_t b) {
    bytes_[pos_] = b;
    pos_ = (pos_ + 1) & (kSize - 1);
  }
  // distance is 1..kSize.
  uint8_t Back(uint32_t distance) const { return bytes_[(pos_ - distance) & (kSize - 1)]; }

 private:
  std::array<uint8_t, kSize> bytes_{};
  uint32_t pos_ = 0;
};

// The output side of Reduce and Implode: what a decoder has decided but not yet written (a
// literal, the rest of a match), the window that matches copy from, and the count of bytes
// produced against the recorded size.
class LegacyOutput {
 public:
  explicit LegacyOutput(uint64_t size) : size_(size) {}

  void Reset() {
    window_.Reset();
    literal_ = -1;
    copy_left_ = 0;
    copy_distance_ = 0;
    total_ = 0;
  }
  void SetLiteral(uint8_t b) { literal_ = b; }
  // distance is 1..LegacyWindow::kSize.
  void SetMatch(uint32_t distance, uint32_t length) {
    copy_distance_ = distance;
    copy_left_ = length;
  }
  // Forgets what is pending (the data turned out bad).
  void Drop() {
    literal_ = -1;
    copy_left_ = 0;
  }
  // Writes what is pending into io's output window. True when the decoder must return stop
  // now: kEnd once the recorded size is produced, kOk while the window is full.
  bool Flush(LegacyIo& io, LegacyStatus& stop) {
    if (literal_ >= 0 && io.avail_out != 0 && total_ < size_) {
      Emit(io, static_cast<uint8_t>(literal_));
      literal_ = -1;
    }
    while (copy_left_ != 0 && io.avail_out != 0 && total_ < size_) {
      Emit(io, window_.Back(copy_distance_));
      --copy_left_;
    }
    if (total_ >= size_) {
      stop = LegacyStatus::kEnd;
      return true;
    }
    if (io.avail_out == 0) {
      stop = LegacyStatus::kOk;
      return true;
    }
    return false;
  }
  uint64_t Total() const { return total_; }

 private:
  void Emit(LegacyIo& io, uint8_t b) {
    window_.Put(b);
    *io.next_out++ = b;
    --io.avail_out;
    ++total_;
  }

  const uint64_t size_;
  LegacyWindow window_;
  int literal_ = -1;  // a byte waiting for output room
  uint32_t copy_left_ = 0;
  uint32_t copy_distance_ = 0;
  uint64_t total_ = 0;
};

// The interface TDecompressStream drives: one decoder per entry, restartable from the top.
class LegacyZipDecoder {
 public:
  virtual ~LegacyZipDecoder() = default;
  // Decodes until the output window is full, more input is needed, the recorded size is
  // reached or the data turns out bad. A failure is sticky: later calls return it again.
  virtual LegacyStatus Decode(LegacyIo& io) = 0;
  // Back to the state before the first byte (same parameters).
  virtual void Reset() = 0;
  virtual uint64_t TotalIn() const = 0;
  virtual uint64_t TotalOut() const = 0;
};

}  // namespace orvix::codecs
