// The start-up time's text: weekday, month, day without a leading zero, HH:MM:SS,
// GMT and the signed four-digit offset, four-digit year.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "store/date_text.h"

namespace kh {
namespace {

using namespace std::chrono;

sys_seconds utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

TEST(DateText, FixedTimesAndOffsets) {
  struct Case {
    sys_seconds t;
    seconds offset;
    const char* expected;
  };
  const Case cases[] = {
      {utc(2026, 12, 31, 4, 18, 31), 0s, "Thu Dec 31 04:18:31 GMT+0000 2026"},
      {utc(2026, 1, 3, 5, 35, 0), 3h + 30min, "Sat Jan 3 09:05:00 GMT+0330 2026"},
      // The offset moves the date across midnight and the year's end.
      {utc(2026, 12, 31, 22, 0, 0), 3h + 30min, "Fri Jan 1 01:30:00 GMT+0330 2027"},
      {utc(2027, 1, 1, 2, 0, 9), -5h, "Thu Dec 31 21:00:09 GMT-0500 2026"},
      {utc(2024, 2, 29, 0, 0, 0), -(9h + 30min), "Wed Feb 28 14:30:00 GMT-0930 2024"},
      {utc(2025, 6, 9, 23, 59, 59), 14h, "Tue Jun 10 13:59:59 GMT+1400 2025"},
      {utc(1970, 1, 1, 0, 0, 0), 0s, "Thu Jan 1 00:00:00 GMT+0000 1970"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDateText(c.t, c.offset), c.expected);
}

TEST(DateText, FractionsOfASecondAreDropped) {
  auto t = system_clock::time_point(utc(2026, 3, 20, 10, 0, 5)) + 999ms;
  EXPECT_EQ(formatDateText(t, 0s), "Fri Mar 20 10:00:05 GMT+0000 2026");
}

TEST(DateText, LocalTextUsesTheZoneOffsetOfTheDevice) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  // A POSIX zone rule needs no zone database: three and a half hours east of UTC.
  ::setenv("TZ", "KHT-3:30", 1);
  ::tzset();
  EXPECT_EQ(formatLocalDateText(utc(2026, 1, 3, 5, 35, 0)), "Sat Jan 3 09:05:00 GMT+0330 2026");
  ::setenv("TZ", "XST5", 1);
  ::tzset();
  EXPECT_EQ(formatLocalDateText(utc(2026, 1, 3, 5, 35, 0)), "Sat Jan 3 00:35:00 GMT-0500 2026");
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace kh
