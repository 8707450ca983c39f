// Conversions every format shares: stored names to and from the engine's internal form, Unix
// and DOS times to and from calendar times, percentages and the attribute columns of the list
// view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/arc_type.h"
#include "engine/core/date_time.h"
#include "engine/core/format_table.h"

namespace orvix {

// ---- Names ----
//
// Inside the engine a name is UTF-8 with "/" as its one separator. Archives store bytes in the
// character set and with the separator of their origin.

enum class TNameCharset : uint8_t {
  kUtf8,    // the format flags or defines the name as UTF-8
  kOem,     // DOS and Windows origins: the OEM code page
  kDetect,  // anything else: UTF-8 when the bytes are valid UTF-8, else the OEM code page
};

struct TNameOrigin {
  TNameCharset charset = TNameCharset::kDetect;
  bool dos_separators = false;  // "\" separates folders; elsewhere it is part of the name
};

// A stored name in the internal form. With translate_oem off, OEM names are taken as bytes of the
// ANSI code page of their origin (Windows-1252) unless they already are valid UTF-8. The result is
// always valid UTF-8; separators are found after decoding.
std::string StoredNameToInternal(std::string_view stored, TNameOrigin origin, bool translate_oem);

enum class TNameTarget : uint8_t {
  kUtf8Flag,    // the format has a UTF-8 flag (ZIP general-purpose bit 11)
  kUtf8Native,  // the format's names are UTF-8 anyway (TAR)
  kOemOnly,     // the format knows only the OEM code page
};

struct TStoredName {
  std::string bytes;
  bool utf8_flag = false;  // set the format's UTF-8 flag for this name
};

// An internal name as a writer stores it: ASCII as it is; anything else as UTF-8, flagged where
// the format has a flag; for OEM-only formats in the OEM code page when translate_oem is on.
// Every "/" becomes separator.
TStoredName InternalToStoredName(std::string_view name, TNameTarget target, char separator,
                                 bool translate_oem);

// A name a person typed for a writer: blanks trimmed at both ends, "\" (and a stray 0xFF byte)
// taken as a separator, while multi-byte characters are copied whole, so the second byte of a
// double-byte character is never mistaken for a separator.
std::string UserNameToInternal(std::string_view typed);

// ---- Times ----

// Seconds since 1970-01-01 00:00 UTC to a local calendar time. 0 means "no time" in the formats
// that store it and gives 1980-01-01 00:01:00 in every zone. A negative value is taken as its
// absolute value, and a value landing exactly on a UTC midnight gives 00:00:01 of that day: both
// are what listings of existing archives have always shown. Times past 9999-12-31 stay there.
TDateTime UnixToDateTime(int64_t unix_seconds);

// A packed DOS date-time (date in the high half, local time) to its calendar time:
//
//   bits 31..25 year - 1980   24..21 month 1-12   20..16 day 1-31
//   bits 15..11 hour          10..5  minute        4..0  second / 2
//
// A value whose fields make no real date and time (month 0 or 13-15, day 0 or past the end of
// its month, hour past 23, minute or second past 59) gives the null date: the all-zero value
// that tools write when they have no time is one of them. Showing such a value as some date
// would invent a time the file never had.
TDateTime DosDateTimeToDateTime(uint32_t dos);

// A local calendar time to seconds since 1970-01-01 00:00 UTC; a null date gives 0.
int64_t DateTimeToUnix(const TDateTime& local);

// Between local and universal calendar time with the zone rules of the C library (TZ).
TDateTime UniversalToLocal(const TDateTime& universal);
TDateTime LocalToUniversal(const TDateTime& local);

// Calendar time and seconds counted as if the time were UTC (proleptic Gregorian calendar).
TDateTime CalendarFromSeconds(int64_t seconds);
int64_t SecondsFromCalendar(const TDateTime& time);

// ---- Numbers and columns ----

// part * 100 / total rounded to the nearest integer, a half to the even neighbour; 0 for a
// total of 0 or less and for a negative quotient, at most 100.
uint8_t Percent(int64_t part, int64_t total);

// DOS attributes as five characters: "a" or "d", "r", "s", "h" or "e", fill.
std::string AttrString5(uint32_t attributes, char fill);
// A Unix mode as ten characters: "d" and the owner, group and other "rwx" triplets with the
// set-user-id and set-group-id bits shown as "s"/"S" in the execute positions.
std::string AttrString10(uint16_t mode, char fill);

// The attribute column of an entry: the ten-character form where the type's entries made on
// Unix (host system 3) carry a mode (RAR, ACE), the five-character form otherwise, empty when
// there is no archive.
std::string AttrString(const TArcTypeRow& type, int host_os, uint32_t attributes, char fill);

}  // namespace orvix
