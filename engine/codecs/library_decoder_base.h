// What the library decoders share: moving one call's windows into a library's own stream
// record and back, and the sticky end or failure.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/codecs/legacy_zip_codec.h"

namespace orvix::codecs {

class LibraryDecoder : public LegacyZipDecoder {
 public:
  LegacyStatus Decode(LegacyIo& io) final {
    if (state_ != LegacyStatus::kOk) return state_;
    // The libraries count in 32-bit units (libbz2) or size_t; one call takes what fits.
    const std::size_t in = std::min<std::size_t>(io.avail_in, kMaxPiece);
    const std::size_t out = std::min<std::size_t>(io.avail_out, kMaxPiece);
    std::size_t used = 0, made = 0;
    state_ = Step(io.next_in, in, used, io.next_out, out, made, io.input_ended && in == io.avail_in);
    io.next_in += used;
    io.avail_in -= used;
    io.next_out += made;
    io.avail_out -= made;
    total_in_ += used;
    total_out_ += made;
    // Input that has ended and a library that moves no more: the stream was cut short.
    if (state_ == LegacyStatus::kOk && io.input_ended && io.avail_in == 0 && used == 0 && made == 0)
      state_ = LegacyStatus::kTruncated;
    return state_;
  }
  void Reset() final {
    Restart();
    state_ = LegacyStatus::kOk;
    total_in_ = total_out_ = 0;
  }
  uint64_t TotalIn() const final { return total_in_; }
  uint64_t TotalOut() const final { return total_out_; }

 protected:
  static constexpr std::size_t kMaxPiece = std::numeric_limits<unsigned>::max();

  // One library call over the windows; `last` says that the input given is the last there is.
  // Returns kOk to go on, kEnd at the stream's end, or a failure.
  virtual LegacyStatus Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out,
                            std::size_t out_size, std::size_t& made, bool last) = 0;
  // Back to a fresh library state.
  virtual void Restart() = 0;

 private:
  LegacyStatus state_ = LegacyStatus::kOk;
  uint64_t total_in_ = 0;
  uint64_t total_out_ = 0;
};

}  // namespace orvix::codecs
