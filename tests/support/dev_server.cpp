/*
 * Runs the server as a child process and learns its port from the first line it prints. Both
 * constructors end in start, which fills in the certificate paths, spawns the server and waits for
 * that line within startTimeoutMs. If the line does not come or holds no port, start stops the
 * child again and leaves port_ at 0 with the reason in error_. stop is also what the destructor
 * calls. answersTo reads the server's log, so it depends on logFile being set in the options.
 */
#include "support/dev_server.h"
#include "support/spawn_args.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace kh::test {

namespace {
using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, because poll takes a negative timeout as "wait for ever".
  return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

DevServer::DevServer(const std::filesystem::path& root, std::vector<std::string> extraArgs) {
  Options o;
  o.root = root;
  o.extraArgs = std::move(extraArgs);
  start(std::move(o));
}

DevServer::DevServer(Options options) { start(std::move(options)); }

DevServer::~DevServer() { stop(); }

std::string DevServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string DevServer::url(const std::string& path) const { return baseUrl() + path; }

std::string DevServer::caFile() const { return options_.certDir + "/ca.pem"; }

std::vector<std::string> DevServer::answersTo(const std::string& path, std::size_t count) const {
  // The space after the path keeps "/a" from matching "/a.zip". For a line beginning "GET /a.zip
  // 200" the three characters after the prefix are "200".
  const std::string prefix = "GET " + path + " ";
  std::vector<std::string> statuses;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  do {
    // Each round reads the whole log again, so the statuses of the round before must go or they
    // would be counted twice.
    statuses.clear();
    std::ifstream log(options_.logFile);
    for (std::string line; std::getline(log, line);)
      if (line.rfind(prefix, 0) == 0) statuses.push_back(line.substr(prefix.size(), 3));
    if (statuses.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  // After the time limit this may hold fewer than count, so the caller has to check the size.
  return statuses;
}

void DevServer::start(Options options) {
  options_ = std::move(options);
  if (options_.certFile.empty()) options_.certFile = options_.certDir + "/server.pem";
  if (options_.keyFile.empty()) options_.keyFile = options_.certDir + "/server.key";

  // Port 0 makes the system choose a free port, so servers of tests running side by side do not
  // collide.
  std::vector<std::string> args = {KAHKESHAN_SERVER_BIN,
                                   "--root",
                                   options_.root.string(),
                                   "--cert",
                                   options_.certFile,
                                   "--key",
                                   options_.keyFile,
                                   "--port",
                                   "0"};
  if (!options_.reportsFile.empty()) {
    args.push_back("--reports");
    args.push_back(options_.reportsFile);
  }
  args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
  std::vector<char*> argv = kh::test::nullEnded(args);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!options_.logFile.empty()) {
    // Appending keeps the lines of an earlier server that used the same log file.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options_.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
  }
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  // Our copy of the write end is closed here too; while it stayed open, a server that died early
  // would not show up as end of file in the read below.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(out[0]);
    error_ = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return;
  }

  // The first line is "listening on 127.0.0.1:PORT".
  std::string line;
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.startTimeoutMs);
  while (line.find('\n') == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    int left = msLeft(deadline);
    if (left == 0) {
      error_ = "server did not report its port in time";
      break;
    }
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    // On a timeout the loop goes round once more, finds no time left and sets the error there.
    if (r <= 0) continue;
    char buf[256];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "server exited before listening";
      break;
    }
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
  if (error_.empty()) {
    if (line.rfind(prefix, 0) == 0) port_ = std::atoi(line.c_str() + prefix.size());
    if (port_ <= 0) error_ = "unexpected first line from server: " + line;
  }
  if (port_ <= 0) {
    port_ = 0;
    stop();
  }
}

void DevServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // A wait error other than an interruption means there is no such child to wait for, so the
    // loop ends.
    if (r == pid_ || (r < 0 && errno != EINTR)) break;
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Makes a second stop, such as the destructor's, return at once instead of signalling a pid that
  // may be in use again.
  pid_ = -1;
}

}  // namespace kh::test
