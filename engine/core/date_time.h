// The engine's date-time: a broken-down calendar time (proleptic Gregorian), local unless a
// function says otherwise. Fields compare in order, so the struct sorts chronologically.
#pragma once

#include <compare>
#include <cstdint>

namespace orvix {

struct TDateTime {
  int32_t year = 0;  // 0 with month 0 means "no date"
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;

  constexpr bool IsNull() const { return month == 0; }
  constexpr auto operator<=>(const TDateTime&) const = default;
};

}  // namespace orvix
