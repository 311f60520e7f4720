/*
 * Starts the app on a temporary script file with its output going into a pipe, then follows the
 * process until it is reaped. The constructor returns early when a step fails and leaves pid_ at
 * -1, which is what started() tests. kill, running and wait share status_ and reaped_: whichever
 * collects the child first sets reaped_, and from then on nothing signals or waits for that pid,
 * which the system may have given to another process. Output moves into output_ only when one of
 * these methods drains the pipe.
 */
#include "support/app_child.h"
#include "support/spawn_args.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace kh::test {

namespace fs = std::filesystem;

AppChild::AppChild(Options o) {
  char pattern[] = "/tmp/kh-script-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) return;
  close(fd);
  scriptFile_ = pattern;
  std::ofstream(scriptFile_, std::ios::binary) << o.script;

  std::vector<std::string> args = {KAHKESHAN_APP_BIN, "--headless",       "--script", scriptFile_.string(),
                                   "--storage",       o.storage.string(), "--appdir", KAHKESHAN_APPDIR};
  for (const char* name : {"content_server", "panel_server", "report_server"}) {
    args.push_back("--set");
    args.push_back(std::string(name) + "=" + o.serverBase);
  }
  args.push_back("--set");
  args.push_back("ca_file=" + o.caFile);
  args.insert(args.end(), o.extraArgs.begin(), o.extraArgs.end());
  std::vector<char*> argv = kh::test::nullEnded(args);

  std::vector<std::string> env = kh::test::environmentAfter({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  std::vector<char*> envp = kh::test::nullEnded(env);

  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the app; the copies made by dup2 lose that flag, so
  // its standard output and error stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, pipeFds[1], STDERR_FILENO);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return;
  }
  out_ = pipeFds[0];
  // Lets drain come back when the pipe is empty while the app still runs.
  fcntl(out_, F_SETFL, O_NONBLOCK);
  pid_ = pid;
}

AppChild::~AppChild() {
  if (pid_ > 0 && !reaped_) kill();
  if (out_ >= 0) close(out_);
  std::error_code ec;
  if (!scriptFile_.empty()) fs::remove(scriptFile_, ec);
}

void AppChild::drain() {
  if (out_ < 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) break;
    output_.append(buf, static_cast<std::size_t>(n));
  }
}

bool AppChild::kill() {
  if (pid_ <= 0 || reaped_) return false;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  reaped_ = true;
  drain();
  // An app that ended just before the signal keeps its own exit status, so this gives false.
  return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
}

bool AppChild::running() {
  if (pid_ <= 0 || reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) {
    reaped_ = true;
    drain();
    return false;
  }
  return true;
}

int AppChild::wait(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running()) {
    // Emptied on each round, because an app that fills the pipe blocks in its write and would
    // never end.
    drain();
    if (std::chrono::steady_clock::now() >= deadline) {
      kill();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!reaped_) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

const std::string& AppChild::output() {
  drain();
  return output_;
}

}  // namespace kh::test
