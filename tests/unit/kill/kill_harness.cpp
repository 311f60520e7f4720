/*
 * Drives the app binary through scripted runs, either to a normal end or to a kill at a chosen
 * file call. Each kill helper turns its choice of call into a verdict function and hands it to
 * traced(), which writes the script to a file, builds the command line and runs the app under the
 * tracer. The fixture's temporary folder holds the app's storage, the served packages and the
 * files of each run. The server must be started before a run, because its address and CA file go
 * into the app's settings.
 */
#include "kill_harness.h"

#include <fnmatch.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "support/app_child.h"
#include "support/content_check.h"
#include "support/sample_bytes.h"

namespace kh::test {

namespace fs = std::filesystem;
using Verdict = FileCallTracer::Verdict;

// Ends with a newline, so a test can append its own script lines directly.
const char* const kStartToMainMenu =
    "start\n"
    "settle\n"
    "tick\n"
    "settle\n"
    "tick 82\n";

// Looks at neither nth nor after: counting the matches and choosing the side of the call are left
// to the caller.
bool CallPoint::matches(const FileCall& c) const {
  return c.op == op && fnmatch(pattern.c_str(), c.path.c_str(), 0) == 0 &&
         (pattern2.empty() || fnmatch(pattern2.c_str(), c.path2.c_str(), 0) == 0);
}

std::string CallPoint::describe() const {
  return std::string(after ? "after " : "before ") + fileCallOpName(op) + " " + pattern +
         (pattern2.empty() ? "" : " -> " + pattern2) + " #" + std::to_string(nth);
}

// A failed ASSERT leaves only this function, so a caller that must stop has to check for the
// failure itself.
void padPackage(const fs::path& zip, const std::string& top, int files, std::size_t bytes) {
  TempDir tree("kh-pad");
  std::string why;
  ASSERT_TRUE(unzipReference(zip, tree.path(), why)) << why;
  fs::create_directories(tree / top / "pad");
  for (int i = 0; i < files; ++i) {
    // The file's number is the seed, so the padding is the same in every run.
    const std::string b = randomBytes(bytes, static_cast<std::uint32_t>(i));
    FILE* f = std::fopen((tree / top / "pad" / (std::to_string(i) + ".bin")).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  std::vector<fs::path> entries;
  for (const auto& e : fs::recursive_directory_iterator(tree.path())) entries.push_back(e.path());
  // Directory iteration has no fixed order. Sorting makes the entry order repeatable and puts each
  // folder before its contents.
  std::sort(entries.begin(), entries.end());
  int code = 0;
  // Truncating drops the old entries, which is why the package was unpacked in full first.
  zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr) << "zip_open: " << code;
  for (const auto& p : entries) {
    const std::string name = p.lexically_relative(tree.path()).string();
    zip_int64_t index = -1;
    if (fs::is_directory(p)) {
      index = zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8);
    } else if (zip_source_t* src = zip_source_file(za, p.c_str(), 0, -1)) {
      // Once added, the source belongs to the archive; after a failed add it is still ours to
      // free. If no source could be made, index stays -1 and the check below fails.
      index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
      if (index < 0) zip_source_free(src);
      else zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_GE(index, 0) << "cannot add " << name << ": " << zip_strerror(za);
  }
  // libzip reads the source files only here, so the temporary tree must live until the close is
  // done.
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

std::uint64_t killSeed() {
  // A static local, so the seed is drawn and printed once and every later call returns the same
  // number.
  static const std::uint64_t seed = [] {
    const char* given = std::getenv("KAHKESHAN_KILL_SEED");
    std::uint64_t s = given ? std::strtoull(given, nullptr, 10)
                            : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    std::printf("kill points from seed %llu (KAHKESHAN_KILL_SEED=%llu repeats them)\n",
                static_cast<unsigned long long>(s), static_cast<unsigned long long>(s));
    // Flushed at once, so the seed is on record even if the process dies later.
    std::fflush(stdout);
    return s;
  }();
  return seed;
}

KillTest::KillTest() { fs::create_directories(storage()); }

void KillTest::serveSampleContent() { fs::copy(KAHKESHAN_SAMPLE_CONTENT, served(), fs::copy_options::recursive); }

void KillTest::startServer(std::vector<std::string> extraArgs) {
  DevServer::Options o;
  o.root = served();
  o.reportsFile = (tmp / "reports.sqlite").string();
  o.extraArgs = std::move(extraArgs);
  o.logFile = (tmp / "server.log").string();
  server = std::make_unique<DevServer>(o);
  ASSERT_TRUE(server->started()) << server->error();
}

void KillTest::markStartupPackagesPresent() {
  fs::create_directories(contentRoot("tashvigh"));
  fs::create_directories(contentRoot("tizer"));
}

void KillTest::resetStorage() {
  fs::remove_all(storage());
  fs::create_directories(storage());
}

// Returns -1 when the app could not be started at all, with the reason in output.
int KillTest::runToEnd(const std::string& script, std::string& output, int limitMs) {
  AppChild::Options o;
  o.script = script;
  o.storage = storage();
  o.serverBase = server->baseUrl();
  o.caFile = server->caFile();
  AppChild child(o);
  if (!child.started()) {
    output = "the app did not start";
    return -1;
  }
  const int code = child.wait(limitMs);
  output = child.output();
  return code;
}

std::vector<std::string> KillTest::appArgs(const std::string& scriptFile) const {
  std::vector<std::string> a = {KAHKESHAN_APP_BIN, "--headless",       "--script", scriptFile,
                                "--storage",       storage().string(), "--appdir", KAHKESHAN_APPDIR};
  for (const char* name : {"content_server", "panel_server", "report_server"}) {
    a.push_back("--set");
    a.push_back(std::string(name) + "=" + server->baseUrl());
  }
  a.push_back("--set");
  a.push_back("ca_file=" + server->caFile());
  return a;
}

// Reads the file numbered by the latest run; before any traced run there is none and the result is
// empty.
std::string KillTest::lastTracedOutput() const {
  std::ifstream in(tmp / ("run" + std::to_string(runs_) + ".out"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True only when the run ended by the tracer's kill. A tracing failure, a timeout and an early
// exit each return false with their own text in why. skipped is written only on a tracing failure,
// so callers must set it to false beforehand.
bool KillTest::traced(const std::string& script, const std::function<Verdict(const FileCall&)>& decide,
                      FileCallTracer::Outcome& out, std::string& why, bool& skipped, bool withWrites) {
  // Each run gets its own number, so its script and output do not overwrite those of an earlier
  // run in the same test.
  const int run = ++runs_;
  const fs::path scriptFile = tmp / ("run" + std::to_string(run) + ".scn");
  // The temporary stream closes at the end of this statement, so the whole script is on disk
  // before the app starts.
  std::ofstream(scriptFile, std::ios::binary) << script;
  FileCallTracer::Options o;
  o.argv = appArgs(scriptFile.string());
  // A traced program cannot run LeakSanitizer at its end (it needs ptrace itself); the
  // traced runs end by a kill anyway, and the restarts check for leaks.
  o.extraEnv = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
  o.root = storage();
  o.outputFile = tmp / ("run" + std::to_string(run) + ".out");
  o.withWrites = withWrites;
  FileCallTracer tracer(o);
  if (!tracer.run(decide, std::chrono::seconds(120), out)) {
    skipped = tracer.unsupported();
    why = "the app could not be traced: " + tracer.why();
    return false;
  }
  if (out.timedOut) {
    std::ifstream in(o.outputFile);
    why = "the traced app ran out of time; its output:\n" + std::string(std::istreambuf_iterator<char>(in), {});
    return false;
  }
  if (!out.killed) {
    std::ifstream in(o.outputFile);
    why = "the app ended (exit " + std::to_string(out.exitCode) + ") before its kill point; its output:\n" +
          std::string(std::istreambuf_iterator<char>(in), {});
    return false;
  }
  return true;
}

bool KillTest::runAndKill(const std::string& script, const CallPoint& point, std::string& why, bool& skipped) {
  int seen = 0;
  FileCallTracer::Outcome out;
  return traced(
      script,
      [&](const FileCall& c) {
        // The counter moves only on a match. With nth = 3, the first two matches raise seen to 1
        // and 2 and go on, and the third gets the kill.
        if (!point.matches(c) || ++seen != point.nth) return Verdict::go;
        return point.after ? Verdict::killAfter : Verdict::killBefore;
      },
      out, why, skipped);
}

// Ends its run with a kill right after the call at `to`, so traced() reports success and that call
// is the last in the list. nth is not used for either point. The storage keeps what this run
// wrote, so reset it before a run that should repeat the same calls.
std::optional<std::vector<FileCall>> KillTest::callsBetween(const std::string& script, const CallPoint& from,
                                                            const CallPoint& to, std::string& why, bool& skipped) {
  std::vector<FileCall> calls;
  bool started = false;
  FileCallTracer::Outcome out;
  if (!traced(
          script,
          [&](const FileCall& c) {
            started = started || from.matches(c);
            if (started) calls.push_back(c);
            // A match of `to` before the first match of `from` is ignored; one call may match
            // both, giving a list of one.
            return started && to.matches(c) ? Verdict::killAfter : Verdict::go;
          },
          out, why, skipped))
    return std::nullopt;
  return calls;
}

// The index fits a list from callsBetween with the same `from`: both leave writes untraced, so
// both count the same kinds of call.
bool KillTest::runAndKillAt(const std::string& script, const CallPoint& from, std::size_t index, bool after,
                            std::string& why, bool& skipped) {
  bool started = false;
  std::size_t n = 0;
  FileCallTracer::Outcome out;
  return traced(
      script,
      [&](const FileCall& c) {
        started = started || from.matches(c);
        // n stays 0 until `from` is met. With index 2, the matching call is compared as 0, the
        // next as 1, and the one after that is killed.
        if (!started || n++ != index) return Verdict::go;
        return after ? Verdict::killAfter : Verdict::killBefore;
      },
      out, why, skipped);
}

}  // namespace kh::test
