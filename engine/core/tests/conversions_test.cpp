#include "engine/core/conversions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace orvix {
namespace {

// Zone rules with daylight time, whatever the environment says.
class BerlinTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    saved_ = old ? old : "";
    had_ = old != nullptr;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(Percent, RoundsHalfToEvenAndClamps) {
  struct Case {
    int64_t part, total;
    int expected;
  };
  const Case cases[] = {
      {150, 100, 100},
      {5, 0, 0},
      {5, -3, 0},
      {-5, 100, 0},
      {1, 3, 33},
      {2, 3, 67},
      {1, 200, 0},
      {3, 200, 2},
      {5, 200, 2},
      {7, 200, 4},
      {0, 7, 0},
      {100, 100, 100},
      // Sizes past 2^53 still give a sensible figure.
      {int64_t{1} << 62, (int64_t{1} << 62) + 1, 100},
      {std::numeric_limits<int64_t>::max() / 2, std::numeric_limits<int64_t>::max(), 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Percent(c.part, c.total), c.expected) << c.part << " of " << c.total;
  }
}

TEST_F(BerlinTime, UnixToDateTimeKeepsTheStoredQuirks) {
  // Zero means "no time" and is not shifted into the zone.
  EXPECT_EQ(UnixToDateTime(0), (TDateTime{1980, 1, 1, 0, 1, 0}));
  // Berlin is one hour ahead in winter, two in summer.
  EXPECT_EQ(UnixToDateTime(3600), (TDateTime{1970, 1, 1, 2, 0, 0}));
  EXPECT_EQ(UnixToDateTime(-3600), UnixToDateTime(3600));
  // An exact UTC midnight shows one second past it.
  EXPECT_EQ(UnixToDateTime(86400), (TDateTime{1970, 1, 2, 1, 0, 1}));
  EXPECT_EQ(UnixToDateTime(1625140800), (TDateTime{2021, 7, 1, 14, 0, 0}));  // 12:00 UTC, summer
}

TEST_F(BerlinTime, UnixToDateTimeReachesPast2038And2100) {
  // A 32-bit unsigned field read as 64 bits: no wrap in 2038.
  EXPECT_EQ(UnixToDateTime(0xFFFFFFFFll), (TDateTime{2106, 2, 7, 7, 28, 15}));
  // 2100 is not a leap year: March 1st follows February 28th.
  EXPECT_EQ(UnixToDateTime(4107456000 + 3600), (TDateTime{2100, 2, 28, 2, 0, 0}));
  EXPECT_EQ(UnixToDateTime(4107542400), (TDateTime{2100, 3, 1, 1, 0, 1}));
  // Nothing overflows at the ends of the range.
  EXPECT_EQ(UnixToDateTime(std::numeric_limits<int64_t>::min()).year, 10000);  // 9999-12-31 UTC, local
  EXPECT_EQ(UnixToDateTime(std::numeric_limits<int64_t>::max()), UnixToDateTime(253402300799));
}

TEST_F(BerlinTime, DateTimeToUnixTakesLocalTime) {
  EXPECT_EQ(DateTimeToUnix(TDateTime{1970, 1, 1, 1, 0, 0}), 0);
  EXPECT_EQ(DateTimeToUnix(TDateTime{2000, 3, 1, 1, 0, 0}), 951868800);
  EXPECT_EQ(DateTimeToUnix(TDateTime{2021, 7, 1, 14, 0, 0}), 1625140800);
  // 64 bits: neither 2038 nor the 16-bit day count of 2149 wraps, and 1968 is a leap year.
  EXPECT_EQ(DateTimeToUnix(TDateTime{2150, 1, 1, 1, 0, 0}), 5680281600);
  EXPECT_EQ(DateTimeToUnix(TDateTime{1968, 1, 1, 1, 0, 0}), -63158400);
  EXPECT_EQ(DateTimeToUnix(TDateTime{}), 0);
}

TEST_F(BerlinTime, LocalAndUniversalRoundTrip) {
  for (int64_t t : {int64_t{951868801}, int64_t{1625140800}, int64_t{1711846800}, int64_t{4294967295}}) {
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(t)), t) << t;
  }
  EXPECT_EQ(LocalToUniversal(TDateTime{2021, 7, 1, 14, 0, 0}), (TDateTime{2021, 7, 1, 12, 0, 0}));
  EXPECT_EQ(UniversalToLocal(TDateTime{2021, 12, 31, 23, 30, 0}), (TDateTime{2022, 1, 1, 0, 30, 0}));
}

// Packs DOS fields without checking them, so that damaged values can be written down.
constexpr uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second_field) {
  return (year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second_field;
}

TEST(DosDateTime, RealDatesConvertAndNonsenseIsUnknown) {
  struct Case {
    const char* what;
    uint32_t dos;
    TDateTime expected;  // {} for an unknown date
  };
  const Case cases[] = {
      {"first value", Dos(1980, 1, 1, 0, 0, 0), {1980, 1, 1, 0, 0, 0}},
      {"ordinary", Dos(2020, 1, 2, 10, 30, 21), {2020, 1, 2, 10, 30, 42}},
      {"last value", Dos(2107, 12, 31, 23, 59, 29), {2107, 12, 31, 23, 59, 58}},
      {"leap day", Dos(2024, 2, 29, 12, 0, 0), {2024, 2, 29, 12, 0, 0}},
      {"leap day of 2000", Dos(2000, 2, 29, 0, 0, 0), {2000, 2, 29, 0, 0, 0}},
      {"zero", 0, {}},
      {"date only zero", Dos(1980, 0, 0, 12, 0, 0), {}},
      {"month 0", Dos(2020, 0, 10, 12, 0, 0), {}},
      {"month 13", Dos(2020, 13, 10, 12, 0, 0), {}},
      {"month 15", Dos(2020, 15, 10, 12, 0, 0), {}},
      {"day 0", Dos(2020, 6, 0, 12, 0, 0), {}},
      {"April 31", Dos(2020, 4, 31, 12, 0, 0), {}},
      {"February 29 of a common year", Dos(2100, 2, 29, 12, 0, 0), {}},
      {"hour 24", Dos(2020, 6, 10, 24, 0, 0), {}},
      {"hour 31", Dos(2020, 6, 10, 31, 0, 0), {}},
      {"minute 60", Dos(2020, 6, 10, 12, 60, 0), {}},
      {"minute 63", Dos(2020, 6, 10, 12, 63, 0), {}},
      {"second 60", Dos(2020, 6, 10, 12, 0, 30), {}},
      {"second 62", Dos(2020, 6, 10, 12, 0, 31), {}},
      {"every bit set", 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DosDateTimeToDateTime(c.dos), c.expected);
  }
  // The unknown date sorts before every real one.
  EXPECT_LT(DosDateTimeToDateTime(0), DosDateTimeToDateTime(Dos(1980, 1, 1, 0, 0, 0)));
}

TEST(AttrString, FiveCharacterDosForm) {
  struct Case {
    uint32_t attributes;
    const char* expected;
  };
  const Case cases[] = {
      {0x00, "....."}, {0x20, "a...."}, {0x30, "d...."},   {0x01, ".r..."},
      {0x04, "..s.."}, {0x02, "...h."}, {0x4002, "...e."}, {0x27, "arsh."},
  };
  for (const Case& c : cases) EXPECT_EQ(AttrString5(c.attributes, '.'), c.expected) << c.attributes;
}

TEST(AttrString, TenCharacterUnixForm) {
  struct Case {
    uint16_t mode;
    const char* expected;
  };
  const Case cases[] = {
      {0100644, "-rw-r--r--"}, {040755, "drwxr-xr-x"}, {04755, "-rwsr-xr-x"},
      {04644, "-rwSr--r--"},   {02750, "-rwxr-s---"},  {02740, "-rwxr-S---"},
  };
  for (const Case& c : cases) EXPECT_EQ(AttrString10(c.mode, '-'), c.expected) << std::oct << c.mode;
}

TEST(AttrString, FormFollowsTypeAndHost) {
  constexpr TArcTypeRow kUnixModes{.type = atRar, .unix_mode_attributes = true};
  constexpr TArcTypeRow kDosAttributes{.type = atZip};
  constexpr TArcTypeRow kNoArchive{.type = atUnknown};
  EXPECT_EQ(AttrString(kUnixModes, 3, 040755, '-'), "drwxr-xr-x");
  EXPECT_EQ(AttrString(kUnixModes, 3, 0100644, '-'), "-rw-r--r--");
  EXPECT_EQ(AttrString(kUnixModes, 2, 0x20, '-'), "a----");
  EXPECT_EQ(AttrString(kDosAttributes, 3, 0x20, '-'), "a----");
  EXPECT_EQ(AttrString(kNoArchive, 3, 0x20, '-'), "");
}

TEST(StoredNames, ReadingDecodesThenFindsSeparators) {
  const TNameOrigin dos{TNameCharset::kOem, true};
  const TNameOrigin unix_origin{TNameCharset::kDetect, false};
  const TNameOrigin flagged{TNameCharset::kUtf8, false};
  // CP437 0x84 is "ä"; 0x5C stays a separator after decoding.
  EXPECT_EQ(StoredNameToInternal("DIR\\F\x84R.TXT", dos, true), "DIR/F\xC3\xA4R.TXT");
  // Outside DOS origins "\" is part of the name.
  EXPECT_EQ(StoredNameToInternal("a\\b/c", unix_origin, true), "a\\b/c");
  EXPECT_EQ(StoredNameToInternal("gr\xC3\xBC\xC3\x9F", unix_origin, true), "gr\xC3\xBC\xC3\x9F");
  // Invalid bytes never pass on as they are: a bad "UTF-8" name falls back to the OEM code page,
  // and without OEM translation to Windows-1252.
  EXPECT_EQ(StoredNameToInternal("F\x84", flagged, true), "F\xC3\xA4");
  EXPECT_EQ(StoredNameToInternal("F\xE4", dos, false), "F\xC3\xA4");
}

TEST(StoredNames, WritingKeepsAsciiAndFlagsUtf8) {
  TStoredName ascii = InternalToStoredName("dir/file.txt", TNameTarget::kUtf8Flag, '/', true);
  EXPECT_EQ(ascii.bytes, "dir/file.txt");
  EXPECT_FALSE(ascii.utf8_flag);
  TStoredName flagged = InternalToStoredName("dir/F\xC3\xA4R", TNameTarget::kUtf8Flag, '/', true);
  EXPECT_EQ(flagged.bytes, "dir/F\xC3\xA4R");
  EXPECT_TRUE(flagged.utf8_flag);
  TStoredName oem = InternalToStoredName("dir/F\xC3\xA4R", TNameTarget::kOemOnly, '\\', true);
  EXPECT_EQ(oem.bytes, "dir\\F\x84R");
  EXPECT_FALSE(oem.utf8_flag);
  EXPECT_EQ(InternalToStoredName("F\xC3\xA4R", TNameTarget::kUtf8Native, '/', true).bytes, "F\xC3\xA4R");
}

TEST(StoredNames, TypedNamesKeepMultiByteCharactersWhole) {
  EXPECT_EQ(UserNameToInternal("  docs\\report.txt  "), "docs/report.txt");
  EXPECT_EQ(UserNameToInternal("a\xFF"
                               "b"),
            "a/b");
  // Shift-JIS 0x95 0x5C: the second byte is not a separator.
  EXPECT_EQ(UserNameToInternal("\x95\x5C\\x"), "\x95\x5C/x");
  // UTF-8 "表\" stays one character and one separator.
  EXPECT_EQ(UserNameToInternal("\xE8\xA1\xA8\\x"), "\xE8\xA1\xA8/x");
  EXPECT_EQ(UserNameToInternal("   "), "");
}

}  // namespace
}  // namespace orvix
