// Defects of the app's own wiring (a control or handler name that does not exist). They
// are never silent: each one is an error line in the debug log and is counted here, so a
// scenario or test run that meets one fails.
#pragma once
#include <cstdint>
#include <string>

namespace kh {

class DebugLog;

// Writes "BIND ERROR: <what>" to the log and counts it.
void reportWiringDefect(DebugLog& log, const std::string& what);
// Defects reported in this process so far, and the text of the latest.
std::uint64_t wiringDefectCount();
std::string lastWiringDefect();

}  // namespace kh
