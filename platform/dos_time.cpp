#include "platform/dos_time.h"

#include <algorithm>
#include <ctime>

namespace orvix::platform {

namespace {

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

uint32_t UnixToDosDateTime(int64_t unix_seconds) {
  // Cheap guards first: far outside 1980..2107 in any zone, and out of localtime_r's range.
  constexpr int64_t kDay = 86400;
  if (unix_seconds < 315532800 - 2 * kDay) return kDosTimeMin;   // 1980-01-01 UTC minus slack
  if (unix_seconds > 4354819200 + 2 * kDay) return kDosTimeMax;  // 2108-01-01 UTC plus slack
  time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return unix_seconds < 0 ? kDosTimeMin : kDosTimeMax;
  int year = tm.tm_year + 1900;
  if (year < 1980) return kDosTimeMin;
  if (year > 2107) return kDosTimeMax;
  int second = std::min(tm.tm_sec, 59);  // a leap second (zones from right/) counts as :59
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(tm.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(tm.tm_mday) << 16) | (static_cast<uint32_t>(tm.tm_hour) << 11) |
         (static_cast<uint32_t>(tm.tm_min) << 5) | static_cast<uint32_t>(second / 2);
}

DosDateTimeFields SplitDosDateTime(uint32_t dos) {
  DosDateTimeFields f;
  f.year = 1980 + static_cast<int>(dos >> 25);
  f.month = std::clamp(static_cast<int>((dos >> 21) & 0x0F), 1, 12);
  f.day = std::clamp(static_cast<int>((dos >> 16) & 0x1F), 1, DaysInMonth(f.year, f.month));
  f.hour = std::min(static_cast<int>((dos >> 11) & 0x1F), 23);
  f.minute = std::min(static_cast<int>((dos >> 5) & 0x3F), 59);
  f.second = std::min(static_cast<int>(dos & 0x1F) * 2, 58);
  return f;
}

int64_t DosDateTimeToUnix(uint32_t dos) {
  DosDateTimeFields f = SplitDosDateTime(dos);
  struct tm tm {};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

int64_t LocalToUniversal(int64_t local_seconds) {
  time_t t = static_cast<time_t>(local_seconds);
  struct tm tm {};
  if (!gmtime_r(&t, &tm)) return local_seconds;
  tm.tm_isdst = -1;
  // mktime's error value is also 1969-12-31 23:59:59 UTC; an untouched tm_wday tells them apart.
  tm.tm_wday = -1;
  time_t universal = mktime(&tm);
  if (universal == static_cast<time_t>(-1) && tm.tm_wday == -1) return local_seconds;
  return static_cast<int64_t>(universal);
}

int64_t UniversalToLocal(int64_t universal_seconds) {
  time_t t = static_cast<time_t>(universal_seconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return universal_seconds;
  return universal_seconds + tm.tm_gmtoff;
}

}  // namespace orvix::platform
