// Text from outside (names, tags, bytes of a file) made safe to show on one line: control
// bytes, and when asked bytes of 0x80 and above, are written as \xNN.
#pragma once
#include <string>
#include <string_view>

namespace kh {

std::string oneLine(std::string_view text, bool escapeHighBytes = false);

}  // namespace kh
