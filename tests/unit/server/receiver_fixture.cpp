/*
 * Runs the development server over the store chosen by the test parameter and reaches it from
 * outside, by libcurl and by the program's listing command. SetUp settles the store's address,
 * serve starts the server on it, and post sends one form and returns the status. The order
 * matters: serve needs the address from SetUp, and post needs the server object made by serve.
 * Listing goes through a separate run of the program, so it needs the address but no running
 * server.
 */
#include "receiver_fixture.h"

#include <curl/curl.h>

#include <sstream>

#include "support/run_command.h"

namespace kh::test {

namespace fs = std::filesystem;

CommandResult runServerCommand(const std::vector<std::string>& args) {
  std::vector<std::string> all = {KAHKESHAN_SERVER_BIN};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram(all);
}

void ReceiverTest::SetUp() {
  if (GetParam() == StoreKind::Postgres) {
    postgres = std::make_unique<PostgresServer>();
    ASSERT_TRUE(postgres->started()) << postgres->error();
    source_ = postgres->address();
  } else {
    source_ = (tmp / "reports.sqlite").string();
  }
}

void ReceiverTest::serve() {
  fs::create_directories(tmp / "root");
  DevServer::Options o;
  o.root = tmp / "root";
  o.reportsFile = source_;
  o.logFile = serverLog().string();
  server = std::make_unique<DevServer>(o);
  ASSERT_TRUE(server->started()) << server->error();
}

long ReceiverTest::post(const std::string& body, const std::string& contentType, const std::string& pathAndQuery) {
  CURL* e = curl_easy_init();
  if (!e) return 0;
  const std::string url = server->url(pathAndQuery);
  const std::string type = "Content-Type: " + contentType;
  curl_slist* headers = curl_slist_append(nullptr, type.c_str());
  std::string reply;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_CAINFO, server->caFile().c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  // The size is given outright so that libcurl does not measure the body with strlen and stop at a
  // NUL byte.
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(e, CURLOPT_TIMEOUT, 20L);
  // The plus sign turns the lambda into a plain function pointer, the form that the variadic
  // curl_easy_setopt can take.
  curl_easy_setopt(
      e, CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t s, std::size_t n, void* u) {
        static_cast<std::string*>(u)->append(d, s * n);
        return s * n;
      });
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &reply);
  long status = 0;
  // A failed transfer leaves status at 0, which sets it apart from any HTTP answer.
  if (curl_easy_perform(e) == CURLE_OK) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // libcurl refers to the header list during the transfer without copying it, so it is freed only
  // now.
  curl_slist_free_all(headers);
  curl_easy_cleanup(e);
  return status;
}

std::vector<std::string> ReceiverTest::listed() {
  CommandResult r = runServerCommand({"--list-reports", source_});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Postgres ? "PostgreSQL" : "SQLite";
}

}  // namespace kh::test
