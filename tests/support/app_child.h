// The app binary as a child process running a headless scenario (kahkeshan --headless
// --script), for tests that must stop it the hard way: SIGKILL at a moment of their choice,
// then a new start on the same storage. Its standard output and error are collected.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kh::test {

class AppChild {
 public:
  struct Options {
    std::string script;                  // the scenario's text
    std::filesystem::path storage;       // app storage (kept between runs)
    std::string serverBase;              // content, panel and report server
    std::string caFile;                  // the CA the app verifies the server against
    std::vector<std::string> extraArgs;  // more arguments (--set NAME=VALUE ...)
  };

  // Starts the app; started() says whether it runs.
  explicit AppChild(Options options);
  // A child still running is killed and reaped.
  ~AppChild();
  AppChild(const AppChild&) = delete;
  AppChild& operator=(const AppChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Sends SIGKILL and reaps the child; true when the kill ended it (false when it had
  // already ended by itself).
  bool kill();
  // Waits (bounded) for the child to end; its exit code, or -1 when it was killed by a
  // signal or did not end in time (then it is killed).
  int wait(int timeoutMs);
  bool running();
  // Everything the child wrote to standard output and error so far.
  const std::string& output();

 private:
  void drain();
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  std::string output_;
  std::filesystem::path scriptFile_;
};

}  // namespace kh::test
