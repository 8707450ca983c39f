#include "engine/core/conversions.h"

#include <algorithm>
#include <cmath>

#include "platform/code_page.h"
#include "platform/dos_time.h"

namespace orvix {

namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ReplaceAll(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when none starts there.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  auto lead = static_cast<unsigned char>(s[i]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  return platform::IsValidUtf8(s.substr(i, n)) ? n : 0;
}

// Bytes that lead a double-byte character in the Far East code pages the names may come from.
bool IsDoubleByteLead(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD);
}

constexpr int64_t kSecondsPerDay = 86400;
// 9999-12-31 23:59:59 UTC: the last second a four-digit year can show.
constexpr int64_t kLastUnixSecond = 253402300799;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeapYear(int64_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

// ---- Names ----

std::string StoredNameToInternal(std::string_view stored, TNameOrigin origin, bool translate_oem) {
  std::string name;
  bool utf8 = platform::IsValidUtf8(stored);
  if (origin.charset == TNameCharset::kUtf8 && utf8) {
    name.assign(stored);
  } else if (origin.charset == TNameCharset::kDetect && utf8) {
    name.assign(stored);
  } else if (translate_oem) {
    // Also a name flagged UTF-8 whose bytes are not: showing it in the OEM code page keeps
    // every byte visible instead of handing invalid UTF-8 on.
    name = platform::OemToUtf8(stored);
  } else {
    name = utf8 ? std::string(stored) : platform::Cp1252ToUtf8(stored);
  }
  if (origin.dos_separators) name = ReplaceAll(std::move(name), '\\', '/');
  return name;
}

TStoredName InternalToStoredName(std::string_view name, TNameTarget target, char separator,
                                 bool translate_oem) {
  TStoredName out;
  if (IsAscii(name) || target == TNameTarget::kUtf8Native) {
    out.bytes.assign(name);
  } else if (target == TNameTarget::kUtf8Flag) {
    out.bytes.assign(name);
    out.utf8_flag = true;
  } else {
    out.bytes = translate_oem ? platform::Utf8ToOem(name) : std::string(name);
  }
  if (separator != '/') out.bytes = ReplaceAll(std::move(out.bytes), '/', separator);
  return out;
}

std::string UserNameToInternal(std::string_view typed) {
  size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  typed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);

  std::string out;
  out.reserve(typed.size());
  for (size_t i = 0; i < typed.size();) {
    auto b = static_cast<unsigned char>(typed[i]);
    size_t n = b >= 0x80 ? Utf8SequenceAt(typed, i) : 0;
    if (n == 0 && IsDoubleByteLead(b) && i + 1 < typed.size()) n = 2;
    if (n > 0) {
      out.append(typed.substr(i, n));
      i += n;
      continue;
    }
    out.push_back(b == '\\' || b == 0xFF ? '/' : static_cast<char>(b));
    ++i;
  }
  return out;
}

// ---- Times ----

TDateTime CalendarFromSeconds(int64_t seconds) {
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  // H. Hinnant's civil_from_days.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;

  TDateTime t;
  t.year = static_cast<int32_t>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
  t.month = static_cast<uint8_t>(m);
  t.day = static_cast<uint8_t>(d);
  t.hour = static_cast<uint8_t>(rest / 3600);
  t.minute = static_cast<uint8_t>(rest / 60 % 60);
  t.second = static_cast<uint8_t>(rest % 60);
  return t;
}

int64_t SecondsFromCalendar(const TDateTime& t) {
  // Out-of-range fields come from damaged headers; keep them inside the calendar.
  unsigned month = std::clamp<unsigned>(t.month, 1, 12);
  unsigned day = std::clamp<unsigned>(t.day, 1, 31);
  return DaysFromCivil(t.year, month, day) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

TDateTime UniversalToLocal(const TDateTime& universal) {
  return CalendarFromSeconds(platform::UniversalToLocal(SecondsFromCalendar(universal)));
}

TDateTime LocalToUniversal(const TDateTime& local) {
  return CalendarFromSeconds(platform::LocalToUniversal(SecondsFromCalendar(local)));
}

TDateTime UnixToDateTime(int64_t unix_seconds) {
  if (unix_seconds == 0) return TDateTime{1980, 1, 1, 0, 1, 0};
  // Magnitude in unsigned arithmetic: -INT64_MIN does not fit an int64_t.
  uint64_t magnitude =
      unix_seconds < 0 ? 0 - static_cast<uint64_t>(unix_seconds) : static_cast<uint64_t>(unix_seconds);
  auto seconds = static_cast<int64_t>(std::min<uint64_t>(magnitude, kLastUnixSecond));
  TDateTime universal = CalendarFromSeconds(seconds);
  if (seconds % kSecondsPerDay == 0) universal.second = 1;
  return UniversalToLocal(universal);
}

TDateTime DosDateTimeToDateTime(uint32_t dos) {
  const int32_t year = 1980 + static_cast<int32_t>(dos >> 25);
  const unsigned month = (dos >> 21) & 0x0F;
  const unsigned day = (dos >> 16) & 0x1F;
  const unsigned hour = (dos >> 11) & 0x1F;
  const unsigned minute = (dos >> 5) & 0x3F;
  const unsigned second = (dos & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return {};
  if (hour > 23 || minute > 59 || second > 59) return {};
  return {year,
          static_cast<uint8_t>(month),
          static_cast<uint8_t>(day),
          static_cast<uint8_t>(hour),
          static_cast<uint8_t>(minute),
          static_cast<uint8_t>(second)};
}

int64_t DateTimeToUnix(const TDateTime& local) {
  if (local.IsNull()) return 0;
  return platform::LocalToUniversal(SecondsFromCalendar(local));
}

// ---- Numbers and columns ----

uint8_t Percent(int64_t part, int64_t total) {
  if (total <= 0) return 0;
  double quotient = static_cast<double>(part) * 100.0 / static_cast<double>(total);
  if (!(quotient > 0)) return 0;
  if (quotient >= 100) return 100;
  double whole = std::floor(quotient);
  double fraction = quotient - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return static_cast<uint8_t>(whole);
}

std::string AttrString5(uint32_t attributes, char fill) {
  std::string s(5, fill);
  if (attributes & 0x20) s[0] = 'a';
  if (attributes & 0x10) s[0] = 'd';
  if (attributes & 0x01) s[1] = 'r';
  if (attributes & 0x04) s[2] = 's';
  if (attributes & 0x02) s[3] = 'h';
  if (attributes & 0x4000) s[3] = 'e';
  return s;
}

std::string AttrString10(uint16_t mode, char fill) {
  struct Position {
    uint16_t bit;
    char letter;
  };
  static constexpr Position kPositions[10] = {{0x4000, 'd'}, {0x100, 'r'}, {0x80, 'w'}, {0x40, 'x'},
                                              {0x20, 'r'},   {0x10, 'w'},  {0x08, 'x'}, {0x04, 'r'},
                                              {0x02, 'w'},   {0x01, 'x'}};
  std::string s(10, fill);
  for (size_t i = 0; i < 10; ++i) {
    if (mode & kPositions[i].bit) s[i] = kPositions[i].letter;
  }
  if (mode & 0x800) s[3] = (mode & 0x40) ? 's' : 'S';
  if (mode & 0x400) s[6] = (mode & 0x08) ? 's' : 'S';
  return s;
}

std::string AttrString(const TArcTypeRow& type, int host_os, uint32_t attributes, char fill) {
  constexpr int kHostUnix = 3;
  if (InvalidArcTypes.Contains(type.type)) return {};
  if (type.unix_mode_attributes && host_os == kHostUnix) {
    return AttrString10(static_cast<uint16_t>(attributes), fill);
  }
  return AttrString5(attributes, fill);
}

}  // namespace orvix
