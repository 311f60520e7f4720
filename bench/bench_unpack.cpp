// Unpacking a lesson-sized package with our staged install job against the unzip tool on
// the same file, in the same run; and the job's peak memory above the idle process.
//
//   bench_unpack [SIZE_MIB...=50 100] [--rounds N=3]
//
// The archives hold a few dozen files like a real package: incompressible bytes (pictures,
// compressed sound, movies), a tone with quiet gaps (uncompressed sound) and markup-like
// text, deflated as the studio does. Goals: time ratio ours/unzip well under 1.0x; peak
// memory of an install under 16 MiB above the idle process, whatever the package size.
// Also reports the longest step when the job runs in 1 MiB slices (the event-thread way).
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/archive/zip_install.h"
#include "support/bench_figures.h"
#include "support/process_memory.h"
#include "support/sample_bytes.h"
#include "support/temp_dir.h"

namespace {

using kh::test::median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Draws words with a generator seeded only from the argument, so the same seed gives the same text
// in every run and the package stays comparable between runs.
std::string textBytes(std::size_t n, std::uint64_t seed) {
  static const char* words[] = {"frame", "shape",  "tween", "sound", "label", "stop", "play",   "goto", "picture",
                                "layer", "matrix", "alpha", "\n",    "{",     "}",    "\"x\":", "12.5,"};
  std::string s;
  s.reserve(n);
  std::uint64_t x = seed * 2654435761u + 1;
  while (s.size() < n) {
    // The unsigned product wraps at 64 bits, which is the generator's modulus.
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // The high bits pick the word because the low bits of such a generator repeat after short
    // periods.
    s += words[(x >> 33) % (sizeof words / sizeof *words)];
    s += ' ';
  }
  // The last word and its space can overshoot n by a few bytes, so the text is cut to exactly n.
  s.resize(n);
  return s;
}

// Writes a package of about sizeMiB: 36 files of a third each kind.
bool writePackage(const fs::path& zip, long sizeMiB, std::uint64_t& unpacked) {
  const std::size_t files = 36;
  // Integer division drops the remainder: 50 MiB is 52428800 bytes, so each file gets 1456355 and
  // the total is 52428780, 20 bytes short. That is why the real sum is returned in unpacked
  // instead of being taken from sizeMiB.
  const std::size_t each = static_cast<std::size_t>(sizeMiB) * 1024 * 1024 / files;
  // The zip sources point into these strings without copying them, and libzip reads them only in
  // zip_close, so the strings must stay alive and unchanged until then.
  std::vector<std::string> bodies;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < files; ++i) {
    switch (i % 3) {
      case 0:
        // The index is the seed, so no two of these files hold the same bytes.
        bodies.push_back(kh::test::randomBytes(each, static_cast<std::uint32_t>(i)));
        names.push_back("f9/m" + std::to_string(i) + ".kmv");
        break;
      case 1:
        bodies.push_back(kh::test::toneBytes(each));
        names.push_back("f9/snd/s" + std::to_string(i) + ".wav");
        break;
      default:
        bodies.push_back(textBytes(each, i));
        names.push_back("f9/src/t" + std::to_string(i) + ".json");
        break;
    }
  }
  int code = 0;
  zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) return false;
  zip_dir_add(za, "f9/", ZIP_FL_ENC_UTF_8);
  unpacked = 0;
  for (std::size_t i = 0; i < files; ++i) {
    // The final 0 leaves ownership of the buffer with bodies; libzip must not free it.
    zip_source_t* src = zip_source_buffer(za, bodies[i].data(), bodies[i].size(), 0);
    const zip_int64_t idx = src ? zip_file_add(za, names[i].c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      zip_discard(za);
      return false;
    }
    // This only records the method and level 9; the deflating happens in zip_close.
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 9);
    unpacked += bodies[i].size();
  }
  // Compresses and writes the whole archive, so most failures, such as a full disk, show up only
  // here.
  return zip_close(za) == 0;
}

// The outcome of one install, by either side. longestStep is in seconds and stays 0 unless the job
// ran in slices.
struct Run {
  double seconds = 0;
  bool ok = false;
  double longestStep = 0;
  std::string error;
};

// The clock starts before the job is constructed, so its set-up cost counts as well. With sliced
// set, the caller's loop drives the job step by step; otherwise run() does it in one call.
Run installOurs(const fs::path& zip, const fs::path& target, bool sliced) {
  Run r;
  const auto start = Clock::now();
  kh::ZipInstallJob job(zip, target);
  if (sliced) {
    // step() returns true once the job has finished, and the final step is timed like the others.
    for (bool done = false; !done;) {
      const auto t = Clock::now();
      done = job.step();
      r.longestStep = std::max(r.longestStep, Seconds(Clock::now() - t).count());
    }
  } else {
    job.run();
  }
  r.seconds = Seconds(Clock::now() - start).count();
  r.ok = job.result().ok;
  r.error = job.result().error.reason;
  return r;
}

// peakKiB keeps a running maximum over several calls, so the caller starts it at 0. The warm-up
// passes none and leaves no trace in the figure.
Run unzipTool(const fs::path& zip, const fs::path& target, long* peakKiB = nullptr) {
  Run r;
  // -o overwrites without asking, since a prompt would stall the run, and -q keeps the listing of
  // files out of the time.
  kh::test::ToolRun run = kh::test::runTool({"unzip", "-o", "-q", zip.string(), "-d", target.string()});
  r.seconds = run.seconds;
  r.ok = run.ok;
  if (peakKiB) *peakKiB = std::max(*peakKiB, run.peakKiB);
  if (!r.ok) r.error = "unzip failed";
  return r;
}

// Sums regular files only, so the directory entries of the package do not disturb the comparison
// with unpacked. It checks sizes, not contents.
std::uint64_t treeBytes(const fs::path& dir) {
  std::uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

}  // namespace

// Returns 0 when every size meets the goals, 1 when a goal is missed or a step fails, and 2 for
// bad arguments.
int main(int argc, char** argv) {
  std::vector<long> sizes;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    // A trailing --rounds without a value falls through to the sizes, where atol turns it into 0
    // and the check below rejects it.
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else sizes.push_back(std::atol(argv[i]));
  }
  if (sizes.empty()) sizes = {50, 100};
  if (rounds <= 0 || std::any_of(sizes.begin(), sizes.end(), [](long s) { return s <= 0; })) {
    std::fprintf(stderr, "usage: bench_unpack [SIZE_MIB...=50 100] [--rounds N=3]\n");
    return 2;
  }

  kh::test::TempDir tmp("kh-bench-unpack");
  bool allPass = true;
  for (long sizeMiB : sizes) {
    const fs::path zip = tmp / ("p" + std::to_string(sizeMiB) + ".zip");
    std::uint64_t unpacked = 0;
    if (!writePackage(zip, sizeMiB, unpacked)) {
      std::fprintf(stderr, "cannot write the package\n");
      return 1;
    }
    const fs::path ours = tmp / "ours";
    const fs::path tool = tmp / "tool";
    // Warm the page cache and both code paths once; the first install of the process is
    // also measured against the idle process (nothing of libzip allocated yet).
    const long coldRss = kh::test::statusKiB("VmRSS");
    const bool coldReset = kh::test::resetPeakMemory();
    installOurs(zip, ours, false);
    const long coldGrowth = kh::test::statusKiB("VmHWM") - coldRss;
    unzipTool(zip, tool);

    std::vector<double> a, b;
    long peakGrowth = 0;
    long toolPeak = 0;
    bool peakReset = true;
    for (int i = 0; i < rounds; ++i) {
      // Both trees go before each round, the first included because the warm-up filled them, so
      // both sides create new files instead of one overwriting old ones.
      fs::remove_all(ours);
      fs::remove_all(tool);
      // The resident size is read before the peak is reset and the job starts; the growth is the
      // later peak less this. With 9000 KiB before and a peak of 14000 KiB, it is 5000 KiB.
      const long before = kh::test::statusKiB("VmRSS");
      // The reset stands on the left of && so that it still runs in later rounds after one has
      // failed.
      peakReset = kh::test::resetPeakMemory() && peakReset;
      Run x = installOurs(zip, ours, false);
      peakGrowth = std::max(peakGrowth, kh::test::statusKiB("VmHWM") - before);
      // The byte count catches an install that reports success but leaves files out or short.
      if (!x.ok || treeBytes(ours) != unpacked) {
        std::fprintf(stderr, "our install failed: %s\n", x.error.c_str());
        return 1;
      }
      Run y = unzipTool(zip, tool, &toolPeak);
      if (!y.ok || treeBytes(tool) != unpacked) {
        std::fprintf(stderr, "unzip failed: %s\n", y.error.c_str());
        return 1;
      }
      a.push_back(x.seconds);
      b.push_back(y.seconds);
      std::printf("  round %d: ours %.3f s, unzip %.3f s\n", i + 1, x.seconds, y.seconds);
    }
    fs::remove_all(ours);
    // The sliced run comes after the rounds and stays out of the medians; its times are only
    // reported, but it must succeed for the size to pass.
    Run sliced = installOurs(zip, ours, true);
    fs::remove_all(ours);
    fs::remove_all(tool);

    const double mo = median(a), mt = median(b);
    const double ratio = mo / mt;
    // Memory is in KiB, so 16 * 1024 is 16 MiB; both the first install and the worst round must
    // stay under it.
    const bool pass = ratio < 1.0 && peakGrowth < 16 * 1024 && coldGrowth < 16 * 1024 && sliced.ok;
    allPass = allPass && pass;
    std::printf("package %ld MiB (%.1f MiB zip, 36 files), %d rounds\n", sizeMiB,
                static_cast<double>(fs::file_size(zip)) / (1024.0 * 1024.0), rounds);
    std::printf("  median: ours %.3f s = %.0f MiB/s; unzip -o -q %.3f s = %.0f MiB/s\n", mo,
                static_cast<double>(sizeMiB) / mo, mt, static_cast<double>(sizeMiB) / mt);
    std::printf("  time ratio ours/unzip: %.2fx (goal well under 1.0x) %s\n", ratio, ratio < 1.0 ? "PASS" : "FAIL");
    std::printf("  peak growth during our install %ld KiB = %.1f MiB (goal < 16 MiB) %s%s\n", peakGrowth,
                static_cast<double>(peakGrowth) / 1024.0, peakGrowth < 16 * 1024 ? "PASS" : "FAIL",
                peakReset ? "" : " (peak could not be reset)");
    std::printf("  first install of the process: peak growth %ld KiB = %.1f MiB %s%s\n", coldGrowth,
                static_cast<double>(coldGrowth) / 1024.0, coldGrowth < 16 * 1024 ? "PASS" : "FAIL",
                coldReset ? "" : " (peak could not be reset)");
    std::printf("  in 1 MiB slices: %.3f s in all, longest slice %.1f ms\n", sliced.seconds,
                sliced.longestStep * 1000.0);
    using kh::test::fixed;
    // Taking the larger growth makes the one printed memory figure cover the first install as well
    // as the rounds.
    const long ourPeak = std::max(peakGrowth, coldGrowth);
    kh::test::printFigure(
        "unpack " + std::to_string(sizeMiB) + " MiB",
        fixed(mo, 3) + " s, peak +" + fixed(static_cast<double>(ourPeak) / 1024, 1) + " MiB",
        "unzip " + fixed(mt, 3) + " s, peak " + fixed(static_cast<double>(toolPeak) / 1024, 1) + " MiB",
        fixed(ratio, 2) + "x", "< 1.0x, memory < 16 MiB", ratio < 1.0 && ourPeak < 16 * 1024);
    // The archive is dropped before the next size, so the temporary folder holds one package at a
    // time.
    fs::remove(zip);
  }
  return allPass ? 0 : 1;
}
