// The development server's faults for soak tests: random faults that repeat for a seed
// and stay inside their path prefix, a slow link that still delivers the whole body, and a
// stall that ends by itself.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/dev_server.h"
#include "support/temp_dir.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

struct Answer {
  long status = 0;
  std::string body;
  CURLcode code = CURLE_OK;
  bool operator==(const Answer& o) const { return status == o.status && body == o.body && code == o.code; }
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

Answer get(const DevServer& server, const std::string& path) {
  Answer a;
  CURL* c = curl_easy_init();
  const std::string url = server.url(path);
  const std::string ca = server.caFile();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 20000L);
  a.code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  curl_easy_cleanup(c);
  return a;
}

class ServerFaults : public ::testing::Test {
 protected:
  ServerFaults() {
    fs::create_directories(tmp / "root/pkg");
    body.resize(20000);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
    std::ofstream(tmp / "root/pkg/a.zip", std::ios::binary) << body;
    std::ofstream(tmp / "root/b.zip", std::ios::binary) << body;
  }
  std::unique_ptr<DevServer> start(std::vector<std::string> args) {
    DevServer::Options o;
    o.root = tmp / "root";
    o.reportsFile = (tmp / "reports.sqlite").string();
    o.extraArgs = std::move(args);
    auto s = std::make_unique<DevServer>(o);
    EXPECT_TRUE(s->started()) << s->error();
    return s;
  }
  TempDir tmp{"kh-faults"};
  std::string body;
};

TEST_F(ServerFaults, RandomFaultsRepeatForASeedAndKeepToTheirPrefix) {
  std::vector<Answer> first, again, other;
  {
    auto s = start({"--random-faults", "11:60:/pkg/"});
    for (int i = 0; i < 12; ++i) first.push_back(get(*s, "/pkg/a.zip"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get(*s, "/b.zip"), (Answer{200, body})) << "outside the prefix";
  }
  {
    auto s = start({"--random-faults", "11:60:/pkg/"});
    for (int i = 0; i < 12; ++i) again.push_back(get(*s, "/pkg/a.zip"));
  }
  {
    auto s = start({"--random-faults", "12:60:/pkg/"});
    for (int i = 0; i < 12; ++i) other.push_back(get(*s, "/pkg/a.zip"));
  }
  EXPECT_EQ(first, again) << "the same seed and requests meet the same faults";
  EXPECT_NE(first, other) << "another seed meets others";
  const auto whole = std::count(first.begin(), first.end(), Answer{200, body});
  EXPECT_GT(whole, 0);
  EXPECT_LT(whole, 12) << "60% of the requests meet a fault, some of which spoil the answer";
  {
    auto s = start({"--random-faults", "11:0:/pkg/"});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get(*s, "/pkg/a.zip"), (Answer{200, body})) << "no fault at 0%";
  }
}

TEST_F(ServerFaults, SlowLinkDeliversTheWholeBodyAndAStallEndsByItself) {
  auto s = start({"--fault", "/pkg/a.zip=slow:40000", "--fault", "/b.zip=stall:300"});
  EXPECT_EQ(get(*s, "/pkg/a.zip"), (Answer{200, body}));
  const Answer stalled = get(*s, "/b.zip");
  EXPECT_EQ(stalled.code, CURLE_PARTIAL_FILE) << "the connection closes after the stall, short of the length";
  EXPECT_EQ(stalled.body, body.substr(0, 16));
}

}  // namespace
}  // namespace kh::test
