// Which ZIP records the end-record search found (passed to OnCorruptZipHeader).
#pragma once

#include <cstdint>

namespace orvix {

enum THeaderType : uint8_t {
  htLocal = 1,    // a local header lies where the central directory says
  htCentral = 2,  // the central directory was found
  htEnding = 4,   // the end-of-central-directory record was found
};

class THeaderTypeState {
 public:
  constexpr THeaderTypeState() = default;
  constexpr explicit THeaderTypeState(uint8_t bits) : bits_(bits) {}
  constexpr bool Contains(THeaderType t) const { return (bits_ & t) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Add(THeaderType t) { bits_ |= t; }
  constexpr void Clear() { bits_ = 0; }
  constexpr uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const THeaderTypeState&) const = default;

 private:
  uint8_t bits_ = 0;
};

}  // namespace orvix
