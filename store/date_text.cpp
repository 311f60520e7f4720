/*
 * Shifts the instant by the zone offset and splits the result as plain calendar time, with fixed
 * English names, so the text does not depend on the locale.
 */
#include "store/date_text.h"

#include <cstdio>
#include <ctime>

namespace kh {

std::string formatDateText(std::chrono::system_clock::time_point t, std::chrono::seconds zoneOffset) {
  using namespace std::chrono;
  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto local = floor<seconds>(t) + zoneOffset;
  // floor rounds down also before 1970, so the time of day never comes out negative.
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> tod{local - day};
  const weekday wd{day};

  // The sign is split off first so that division works on a positive number: -12600 s is -210
  // minutes, printed as '-', 210 / 60 = 03 and 210 % 60 = 30, "GMT-0330".
  const long long offMinutes = duration_cast<minutes>(zoneOffset).count();
  const long long absMinutes = offMinutes < 0 ? -offMinutes : offMinutes;

  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %u %02lld:%02lld:%02lld GMT%c%02lld%02lld %d", kWeekdays[wd.c_encoding()],
                kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<unsigned>(ymd.day()),
                static_cast<long long>(tod.hours().count()), static_cast<long long>(tod.minutes().count()),
                static_cast<long long>(tod.seconds().count()), offMinutes < 0 ? '-' : '+', absMinutes / 60,
                absMinutes % 60, static_cast<int>(ymd.year()));
  return buf;
}

std::string formatLocalDateText(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  // Without a local breakdown the time is written in UTC and marked GMT+0000.
  if (!localtime_r(&secs, &local)) return formatDateText(t, std::chrono::seconds(0));
  return formatDateText(t, std::chrono::seconds(local.tm_gmtoff));
}

}  // namespace kh
