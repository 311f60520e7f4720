// UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing past U+10FFFF.
#pragma once
#include <string_view>

namespace kh {

bool validUtf8(std::string_view s);

}  // namespace kh
