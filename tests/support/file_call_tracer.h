// A program run under a tracer that sees each of its file-system calls below one folder
// before the call runs (opens that create or write, folders made, renames, removals, links,
// flushes, truncations; writes too when asked), from every thread, and may kill the program
// (SIGKILL) right before such a call or right after it returns, with every other thread
// held where it stands. That is how a test kills the app at an exact step of its disk work:
// between two renames of an install, after a journal is flushed and before the database is.
//
// Linux only: a seccomp filter marks the calls and ptrace stops the program at them. Where
// either is missing (some containers, a program run by an emulator) unsupported() is true
// and nothing runs.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kh::test {

struct FileCall {
  enum class Op { create, open, mkdir, rename, remove, link, sync, truncate, write };
  Op op = Op::open;
  std::string path;   // relative to the watched folder
  std::string path2;  // rename and link: the new name (relative, or absolute outside the folder)
  pid_t tid = 0;
};

const char* fileCallOpName(FileCall::Op op);

class FileCallTracer {
 public:
  struct Options {
    std::vector<std::string> argv;      // the program and its arguments
    std::vector<std::string> extraEnv;  // NAME=VALUE, before the inherited environment
    std::filesystem::path root;         // only calls on paths below it are shown
    std::filesystem::path outputFile;   // the program's standard output and error
    bool withWrites = false;            // also every write to a file below root
  };
  enum class Verdict { go, killBefore, killAfter };
  struct Outcome {
    bool killed = false;  // the tracer killed it (a verdict, or the time limit)
    bool timedOut = false;
    int exitCode = -1;            // when it ended by itself
    std::vector<FileCall> calls;  // every call shown, in order (the one killed at included)
  };

  explicit FileCallTracer(Options options) : options_(std::move(options)) {}

  // Runs the program to its end, its kill or the time limit, asking `decide` about each
  // call below root. False when it could not be started; why() says why (unsupported()
  // when the machine lacks seccomp or ptrace for it).
  bool run(const std::function<Verdict(const FileCall&)>& decide, std::chrono::milliseconds limit, Outcome& out);
  const std::string& why() const { return why_; }
  bool unsupported() const { return unsupported_; }

 private:
  Options options_;
  std::string why_;
  bool unsupported_ = false;
};

}  // namespace kh::test
