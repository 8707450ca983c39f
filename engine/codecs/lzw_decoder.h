// LZW as the Unix compress program writes it (.Z files): codes of 9 bits growing to a maximum
// of 9 to 16, packed from the least significant bit up, code 256 clearing the table in block
// mode. compress reads its codes in groups of eight (n_bits bytes); when the width grows, and
// after a CLEAR code, the rest of the current group is padding, and the next code starts at
// the next multiple of n_bits * 8 bits counted from where the current width began.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace orvix::codecs {

enum class LzwStatus : uint8_t {
  kOk,
  kBadCode,    // a code past the next free table slot, or a first code that is no byte
  kReadError,  // the input reported a failure
};

class LzwDecoder {
 public:
  static constexpr int kMinBits = 9;
  static constexpr int kMaxBits = 16;

  // The next compressed bytes into buffer, up to count: 0 at the end, negative on a failure.
  using Input = std::function<int64_t(uint8_t* buffer, int64_t count)>;

  // max_bits must lie in kMinBits..kMaxBits.
  LzwDecoder(int max_bits, bool block_mode, Input input);

  // Up to count plain bytes: 0 at the end of the data, negative after a failure (Status()).
  // Bits after the last whole code are padding.
  int64_t Read(uint8_t* out, int64_t count);
  LzwStatus Status() const { return status_; }

 private:
  static constexpr uint32_t kClear = 256;

  bool Fill(int bits);
  bool NextCode(uint32_t& code);
  // Passes over the rest of the current group of eight codes.
  void SkipRestOfGroup();
  // Decodes one code onto the pending string; false at the end or on a failure.
  bool DecodeOne();

  Input input_;
  std::vector<uint8_t> in_;
  std::size_t in_pos_ = 0, in_len_ = 0;
  bool input_ended_ = false;
  uint64_t bit_buffer_ = 0;
  int bit_count_ = 0;
  uint64_t period_bits_ = 0;  // bits read since the current width began

  const int max_bits_;
  const bool block_mode_;
  int n_bits_ = kMinBits;
  uint32_t max_code_;      // the largest code of the current width before it grows
  uint32_t free_ent_;      // the next table slot
  int32_t old_code_ = -1;  // the previous code; -1 at the start and after CLEAR
  uint8_t fin_char_ = 0;
  std::vector<uint16_t> prefix_;
  std::vector<uint8_t> suffix_;
  // The string of the last code, last byte first; handed out from the back.
  std::vector<uint8_t> pending_;
  bool ended_ = false;
  LzwStatus status_ = LzwStatus::kOk;
};

}  // namespace orvix::codecs
