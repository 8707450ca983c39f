// Reduce decoder (ZIP methods 2 to 5, PKWARE's application note "Expanding"): a byte stream
// coded with per-byte follower sets, which itself holds literals and DLE-escaped
// (length, distance) pairs whose split depends on the compression factor 1..4.
#pragma once

#include <array>
#include <cstdint>

#include "engine/codecs/legacy_zip_codec.h"

namespace orvix::codecs {

class Unreducer final : public LegacyZipDecoder {
 public:
  // factor: 1..4 (the ZIP method minus 1); out_size: the entry's uncompressed size.
  Unreducer(unsigned factor, uint64_t out_size);

  LegacyStatus Decode(LegacyIo& io) override;
  void Reset() override;
  uint64_t TotalIn() const override { return bits_.ConsumedBytes(); }
  uint64_t TotalOut() const override { return out_.Total(); }

 private:
  static constexpr unsigned kMaxFollowers = 32;

  enum class Stage : uint8_t { SetSize, SetMember, Data };
  // The expansion's states, named by the byte each one waits for.
  enum class ExpandState : uint8_t { Literal, AfterDle, LengthByte, DistanceByte };

  LegacyStatus ReadSets(LegacyIo& io, bool& waiting);
  // One byte of the follower-set layer; false when more input is needed.
  bool NextByte(LegacyIo& io, uint8_t& byte, LegacyStatus& status);
  void Expand(uint8_t c);

  const unsigned factor_;
  LsbBitReader bits_;
  Stage stage_ = Stage::SetSize;
  unsigned set_ = 255;  // the set being read (stored from 255 down to 0)
  unsigned member_ = 0;
  std::array<uint8_t, 256> set_size_{};
  std::array<std::array<uint8_t, kMaxFollowers>, 256> followers_{};
  uint8_t last_ = 0;  // the last byte of the follower-set layer
  ExpandState expand_ = ExpandState::Literal;
  uint8_t v_ = 0;  // the byte after DLE: length bits and the distance's high bits
  unsigned length_ = 0;
  LegacyOutput out_;
  LegacyStatus failed_ = LegacyStatus::kOk;
};

}  // namespace orvix::codecs
