#include "support/reports_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/spawn_args.h"

extern char** environ;

namespace kh::test {

namespace {

using Clock = std::chrono::steady_clock;

// Spawns argv with stdout to a pipe and stderr appended to logFile; reads the first line
// (bounded); the child's pid, or -1.
pid_t spawnReadingLine(std::vector<std::string> args, std::vector<std::string> env, const std::string& logFile,
                       std::string& line, std::string& error) {
  std::vector<char*> argv = nullEnded(args);
  std::vector<std::string> envStrings = environmentAfter(std::move(env));
  std::vector<char*> envp = nullEnded(envStrings);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  return pid;
}

void reap(pid_t& pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid = -1;
}

}  // namespace

std::string reportsBinary() {
  return (std::filesystem::path(KAHKESHAN_SERVER_BIN).parent_path() / "kahkeshan-reports").string();
}

ReportsService::ReportsService(std::vector<std::string> args, const std::filesystem::path& logFile,
                               std::vector<std::string> env) {
  args.insert(args.begin(), reportsBinary());
  std::string line;
  pid_ = spawnReadingLine(std::move(args), std::move(env), logFile.string(), line, error_);
  if (pid_ <= 0) return;
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) == 0) port_ = std::atoi(line.c_str() + prefix.size());
  if (port_ <= 0) {
    error_ = "kahkeshan-reports did not start: " + line;
    port_ = 0;
    stop(true);
  }
}

ReportsService::~ReportsService() { stop(); }

void ReportsService::stop(bool kill) { reap(pid_, kill ? SIGKILL : SIGTERM); }

NginxFront::NginxFront(const std::filesystem::path& root, const std::filesystem::path& work,
                       const std::vector<int>& receivers) {
  std::string ports;
  for (int p : receivers) ports += (ports.empty() ? "" : ",") + std::to_string(p);
  const std::string build = std::filesystem::path(KAHKESHAN_SERVER_BIN).parent_path().string();
  const std::string script = std::string("source '") + KAHKESHAN_SOURCE_DIR +
                             "/tests/support/nginx.sh'; start_nginx \"$1\" \"$2\" \"$3\" '' \"$4\"; "
                             "echo \"$base $nginx_pid\"; wait \"$nginx_pid\"";
  std::filesystem::create_directories(work);
  std::string line;
  shell_ = spawnReadingLine({"/bin/bash", "-c", script, "nginx-front", root.string(), work.string(), build, ports}, {},
                            (work / "front.log").string(), line, error_);
  const std::size_t space = line.find(' ');
  if (shell_ > 0 && line.rfind("https://", 0) == 0 && space != std::string::npos) {
    base_ = line.substr(0, space);
    nginx_ = std::atoi(line.c_str() + space + 1);
  } else {
    error_ += "nginx did not start: " + line;
    reap(shell_, SIGTERM);
  }
}

NginxFront::~NginxFront() {
  if (nginx_ > 0) ::kill(nginx_, SIGQUIT);
  nginx_ = -1;
  // The shell waits for nginx and ends with it.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (shell_ > 0 && Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(shell_, &status, WNOHANG) == shell_) shell_ = -1;
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reap(shell_, SIGKILL);
}

}  // namespace kh::test
