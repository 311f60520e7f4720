#include "support/report_form.h"

#include <curl/curl.h>

namespace kh::test {

std::string marksList(char mark) {
  std::string list;
  for (int i = 0; i < 86; ++i) list += std::string(i ? "," : "") + mark;
  return list;
}

std::string formBody(const std::string& id1, const std::string& kar1, const std::string& grade1) {
  auto enc = [](const std::string& s) {
    char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
  };
  return "id1=" + enc(id1) + "&kar1=" + enc(kar1) + "&grade1=" + enc(grade1);
}

}  // namespace kh::test
