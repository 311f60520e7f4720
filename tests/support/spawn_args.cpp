/*
 * Prepares the lists a child process is started with: one function gathers strings, the other
 * makes the pointer array over such strings.
 */
#include "support/spawn_args.h"

extern char** environ;

namespace kh::test {

std::vector<char*> nullEnded(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> environmentAfter(std::vector<std::string> first) {
  for (char** e = environ; *e; ++e) first.emplace_back(*e);
  return first;
}

}  // namespace kh::test
