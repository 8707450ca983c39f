// Disk-file attributes as the engine selects files by them, and the 16-bit set that holds them.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace orvix {

// fsZeroAttr stands for files that carry no attribute bit at all.
enum TFileAttr : uint8_t {
  fsZeroAttr,
  fsReadOnly,
  fsHidden,
  fsSysFile,
  fsVolumeID,
  fsDirectory,
  fsArchive,
  fsCompressed,
  fsEncrypted,
};

class TFileAttrs {
 public:
  constexpr TFileAttrs() = default;
  constexpr TFileAttrs(std::initializer_list<TFileAttr> members) {
    for (TFileAttr a : members) Include(a);
  }
  constexpr bool Contains(TFileAttr a) const { return a <= 15 && ((bits_ >> a) & 1) != 0; }
  // A member above 15 does not fit the set and is ignored, as stored settings expect.
  constexpr void Include(TFileAttr a) {
    if (a <= 15) bits_ = static_cast<uint16_t>(bits_ | (1u << a));
  }
  constexpr void Exclude(TFileAttr a) {
    if (a <= 15) bits_ = static_cast<uint16_t>(bits_ & ~(1u << a));
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr uint16_t Bits() const { return bits_; }
  static constexpr TFileAttrs FromBits(uint16_t bits) {
    TFileAttrs s;
    s.bits_ = bits;
    return s;
  }
  constexpr bool operator==(const TFileAttrs&) const = default;

 private:
  uint16_t bits_ = 0;
};

}  // namespace orvix
