// The engine's date-time: a broken-down calendar time (proleptic Gregorian), local unless a
// function says otherwise. Fields compare in order, so the struct sorts chronologically.
#pragma once

#include <compare>
#include <cstdint>

namespace orvix {

// The default value (month 0) is "no date": not stored, or stored as nonsense. It compares
// before every real date, so such entries sort first.
struct TDateTime {
  int32_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;

  constexpr bool IsNull() const { return month == 0; }
  constexpr auto operator<=>(const TDateTime&) const = default;
};

}  // namespace orvix
