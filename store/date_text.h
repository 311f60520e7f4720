// The text form of the start-up time that every score row of a run carries, e.g.
// "Thu Dec 31 04:18:31 GMT+0000 2026" or "Sat Jan 3 09:05:00 GMT+0330 2026".
#pragma once
#include <chrono>
#include <string>

namespace kh {

// The time shown in the zone that is `zoneOffset` east of UTC.
std::string formatDateText(std::chrono::system_clock::time_point t, std::chrono::seconds zoneOffset);

// The time in the device's local zone, with that zone's offset at that moment.
std::string formatLocalDateText(std::chrono::system_clock::time_point t);

}  // namespace kh
