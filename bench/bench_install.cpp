// Installing a lesson package (download + unpack) through the content subsystem, against
// the curl tool followed by `unzip -o -q` on the same file, on the development server over
// loopback HTTPS, in the same run.
//
//   bench_install [SIZE_MIB=100] [ROUNDS=3]
//
// Runs at 10 MiB and at SIZE_MIB. Goals: our install at most 0.5x the tools' time at 100 MiB
// and more, at most 1.0x below; peak
// memory of an install under 16 MiB above the idle process at either size; the longest
// frame while a package is installed (frames at 60 fps, the event thread's gap between two
// frames) at most 16 ms beyond the frame period, over the whole install and while the
// package is unpacked (the download's own end, where the network makes the file durable,
// is part of the first).
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "content/content_root.h"
#include "content/content_subsystem.h"
#include "content/lesson_id_fields.h"
#include "platform/platform.h"
#include "support/bench_figures.h"
#include "support/dev_server.h"
#include "support/process_memory.h"
#include "support/temp_dir.h"

namespace {

using kh::test::median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr std::uint64_t kMovieBytes = 2u << 20;  // a lesson's movies, 2 MiB each

// A lesson package "f1/" of pseudo-random (incompressible, like real movies) files.
bool writePackage(const fs::path& zipPath, std::uint64_t totalBytes) {
  fs::create_directories(zipPath.parent_path());
  int code = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) return false;
  zip_dir_add(za, "f1", ZIP_FL_ENC_UTF_8);
  std::vector<std::string> buffers;
  const auto files = static_cast<int>((totalBytes + kMovieBytes - 1) / kMovieBytes);
  buffers.reserve(static_cast<std::size_t>(files));
  std::uint64_t x = 88172645463325252ull;
  for (int i = 1; i <= files; ++i) {
    std::string& b = buffers.emplace_back(kMovieBytes, '\0');
    for (std::size_t k = 0; k + 8 <= b.size(); k += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(b.data() + k, &x, 8);
    }
    zip_source_t* src = zip_source_buffer(za, b.data(), b.size(), 0);
    const std::string name = "f1/o_f1_a" + std::to_string(i) + ".kmv";
    zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) return false;
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 1);
  }
  return zip_close(za) == 0;
}

class BenchShell : public kh::ShellCalls {
 public:
  void goToScreen(const std::string&) override {}
  void checkStatus(int, const std::string&) override {}
  std::string currentLabel() const override { return {}; }
  void applyBackRule(const std::string&) override {}
  void leaveMainMenu() override {}
  void home_Clicked() override {}
};

struct Ours {
  bool ok = false;
  double seconds = 0;
  long peakGrowthKiB = 0;
  double longestFrameMs = 0;        // over the whole install
  double longestUnpackFrameMs = 0;  // while the package is unpacked
  int frames = 0;
};

Ours installOurs(const kh::test::DevServer& server, const fs::path& storage) {
  kh::Settings s = kh::Settings::defaults();
  s.content_server = s.panel_server = s.report_server = server.baseUrl();
  s.ca_file = server.caFile();
  s.fps = 60;
  kh::AppPaths paths{KAHKESHAN_APPDIR, storage};
  std::string error;
  auto doc = kh::Platform::loadDocument(paths, error);
  Ours r;
  if (!doc) {
    std::fprintf(stderr, "screen document: %s\n", error.c_str());
    return r;
  }
  kh::Platform p(s, paths, std::move(*doc), kh::PlatformOptions(kh::ClockKind::Real));
  BenchShell shell;
  kh::ContentRoot root(storage);
  root.set();
  kh::ContentSubsystem content(p.loop, p.worker, p.net, p.log, p.settings, p.stage, p.binder, shell, root);

  Clock::time_point last{}, end{};
  double longest = 0, longestUnpack = 0;
  int frames = 0;
  bool unpacking = false;
  p.loop.setFrameHandler([&] {
    auto now = Clock::now();
    if (frames++ > 0) {
      const double gap = std::chrono::duration<double, std::milli>(now - last).count();
      longest = std::max(longest, gap);
      if (unpacking) longestUnpack = std::max(longestUnpack, gap);
    }
    last = now;
    unpacking = content.installs().inFlight() > 0;
  });
  // The end is seen within a millisecond, not at the next frame.
  auto watch = p.loop.makeTimer(1, [&] {
    if (content.downloads().inFlight() != 0) return;
    end = Clock::now();
    p.loop.quit();
  });
  const long before = kh::test::statusKiB("VmRSS");
  const bool peakReset = kh::test::resetPeakMemory();
  const auto start = Clock::now();
  content.downloads().downloadLesson(*kh::findLesson(411));
  watch->start();
  p.loop.run();
  r.seconds = Seconds(end - start).count();
  r.peakGrowthKiB = peakReset ? kh::test::statusKiB("VmHWM") - before : -1;
  r.longestFrameMs = longest;
  r.longestUnpackFrameMs = longestUnpack;
  r.frames = frames;
  r.ok = fs::is_directory(storage / "norvik/zir04/olum/f1") && !fs::exists(storage / "norvik/zir04/olum/f1.zip");
  return r;
}

// The same install with the standard tools: the curl tool, then unzip into the folder.
// peakKiB: the larger of the two tools' peaks.
double installTools(const kh::test::DevServer& server, const fs::path& dir, bool& ok, long* peakKiB = nullptr) {
  fs::create_directories(dir / "olum");
  const auto start = Clock::now();
  const std::string zip = (dir / "olum" / "f1.zip").string();
  kh::test::ToolRun curl =
      kh::test::runTool({"curl", "--silent", "--show-error", "--fail", "--noproxy", "*", "--cacert", server.caFile(),
                         "-o", zip, server.url("/korvane/zir04/olum/f1.zip")});
  kh::test::ToolRun unzip;
  if (curl.ok) unzip = kh::test::runTool({"unzip", "-o", "-q", zip, "-d", (dir / "olum").string()});
  ok = curl.ok && unzip.ok;
  if (peakKiB) *peakKiB = std::max({*peakKiB, curl.peakKiB, unzip.peakKiB});
  const double seconds = Seconds(Clock::now() - start).count();
  ok = ok && fs::is_directory(dir / "olum" / "f1");
  return seconds;
}

bool benchSize(long sizeMiB, int rounds) {
  kh::test::TempDir tmp("kh-bench-install");
  const auto size = static_cast<std::uint64_t>(sizeMiB) << 20;
  if (!writePackage(tmp / "served/korvane/zir04/olum/f1.zip", size)) {
    std::fprintf(stderr, "cannot write the package\n");
    return false;
  }
  kh::test::DevServer::Options so;
  so.root = tmp / "served";
  so.logFile = (tmp / "server.log").string();
  kh::test::DevServer server(so);
  if (!server.started()) {
    std::fprintf(stderr, "server: %s\n", server.error().c_str());
    return false;
  }
  const auto packageBytes = fs::file_size(tmp / "served/korvane/zir04/olum/f1.zip");

  // Warm the page cache and both paths once; the first install of the process is also
  // measured against the idle process.
  bool ok = false;
  Ours cold = installOurs(server, tmp / "warm-ours");
  installTools(server, tmp / "warm-tools", ok);
  fs::remove_all(tmp / "warm-ours");
  fs::remove_all(tmp / "warm-tools");

  std::vector<double> ours, tools;
  long peak = cold.peakGrowthKiB;
  long toolPeak = 0;
  double longestFrame = 0, longestUnpack = 0;
  for (int i = 0; i < rounds; ++i) {
    const fs::path a = tmp / ("ours" + std::to_string(i)), b = tmp / ("tools" + std::to_string(i));
    Ours o = installOurs(server, a);
    if (!o.ok) {
      std::fprintf(stderr, "our install failed\n");
      return false;
    }
    double t = installTools(server, b, ok, &toolPeak);
    if (!ok) {
      std::fprintf(stderr, "curl + unzip failed\n");
      return false;
    }
    ours.push_back(o.seconds);
    tools.push_back(t);
    peak = std::max(peak, o.peakGrowthKiB);
    longestFrame = std::max(longestFrame, o.longestFrameMs);
    longestUnpack = std::max(longestUnpack, o.longestUnpackFrameMs);
    std::printf(
        "  round %d: ours %.3f s (%d frames, longest %.1f ms, %.1f ms while unpacking, peak +%.1f MiB), "
        "curl+unzip %.3f s\n",
        i + 1, o.seconds, o.frames, o.longestFrameMs, o.longestUnpackFrameMs,
        static_cast<double>(o.peakGrowthKiB) / 1024.0, t);
    fs::remove_all(a);
    fs::remove_all(b);
  }
  const double mo = median(ours), mt = median(tools), ratio = mo / mt;
  const double period = 1000.0 / 60;
  // At 100 MiB and more ours must take at most half the tools' time; below, no longer.
  const double goal = sizeMiB >= 100 ? 0.5 : 1.0;
  std::printf("package %ld MiB (%.1f MiB on the wire), %d rounds\n", sizeMiB,
              static_cast<double>(packageBytes) / (1 << 20), rounds);
  std::printf("  median: ours %.3f s, curl+unzip %.3f s; time ratio ours/tools %.2fx (goal <= %.1fx) %s\n", mo, mt,
              ratio, goal, ratio <= goal ? "PASS" : "FAIL");
  std::printf("  peak memory growth of an install %.1f MiB (the first at this size %.1f MiB) (goal < 16 MiB) %s\n",
              static_cast<double>(peak) / 1024.0, static_cast<double>(cold.peakGrowthKiB) / 1024.0,
              peak < 16 * 1024 ? "PASS" : "FAIL");
  std::printf("  longest frame %.1f ms at 60 fps, %.1f ms beyond the period (goal <= 16 ms) %s\n", longestFrame,
              std::max(0.0, longestFrame - period), longestFrame - period <= 16 ? "PASS" : "FAIL");
  std::printf("  longest frame while unpacking %.1f ms, %.1f ms beyond the period (goal <= 16 ms) %s\n", longestUnpack,
              std::max(0.0, longestUnpack - period), longestUnpack - period <= 16 ? "PASS" : "FAIL");
  using kh::test::fixed;
  const std::string label = std::to_string(sizeMiB) + " MiB";
  kh::test::printFigure(
      "install " + label + " (download + unpack)",
      fixed(mo, 3) + " s, peak +" + fixed(static_cast<double>(peak) / 1024, 1) + " MiB",
      "curl then unzip " + fixed(mt, 3) + " s, peak " + fixed(static_cast<double>(toolPeak) / 1024, 1) + " MiB",
      fixed(ratio, 2) + "x", "<= " + fixed(goal, 1) + "x", ratio <= goal);
  kh::test::printFigure("install " + label + ": memory above idle", fixed(static_cast<double>(peak) / 1024, 1) + " MiB",
                        "-", "-", "< 16 MiB", peak < 16 * 1024);
  kh::test::printFigure("install " + label + ": latest frame beyond its period (60 fps)",
                        fixed(std::max(0.0, longestFrame - period), 1) + " ms", "-", "-", "<= 16 ms",
                        longestFrame - period <= 16);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long sizeMiB = argc > 1 ? std::atol(argv[1]) : 100;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (sizeMiB <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: bench_install [SIZE_MIB=100] [ROUNDS=3]\n");
    return 2;
  }
  std::printf("nproc %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<long> sizes = {10};
  if (sizeMiB != 10) sizes.push_back(sizeMiB);
  for (long s : sizes)
    if (!benchSize(s, rounds)) return 1;
  return 0;
}
