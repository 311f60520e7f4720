// Download throughput and memory of our network layer against the curl command line, on the
// development server over loopback HTTPS, in the same run.
//
//   bench_download [SIZE_MIB=100] [ROUNDS=3]
//
// Ours ends with the file on the device: flushed (fsync), renamed into place, folder flushed.
// curl's tool does not flush, so the fair figure is curl followed by an fsync of its output,
// timed with it ("curl + fsync"); the bare curl figure is printed beside it.
// Goals: ours at least 1.0x of curl + fsync, the same work; peak memory of a download under
// 16 MiB above the idle process, whatever the file size. The last lines are figures for
// bench/compare.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/loop/event_loop.h"
#include "platform/net/network.h"
#include "support/bench_figures.h"
#include "support/dev_server.h"
#include "support/process_memory.h"
#include "support/temp_dir.h"

namespace {

using kh::test::median;

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

void writeFileOfSize(const fs::path& p, std::uint64_t size) {
  std::ofstream f(p, std::ios::binary);
  std::vector<std::uint64_t> chunk(128 * 1024);
  std::uint64_t x = 88172645463325252ull;
  for (std::uint64_t left = size; left > 0;) {
    for (auto& w : chunk) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size() * 8));
    f.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
    left -= n;
  }
}

struct Result {
  double seconds = 0;
  bool ok = false;
  std::string error;
  double longestFrameGapMs = 0;  // ours: the longest time between two frame ticks
};

Result downloadOurs(const std::string& url, const std::string& ca, const fs::path& target) {
  kh::RealClock clock;
  kh::EventLoop loop(clock, 30);
  kh::Network::Options o;
  o.caFile = ca;
  kh::Network net(loop, o);
  loop.setIoSource(&net);
  Result r;
  kh::StreamCallbacks cb;
  cb.onComplete = [&](const std::string&) {
    r.ok = true;
    loop.quit();
  };
  cb.onFailure = [&](const std::string& e) {
    r.error = e;
    loop.quit();
  };
  // Frames run at 30 a second while the download goes; a long gap is a stalled frame.
  auto lastFrame = std::chrono::steady_clock::now();
  loop.setFrameHandler([&] {
    auto now = std::chrono::steady_clock::now();
    r.longestFrameGapMs =
        std::max(r.longestFrameGapMs, std::chrono::duration<double, std::milli>(now - lastFrame).count());
    lastFrame = now;
  });
  auto start = std::chrono::steady_clock::now();
  // As a package is fetched: into its resumable part file.
  kh::GetOptions options;
  options.resumePath = target.string() + ".part";
  auto t = net.get(url, target.string(), cb, options);
  loop.run();
  r.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  loop.setIoSource(nullptr);
  return r;
}

// Flushes a file written by another process to the device, as our download does.
bool fsyncFile(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// curl's tool; seconds is up to its exit, flushedSeconds up to the end of the fsync after it.
Result downloadCurlTool(const std::string& url, const std::string& ca, const fs::path& target,
                        double* flushedSeconds = nullptr, long* peakKiB = nullptr) {
  Result r;
  auto start = std::chrono::steady_clock::now();
  kh::test::ToolRun run = kh::test::runTool(
      {"curl", "--silent", "--show-error", "--fail", "--noproxy", "*", "--cacert", ca, "-o", target.string(), url});
  r.seconds = run.seconds;
  r.ok = run.ok;
  if (peakKiB) *peakKiB = std::max(*peakKiB, run.peakKiB);
  if (!r.ok) r.error = "curl failed";
  if (r.ok && flushedSeconds) {
    r.ok = fsyncFile(target);
    if (!r.ok) r.error = "fsync after curl failed";
    *flushedSeconds = Seconds(std::chrono::steady_clock::now() - start).count();
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long sizeMiB = argc > 1 ? std::atol(argv[1]) : 100;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (sizeMiB <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: bench_download [SIZE_MIB=100] [ROUNDS=3]\n");
    return 2;
  }
  const auto size = static_cast<std::uint64_t>(sizeMiB) * 1024 * 1024;

  kh::test::TempDir tmp("kh-bench-dl");
  fs::create_directories(tmp / "root");
  writeFileOfSize(tmp / "root" / "big.zip", size);
  kh::test::DevServer::Options so;
  so.root = tmp / "root";
  so.logFile = (tmp / "server.log").string();
  kh::test::DevServer server(so);
  if (!server.started()) {
    std::fprintf(stderr, "server: %s\n", server.error().c_str());
    return 1;
  }
  const std::string url = server.url("/big.zip");
  const std::string ca = server.caFile();
  const fs::path target = tmp / "out" / "big.zip";

  // Warm the page cache and both code paths once. The first download of the process is
  // also measured against the idle process (nothing network-related allocated yet).
  long coldRss = kh::test::statusKiB("VmRSS");
  bool coldReset = kh::test::resetPeakMemory();
  downloadOurs(url, ca, target);
  long coldGrowth = kh::test::statusKiB("VmHWM") - coldRss;
  downloadCurlTool(url, ca, target);

  std::vector<double> ours, tool, toolFlushed;
  double longestFrameGapMs = 0;
  long idleRss = kh::test::statusKiB("VmRSS");
  bool peakReset = kh::test::resetPeakMemory();
  long peakGrowth = 0;
  long curlPeakKiB = 0;
  for (int i = 0; i < rounds; ++i) {
    fs::remove(target);
    long before = kh::test::statusKiB("VmRSS");
    if (peakReset) kh::test::resetPeakMemory();
    Result a = downloadOurs(url, ca, target);
    long hwm = kh::test::statusKiB("VmHWM");
    if (!a.ok || fs::file_size(target) != size) {
      std::fprintf(stderr, "our download failed: %s\n", a.error.c_str());
      return 1;
    }
    peakGrowth = std::max(peakGrowth, hwm - before);
    ours.push_back(a.seconds);
    longestFrameGapMs = std::max(longestFrameGapMs, a.longestFrameGapMs);

    fs::remove(target);
    double flushed = 0;
    Result b = downloadCurlTool(url, ca, target, &flushed, &curlPeakKiB);
    if (!b.ok || fs::file_size(target) != size) {
      std::fprintf(stderr, "curl download failed: %s\n", b.error.c_str());
      return 1;
    }
    tool.push_back(b.seconds);
    toolFlushed.push_back(flushed);
    std::printf("round %d: ours %.3f s (%.0f MiB/s), curl + fsync %.3f s (%.0f MiB/s), curl %.3f s (%.0f MiB/s)\n",
                i + 1, a.seconds, static_cast<double>(sizeMiB) / a.seconds, flushed,
                static_cast<double>(sizeMiB) / flushed, b.seconds, static_cast<double>(sizeMiB) / b.seconds);
  }
  double mo = median(ours), mf = median(toolFlushed), mt = median(tool);
  double ratio = mf / mo;      // throughput ratio ours / (curl + fsync): the same work done
  double bareRatio = mt / mo;  // against curl without the flush
  std::printf("file %ld MiB, %d rounds\n", sizeMiB, rounds);
  std::printf("median: ours %.3f s = %.0f MiB/s; curl + fsync %.3f s = %.0f MiB/s; curl %.3f s = %.0f MiB/s\n", mo,
              static_cast<double>(sizeMiB) / mo, mf, static_cast<double>(sizeMiB) / mf, mt,
              static_cast<double>(sizeMiB) / mt);
  std::printf("throughput ratio ours/(curl + fsync): %.2fx (goal >= 1.0x) %s\n", ratio, ratio >= 1.0 ? "PASS" : "FAIL");
  std::printf("throughput ratio ours/curl without fsync: %.2fx\n", bareRatio);
  std::printf("longest gap between frame ticks during our downloads: %.1f ms (a frame is %.1f ms)\n", longestFrameGapMs,
              1000.0 / 30);
  std::printf("idle RSS %ld KiB; peak growth during our download %ld KiB = %.1f MiB (goal < 16 MiB) %s%s\n", idleRss,
              peakGrowth, static_cast<double>(peakGrowth) / 1024.0, peakGrowth < 16 * 1024 ? "PASS" : "FAIL",
              peakReset ? "" : " (peak could not be reset)");
  std::printf("first download of the process: RSS before %ld KiB, peak growth %ld KiB = %.1f MiB %s%s\n", coldRss,
              coldGrowth, static_cast<double>(coldGrowth) / 1024.0, coldGrowth < 16 * 1024 ? "PASS" : "FAIL",
              coldReset ? "" : " (peak could not be reset)");
  using kh::test::fixed;
  const double mib = static_cast<double>(sizeMiB);
  kh::test::printFigure("download " + std::to_string(sizeMiB) + " MiB to the device",
                        fixed(mib / mo, 0) + " MiB/s, peak +" +
                            fixed(static_cast<double>(std::max(peakGrowth, coldGrowth)) / 1024, 1) + " MiB",
                        "curl + fsync " + fixed(mib / mf, 0) + " MiB/s, peak " +
                            fixed(static_cast<double>(curlPeakKiB) / 1024, 1) + " MiB",
                        fixed(ratio, 2) + "x", ">= 1.0x", ratio >= 1.0);
  kh::test::printFigure("download, against curl without its fsync", fixed(mib / mo, 0) + " MiB/s",
                        "curl " + fixed(mib / mt, 0) + " MiB/s", fixed(bareRatio, 2) + "x",
                        "(not a goal: curl leaves the file unflushed)", true);
  return 0;
}
