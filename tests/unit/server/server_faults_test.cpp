// The development server's faults for soak tests: random faults that repeat for a seed
// and stay inside their path prefix, a slow link that still delivers the whole body, a
// stall that ends by itself, and a server that ignores If-Range.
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

// Runs the development server with chosen fault arguments, fetches files from it through libcurl
// and compares status, body and transfer result with what the fault should give. The fixture
// writes the same 20000 bytes to one path under /pkg/ and one outside it, and start() launches a
// server on that folder. get() sends a plain request, while getStaleRange() asks for a range and
// also keeps the validators of the answer. A server lives as long as the scope that holds its
// pointer, so a new block or loop pass begins with one that has answered nothing yet.
struct Answer {
  long status = 0;
  std::string body;
  CURLcode code = CURLE_OK;
  bool operator==(const Answer& o) const { return status == o.status && body == o.body && code == o.code; }
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  // The cast relies on both callers passing the address of a std::string as CURLOPT_WRITEDATA.
  // Returning anything but the full count would make libcurl abort the transfer with a write
  // error.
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
  // Bounds a transfer that never ends: it would come back as CURLE_OPERATION_TIMEDOUT after 20 s
  // instead of hanging the test.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 20000L);
  a.code = curl_easy_perform(c);
  // Read even after a failed transfer, so a body cut short still carries the status that came
  // before it; the status stays 0 if no response arrived. HTTP error statuses leave the code at
  // CURLE_OK, which is why the comparison needs all three fields.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  curl_easy_cleanup(c);
  return a;
}

class ServerFaults : public ::testing::Test {
 protected:
  ServerFaults() {
    fs::create_directories(tmp / "root/pkg");
    body.resize(20000);
    // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0 but byte 256 is 1792 + 1,
    // which is 1 as a char. A body shifted by a whole 256 bytes therefore does not compare equal.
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
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed start is
    // recorded here and the test goes on with the pointer.
    EXPECT_TRUE(s->started()) << s->error();
    return s;
  }
  TempDir tmp{"kh-faults"};
  std::string body;
};

TEST_F(ServerFaults, RandomFaultsRepeatForASeedAndKeepToTheirPrefix) {
  std::vector<Answer> first, again, other;
  {
    // The argument reads seed 11, 60 percent, prefix /pkg/. The requests outside the prefix come
    // after the twelve counted ones, so they cannot shift the faults recorded in first.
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
  // Answer{200, body} leaves code at CURLE_OK, so only a complete, error-free transfer counts as
  // whole. The seed is fixed, so the count does not vary by chance from run to run.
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
  // This code also proves that the server ended the stall: had it gone on, the client's 20 s limit
  // would have given CURLE_OPERATION_TIMEDOUT.
  EXPECT_EQ(stalled.code, CURLE_PARTIAL_FILE) << "the connection closes after the stall, short of the length";
  EXPECT_EQ(stalled.body, body.substr(0, 16));
}

// The answer to a range from byte 100 on with an If-Range of another version.
struct RangeAnswer {
  // Stays 0, with the strings empty, when the transfer fails. An empty string otherwise means that
  // the header was absent or had no value.
  long status = 0;
  std::string body, contentRange, etag, lastModified;
};

RangeAnswer getStaleRange(const DevServer& server, const std::string& path) {
  RangeAnswer a;
  CURL* c = curl_easy_init();
  const std::string url = server.url(path);
  const std::string ca = server.caFile();
  // The inner quotes make this an entity tag rather than a date. It matches no version the server
  // holds, so a server that honours If-Range must send the whole file. libcurl does not copy the
  // list, so it has to outlive the transfer.
  curl_slist* headers = curl_slist_append(nullptr, "If-Range: \"another-version\"");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(c, CURLOPT_RANGE, "100-");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 20000L);
  if (curl_easy_perform(c) == CURLE_OK) {
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
    auto header = [&](const char* name) {
      curl_header* h = nullptr;
      // Index 0 takes the first header of that name and -1 the last request made. The value
      // belongs to the handle, so it is copied into a string before curl_easy_cleanup.
      return curl_easy_header(c, name, 0, CURLH_HEADER, -1, &h) == CURLHE_OK && h->value ? std::string(h->value)
                                                                                         : std::string();
    };
    a.contentRange = header("Content-Range");
    a.etag = header("ETag");
    a.lastModified = header("Last-Modified");
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return a;
}

// A server that ignores If-Range: the range of the version it holds now, with its own
// validators, none, or a weak ETag only; without the fault, the whole file.
TEST_F(ServerFaults, IgnoringIfRangeAnswersTheRangeWithTheValidatorsAskedFor) {
  struct Case {
    const char* fault;  // nullptr: none
    long status;
    // The validators the answer must carry; weak can be true only together with etag.
    bool etag, weak, lastModified;
  };
  const Case cases[] = {
      {nullptr, 200, true, false, true},
      {"ignore-if-range", 206, true, false, true},
      {"ignore-if-range:bare", 206, false, false, false},
      {"ignore-if-range:weak", 206, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault ? c.fault : "no fault");
    auto s = start(c.fault ? std::vector<std::string>{"--fault", std::string("/pkg/a.zip=") + c.fault}
                           : std::vector<std::string>{});
    const RangeAnswer a = getStaleRange(*s, "/pkg/a.zip");
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body, c.status == 206 ? body.substr(100) : body);
    if (c.status == 206) {
      // The last position is inclusive: 20000 bytes end at 19999, so the range holds 19900 bytes.
      EXPECT_EQ(a.contentRange, "bytes 100-19999/20000");
    }
    EXPECT_EQ(!a.etag.empty(), c.etag) << a.etag;
    // rfind from position 0 is a prefix test; an empty ETag gives false, as the bare case expects.
    EXPECT_EQ(a.etag.rfind("W/\"", 0) == 0, c.weak) << a.etag;
    EXPECT_EQ(!a.lastModified.empty(), c.lastModified) << a.lastModified;
  }
}

}  // namespace
}  // namespace kh::test
