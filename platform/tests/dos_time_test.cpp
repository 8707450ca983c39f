#include "platform/dos_time.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace orvix::platform {
namespace {

constexpr uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

// Local time comes from the C library, so every case here runs in one pinned zone.
class DosTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
};

TEST_F(DosTimeTest, ConvertsLocalTimeBothWays) {
  struct Case {
    int64_t unix_seconds;  // computed with Python's zoneinfo for Europe/Berlin
    uint32_t dos;
  } cases[] = {
      {951910497, Dos(2000, 3, 1, 12, 34, 56)},     // winter, odd second rounds down
      {1721080799, Dos(2024, 7, 15, 23, 59, 58)},   // summer time
      {2208985200, Dos(2040, 1, 1, 0, 0, 0)},       // past 2038
      {4115527200, Dos(2100, 6, 1, 12, 0, 0)},      // summer time in a far year
      {315529200, Dos(1980, 1, 1, 0, 0, 0)},        // first DOS second, local
      {4354815599, Dos(2107, 12, 31, 23, 59, 58)},  // last one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnixToDosDateTime(c.unix_seconds), c.dos) << c.unix_seconds;
    EXPECT_EQ(DosDateTimeToUnix(c.dos), c.unix_seconds & ~int64_t{1}) << c.unix_seconds;
  }
}

TEST_F(DosTimeTest, ClampsToTheDosRange) {
  struct Case {
    int64_t unix_seconds;
    uint32_t dos;
  } cases[] = {
      {0, kDosTimeMin},
      {315529199, kDosTimeMin},  // 1979-12-31 23:59:59 local
      {-1, kDosTimeMin},
      {std::numeric_limits<int64_t>::min(), kDosTimeMin},
      {4354815600, kDosTimeMax},  // 2108-01-01 00:00:00 local
      {std::numeric_limits<int64_t>::max(), kDosTimeMax},
  };
  for (const Case& c : cases) EXPECT_EQ(UnixToDosDateTime(c.unix_seconds), c.dos) << c.unix_seconds;
  EXPECT_EQ(kDosTimeMax, Dos(2107, 12, 31, 23, 59, 58));
}

TEST_F(DosTimeTest, DamagedFieldsClampToValidTimes) {
  // Each field of a damaged header lands on the nearest valid value.
  struct Case {
    uint32_t dos;
    uint32_t same_as;
  } cases[] = {
      {0, Dos(1980, 1, 1, 0, 0, 0)},
      {(20u << 25) | (0u << 21) | (0u << 16), Dos(2000, 1, 1, 0, 0, 0)},
      {(20u << 25) | (15u << 21) | (1u << 16), Dos(2000, 12, 1, 0, 0, 0)},
      {(20u << 25) | (4u << 21) | (31u << 16), Dos(2000, 4, 30, 0, 0, 0)},
      {(21u << 25) | (2u << 21) | (30u << 16), Dos(2001, 2, 28, 0, 0, 0)},
      {(20u << 25) | (2u << 21) | (30u << 16), Dos(2000, 2, 29, 0, 0, 0)},
      {Dos(2000, 5, 5, 0, 0, 0) | (31u << 11) | (63u << 5) | 31u, Dos(2000, 5, 5, 23, 59, 58)},
  };
  for (const Case& c : cases) EXPECT_EQ(DosDateTimeToUnix(c.dos), DosDateTimeToUnix(c.same_as)) << c.dos;
  EXPECT_EQ(UnixToDosDateTime(DosDateTimeToUnix(0xFFFFFFFF)), kDosTimeMax);
}

TEST_F(DosTimeTest, RoundTripsAcrossDaylightChanges) {
  // Every even second's DOS form names one local time except in the hour that repeats in
  // autumn; step through both changes of 2021 half an hour at a time.
  for (int64_t t = 1616893200 - 4 * 3600; t < 1616893200 + 4 * 3600; t += 1800)  // 2021-03-28 01:00 UTC
    EXPECT_EQ(DosDateTimeToUnix(UnixToDosDateTime(t)), t) << t;
  for (int64_t t = 1635642000 - 4 * 3600; t < 1635642000 + 4 * 3600; t += 1800) {  // 2021-10-31 01:00 UTC
    uint32_t dos = UnixToDosDateTime(t);
    EXPECT_EQ(UnixToDosDateTime(DosDateTimeToUnix(dos)), dos) << t;
  }
}

TEST_F(DosTimeTest, LocalAndUniversalOffsets) {
  struct Case {
    int64_t universal;
    int64_t offset;
  } cases[] = {
      {951868800, 3600},     // 2000-03-01, winter
      {962409600, 7200},     // 2000-07-01, summer
      {4118083200, 7200},    // 2100-07-01, past 2038
      {-86400 * 365, 3600},  // 1969, before the epoch
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UniversalToLocal(c.universal), c.universal + c.offset) << c.universal;
    EXPECT_EQ(LocalToUniversal(c.universal + c.offset), c.universal) << c.universal;
  }
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(UniversalToLocal(962409600), 962409600);
  EXPECT_EQ(LocalToUniversal(962409600), 962409600);
  EXPECT_EQ(LocalToUniversal(-1), -1);  // mktime's error value is a valid time here
}

}  // namespace
}  // namespace orvix::platform
