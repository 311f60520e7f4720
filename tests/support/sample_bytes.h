// Bytes that behave like a lesson's files when they are zipped: random bytes (movies,
// pictures: they do not compress) and a recorded tone (sounds: they compress a little).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kh::test {

std::string randomBytes(std::size_t n, std::uint32_t seed);
std::string toneBytes(std::size_t n);

}  // namespace kh::test
