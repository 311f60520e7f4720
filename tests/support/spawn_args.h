// The null-ended arrays of C strings that posix_spawn and exec take, built from string
// lists. The arrays point into the caller's strings, which must outlive them.
#pragma once
#include <string>
#include <vector>

namespace kh::test {

std::vector<char*> nullEnded(std::vector<std::string>& strings);

// The given variables, then every variable of this process's environment.
std::vector<std::string> environmentAfter(std::vector<std::string> first);

}  // namespace kh::test
