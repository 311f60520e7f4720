// The app's report upload as a test writes it: the 86 marks and the form body.
#pragma once
#include <string>

namespace kh::test {

// 86 marks joined by ",", all the same unless given.
std::string marksList(char mark = '0');
// A form body as the app sends it (each field percent-encoded).
std::string formBody(const std::string& id1, const std::string& kar1, const std::string& grade1 = "zir04");

}  // namespace kh::test
