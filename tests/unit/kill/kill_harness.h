// The kill harness: the app binary runs a headless scenario in a child process on a real
// storage folder against the development server on loopback. A tracer sees each of the
// app's file-system calls in its storage before it runs and sends SIGKILL right before or
// right after the chosen one (the n-th call of a kind on a path matching a pattern), or at
// a call drawn at random from those between two points of the work. Then the app is
// started again on the same storage and the test checks what a pupil is promised.
//
// Random points come from one seed per test process, printed at the start; setting
// KAHKESHAN_KILL_SEED to it repeats them; KAHKESHAN_KILL_LIST=1 prints the calls they are drawn from.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/dev_server.h"
#include "support/file_call_tracer.h"
#include "support/temp_dir.h"

namespace kh::test {

// A point of the app's disk work: the n-th call of this kind whose path (relative to app
// storage) matches the pattern (fnmatch; '*' also crosses '/'), and for a rename or link
// whose new name matches pattern2 (empty: any). The kill comes before the call runs, or
// right after it returned.
struct CallPoint {
  FileCall::Op op;
  std::string pattern;
  std::string pattern2;
  int nth = 1;
  bool after = true;
  bool matches(const FileCall& c) const;
  std::string describe() const;
};

// Makes a served package bigger, so its install has many steps to be cut between: the
// package's own entries, then `files` more pseudo-random files of `bytes` each in
// <top>/pad/, all stored, written back to the same zip.
void padPackage(const std::filesystem::path& zip, const std::string& top, int files, std::size_t bytes);

// The seed of this process's random kill points (KAHKESHAN_KILL_SEED, or a fresh one).
std::uint64_t killSeed();

// The start of a run from its first line to the main menu, as the scenario files do.
extern const char* const kStartToMainMenu;

class KillTest : public ::testing::Test {
 protected:
  KillTest();

  std::filesystem::path storage(const std::string& rel = {}) const { return tmp / "storage" / rel; }
  std::filesystem::path served(const std::string& rel = {}) const { return tmp / "served" / rel; }
  std::filesystem::path contentRoot(const std::string& rel = {}) const { return storage() / "norvik" / "zir04" / rel; }
  // The folder of the build's sample content is served, copied; then the server starts.
  void serveSampleContent();
  void startServer(std::vector<std::string> extraArgs = {});
  // The start-up packages' folders exist (contentReady), as after an earlier start.
  void markStartupPackagesPresent();
  // App storage emptied, as before a first start.
  void resetStorage();

  // Runs the script in a child until it ends by itself (bounded); the exit code, and the
  // output for a failure message.
  int runToEnd(const std::string& script, std::string& output, int limitMs = 120000);

  // Runs the script under the tracer and kills the app at `point`: true when the kill
  // came there; why says otherwise (skipped is set where the machine cannot trace). The
  // script must not end before the point (end it with a long wait).
  bool runAndKill(const std::string& script, const CallPoint& point, std::string& why, bool& skipped);

  // Runs the script under the tracer without a kill up to the first call at `to`, and
  // returns the calls from the first at `from` to that one: what random kills choose from.
  std::optional<std::vector<FileCall>> callsBetween(const std::string& script, const CallPoint& from,
                                                    const CallPoint& to, std::string& why, bool& skipped);
  // Runs the script under the tracer and kills it before or after the index-th call counted
  // from the first at `from` (0: that one).
  bool runAndKillAt(const std::string& script, const CallPoint& from, std::size_t index, bool after, std::string& why,
                    bool& skipped);

  // Runs the script under the tracer with this verdict for each call; false (and why)
  // unless the app was killed. withWrites also shows every write to a file in storage.
  bool traced(const std::string& script, const std::function<FileCallTracer::Verdict(const FileCall&)>& decide,
              FileCallTracer::Outcome& out, std::string& why, bool& skipped, bool withWrites = false);
  // What the last traced run wrote to standard output and error.
  std::string lastTracedOutput() const;

  TempDir tmp{"kh-kill"};
  std::unique_ptr<DevServer> server;

 private:
  std::vector<std::string> appArgs(const std::string& scriptFile) const;
  int runs_ = 0;
};

}  // namespace kh::test
