#include "support/postgres_server.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "support/run_command.h"

namespace kh::test {

namespace {

namespace fs = std::filesystem;

// The newest PostgreSQL of Debian's library folder, e.g. /usr/lib/postgresql/15/bin.
std::string serverBin() {
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string name = entry.path().filename().string();
    const int version = std::atoi(name.c_str());
    if (version > bestVersion && fs::exists(entry.path() / "bin" / "pg_ctl")) {
      bestVersion = version;
      best = (entry.path() / "bin").string();
    }
  }
  return best;
}

// A loopback port nothing listens on right now.
int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

}  // namespace

PostgresServer::PostgresServer() {
  bin_ = serverBin();
  if (bin_.empty()) {
    error_ = "PostgreSQL is not installed (scripts/install-deps.sh --tests installs it)";
    return;
  }
  asNobody_ = ::geteuid() == 0;
  if (asNobody_) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      error_ = "cannot hand the temporary folder to the user nobody";
      return;
    }
  }
  std::ofstream(file("password")) << password_ << "\n";
  if (!run({bin_ + "/initdb", "-D", file("data").string(), "-U", user_, "--pwfile=" + file("password").string(), "-A",
            "scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"})) {
    error_ = "initdb failed (see " + file("commands.log").string() + ")";
    return;
  }
  fs::remove(file("password"));
  // Another process may take the free port first: a few tries.
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    const int port = freePort();
    if (startOn(port)) port_ = lastPort_ = port;
  }
  if (port_ == 0) error_ = "the PostgreSQL server did not start (see " + file("server.log").string() + ")";
}

PostgresServer::~PostgresServer() { stop(); }

std::string PostgresServer::address(bool withPassword) const {
  return "postgresql://" + user_ + (withPassword ? ":" + password_ : "") + "@127.0.0.1:" + std::to_string(lastPort_) +
         "/postgres";
}

bool PostgresServer::startOn(int port) {
  return run(
      {bin_ + "/pg_ctl", "-D", file("data").string(), "-l", file("server.log").string(), "-w", "-t", "30", "-o",
       "-p " + std::to_string(port) + " -k " + dir_.path().string() + " -c listen_addresses=127.0.0.1 -c fsync=off",
       "start"});
}

bool PostgresServer::start() {
  if (port_ != 0) return true;
  if (lastPort_ == 0 || !startOn(lastPort_)) return false;
  port_ = lastPort_;
  return true;
}

void PostgresServer::stop() {
  if (port_ == 0) return;
  run({bin_ + "/pg_ctl", "-D", file("data").string(), "-m", "immediate", "-w", "-t", "30", "stop"});
  port_ = 0;
}

bool PostgresServer::run(const std::vector<std::string>& command) {
  std::vector<std::string> args;
  if (asNobody_) args = {"runuser", "-u", "nobody", "--"};
  args.insert(args.end(), command.begin(), command.end());
  return runCommand(args, file("commands.log"), file("commands.log")) == 0;
}

}  // namespace kh::test
