// Three kahkeshan-reports on one PostgreSQL behind nginx with the deployment's configuration,
// all on loopback: a load of uploads (2000 from 50 clients here, to stay quick on two cores;
// bench/bench_reports_load.sh runs 10 000 from 200) is stored exactly once per acknowledged
// upload with its body's fields, also while one receiver is killed and started again mid-run;
// and nginx itself refuses what the service would.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "reports_fixture.h"
#include "support/bench_figures.h"
#include "upload_load.h"

namespace kh::test {
namespace {

using namespace std::chrono_literals;

class ReportsLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) == "Figures" &&
        !std::getenv("KAHKESHAN_LOAD_FIGURES"))
      GTEST_SKIP() << "a benchmark: bench/bench_reports_load.sh runs it";
    postgres = std::make_unique<PostgresServer>();
    ASSERT_TRUE(postgres->started()) << postgres->error();
    for (int i = 0; i < 3; ++i) {
      receivers.push_back(startReceiver(0, i));
      ASSERT_TRUE(receivers.back()->started()) << receivers.back()->error();
      ports.push_back(receivers.back()->port());
    }
    std::filesystem::create_directories(tmp / "root");
    nginx = std::make_unique<NginxFront>(tmp / "root", tmp / "nginx", ports);
    ASSERT_TRUE(nginx->started()) << nginx->error();
  }

  std::unique_ptr<ReportsService> startReceiver(int port, int index) {
    return std::make_unique<ReportsService>(
        std::vector<std::string>{"--store", postgres->address(), "--port", std::to_string(port), "--pool", "6"},
        tmp / ("receiver" + std::to_string(index) + ".log"));
  }
  std::string url() const { return nginx->base() + "/sendkarnameh.php"; }
  static std::string caFile() { return std::string(KAHKESHAN_CERT_DIR) + "/ca.pem"; }

  // Every acknowledged upload is stored exactly once with its fields; nothing is stored
  // twice or that was not sent.
  void expectStoredOnceEach(const LoadResult& load, const std::string& prefix, std::size_t uploads) {
    const CommandResult r = runProgram({reportsBinary(), "--list-reports", postgres->address()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, int> times;
    std::size_t wrongFields = 0, unknown = 0;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = r.out.substr(at, end - at);
      const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
      const std::string id = line.substr(a + 1, b - a - 1);
      if (id.rfind(prefix + "-", 0) != 0) continue;
      ++times[id];
      const int n = std::atoi(id.c_str() + prefix.size() + 1);
      if (!load.statusById.count(id)) ++unknown;
      if (line.substr(b + 1, c - b - 1) != "zir04" || line.substr(c + 1) != loadMarks(n)) ++wrongFields;
    }
    EXPECT_EQ(load.statusById.size(), uploads);
    std::size_t lost = 0, twice = 0;
    for (const auto& [id, status] : load.statusById)
      if (status == 200 && times[id] != 1) ++lost;
    for (const auto& [id, count] : times)
      if (count > 1) ++twice;
    EXPECT_EQ(lost, 0u) << "acknowledged uploads not stored exactly once";
    EXPECT_EQ(twice, 0u);
    EXPECT_EQ(wrongFields, 0u);
    EXPECT_EQ(unknown, 0u);
  }

  TempDir tmp{"kh-reports-load"};
  std::unique_ptr<PostgresServer> postgres;
  std::vector<std::unique_ptr<ReportsService>> receivers;
  std::vector<int> ports;
  std::unique_ptr<NginxFront> nginx;
};

TEST_F(ReportsLoad, EveryAcknowledgedUploadIsStoredOnceThroughNginx) {
  const LoadResult load = runUploadLoad(url(), caFile(), 2000, 50, "steady");
  EXPECT_EQ(load.acknowledged(), 2000u) << "with every receiver up, every upload is acknowledged";
  expectStoredOnceEach(load, "steady", 2000);
}

TEST_F(ReportsLoad, AReceiverKilledAndStartedAgainMidRunLosesNoAcknowledgedUpload) {
  std::atomic<int> done{0};
  int killedAt = -1, startedAt = -1;
  std::thread killer([&] {
    for (int i = 0; i < 3000 && done < 400; ++i) std::this_thread::sleep_for(5ms);
    killedAt = done;
    receivers[1]->stop(/*kill=*/true);
    for (int i = 0; i < 3000 && done < 800; ++i) std::this_thread::sleep_for(5ms);
    receivers[1] = startReceiver(ports[1], 1);
    startedAt = done;
  });
  const LoadResult load = runUploadLoad(url(), caFile(), 2000, 50, "killed", &done);
  killer.join();
  ASSERT_TRUE(receivers[1]->started()) << receivers[1]->error();
  EXPECT_LT(killedAt, 2000) << "killed mid-run";
  EXPECT_LT(startedAt, 2000) << "started again mid-run";
  // Only uploads in flight on the killed receiver may go unacknowledged.
  EXPECT_GE(load.acknowledged(), 2000u - 50u);
  expectStoredOnceEach(load, "killed", 2000);
  // After the restart, the receiver takes uploads again.
  EXPECT_EQ(exchange(receivers[1]->port(), formRequest("id1=after&kar1=" + loadMarks(0) + "&grade1=zir04")), 200);
}

// nginx refuses a compressed body and a chunked one over 4 KiB itself, and a few clients
// holding connections to it half-open keep no upload out.
TEST_F(ReportsLoad, NginxRefusesWhatTheServiceWouldAndOutlastsSlowClients) {
  const std::filesystem::path big = tmp / "big.form", form = tmp / "ok.form";
  std::ofstream(big) << "id1=1&kar1=" << loadMarks(1) << "&grade1=zir04&pad=" << std::string(5000, 'x');
  std::ofstream(form) << "id1=nginx&kar1=" << loadMarks(2) << "&grade1=zir04";
  auto curl = [&](std::vector<std::string> extra, const std::filesystem::path& body) {
    std::vector<std::string> argv = {"curl",         "-s",       "-o",     "/dev/null",     "-w",
                                     "%{http_code}", "--cacert", caFile(), "--data-binary", "@" + body.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(url());
    return runProgram(argv).out;
  };
  EXPECT_EQ(curl({"-H", "Content-Encoding: br"}, form), "415");
  EXPECT_EQ(curl({"-H", "Content-Encoding: gzip", "-H", "Transfer-Encoding: chunked"}, form), "415");
  EXPECT_EQ(curl({"-H", "Transfer-Encoding: chunked"}, big), "413");
  EXPECT_EQ(curl({}, big), "413");
  const int port = std::atoi(nginx->base().c_str() + nginx->base().rfind(':') + 1);
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<RawClient>(port));
    slow.back()->send("\x16");
  }
  EXPECT_EQ(curl({}, form), "200");
  const CommandResult r = runProgram({reportsBinary(), "--list-reports", postgres->address()});
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

// The benchmark's figure (bench/bench_reports_load.sh runs it; skipped in ctest): uploads
// a second and p99 latency through nginx to three receivers, against one receiver directly.
// The goals come from first runs on two cores of a shared machine, everything (PostgreSQL,
// nginx in one process as tests/support/nginx.sh runs it, the receivers, the 200 clients)
// sharing them: 0.52 to 0.74 of the direct rate and 5.1 to 8.2 times its p99 (nginx adds TLS
// and a hop), so at least 0.45 and at most 10 times.
TEST_F(ReportsLoad, Figures) {
  const int uploads = std::getenv("LOAD_UPLOADS") ? std::atoi(std::getenv("LOAD_UPLOADS")) : 10000;
  const int clients = std::getenv("LOAD_CLIENTS") ? std::atoi(std::getenv("LOAD_CLIENTS")) : 200;
  const LoadResult front = runUploadLoad(url(), caFile(), uploads, clients, "front");
  expectStoredOnceEach(front, "front", static_cast<std::size_t>(uploads));
  const LoadResult single = runUploadLoad("http://127.0.0.1:" + std::to_string(ports[0]) + "/sendkarnameh.php", "",
                                          uploads, clients, "single");
  expectStoredOnceEach(single, "single", static_cast<std::size_t>(uploads));
  const double frontRate = static_cast<double>(front.acknowledged()) / front.seconds;
  const double singleRate = static_cast<double>(single.acknowledged()) / single.seconds;
  const double frontP99 = percentile(front.latencyMs, 0.99), singleP99 = percentile(single.latencyMs, 0.99);
  const double goalRate = std::getenv("LOAD_GOAL_RATE") ? std::atof(std::getenv("LOAD_GOAL_RATE")) : 0.45;
  const double goalP99 = std::getenv("LOAD_GOAL_P99") ? std::atof(std::getenv("LOAD_GOAL_P99")) : 10.0;
  const std::string shape = std::to_string(uploads) + " uploads, " + std::to_string(clients) + " clients";
  printFigure("report uploads/s through nginx to 3 receivers (" + shape + ")", fixed(frontRate, 0) + "/s",
              "one receiver direct " + fixed(singleRate, 0) + "/s", fixed(frontRate / singleRate, 2),
              ">= " + fixed(goalRate, 2), frontRate / singleRate >= goalRate);
  printFigure("report upload p99 through nginx (" + shape + ")", fixed(frontP99, 1) + " ms",
              "one receiver direct " + fixed(singleP99, 1) + " ms", fixed(frontP99 / singleP99, 2),
              "<= " + fixed(goalP99, 2), frontP99 / singleP99 <= goalP99);
}

}  // namespace
}  // namespace kh::test
