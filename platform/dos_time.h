// DOS date-times (the 32-bit local time stamps of ZIP, LHA, ARJ and most DOS-era formats) and the
// offset between local and universal time, both taken from the C library's zone rules.
#pragma once

#include <cstdint>

namespace orvix::platform {

// Packed DOS date-time, date in the high half:
//
//   bits 31..25 year - 1980   24..21 month 1-12   20..16 day 1-31
//   bits 15..11 hour          10..5  minute        4..0  second / 2
inline constexpr uint32_t kDosTimeMin = (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
inline constexpr uint32_t kDosTimeMax =
    (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;  // 2107-12-31 23:59:58

// Unix seconds to a DOS date-time in local time (localtime_r). Times before 1980-01-01 give
// kDosTimeMin, after 2107-12-31 23:59:58 kDosTimeMax; odd seconds round down.
uint32_t UnixToDosDateTime(int64_t unix_seconds);

// A DOS date-time in local time to Unix seconds (mktime, letting the zone decide daylight time).
// Fields out of range clamp to the nearest valid value: month 0 is January, day 31 of April
// is April 30, hour 31 is 23 and so on, so damaged headers still give a plausible time.
int64_t DosDateTimeToUnix(uint32_t dos);

// The broken-down form of a DOS date-time after clamping, for callers that show or compare fields.
struct DosDateTimeFields {
  int year, month, day, hour, minute, second;
};
DosDateTimeFields SplitDosDateTime(uint32_t dos);

// "Local seconds" count wall-clock time as if the local zone were UTC: UniversalToLocal adds the
// zone's offset in force at that instant, LocalToUniversal removes the offset in force at that
// wall-clock time (mktime's reading, which settles the hour that repeats or is skipped at a
// daylight-saving change). Both follow TZ as last read by tzset().
int64_t LocalToUniversal(int64_t local_seconds);
int64_t UniversalToLocal(int64_t universal_seconds);

}  // namespace orvix::platform
