// kahkeshan-reports: the report service. Takes the app's uploads at POST /sendkarnameh.php
// on 127.0.0.1 (behind nginx, deploy/nginx.conf), checks each form and stores it in an
// SQLite file or a PostgreSQL database (tools/reports/store), and lists what a store holds.
//
//   kahkeshan-reports [--store SOURCE] [--port N] [--pool N] [--max-connections N]
//                     [--request-timeout MS] [--password-file FILE]
//   kahkeshan-reports --list-reports SOURCE [--csv]
//
// Settings come from the environment too (service_options.h). The first line on stdout is
// "listening on 127.0.0.1:PORT"; one line per request goes to stderr. SIGTERM or SIGINT stop
// it: no new connection is taken, open ones get a short grace; each upload is committed in
// its own transaction, so nothing acknowledged is lost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tools/reports/receiver.h"
#include "tools/reports/service_options.h"
#include "tools/reports/store/report_listing.h"
#include "tools/reports/store/report_store.h"

namespace kh::reports {

namespace {

// The first line of the password file; false when it was named and cannot be read.
bool readPassword(const ServiceOptions& o, bool required, std::string& password, std::string& error) {
  if (o.passwordFile.empty()) return true;
  std::ifstream in(o.passwordFile);
  if (!in) {
    if (!required) return true;
    error = "cannot read the password file " + o.passwordFile;
    return false;
  }
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

int listenOn(int port, int& boundPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1024) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  boundPort = ntohs(a.sin_port);
  return fd;
}

int serve(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--list-reports") return listReports(args, "kahkeshan-reports");
  std::string error;
  auto opts = parseServiceOptions(args, error);
  if (!opts) {
    std::fprintf(stderr, "kahkeshan-reports: %s\n%s", error.c_str(), serviceUsage());
    return 2;
  }
  StoreSettings settings{opts->store, opts->pool, {}};
  const bool named = std::getenv("KAHKESHAN_REPORTS_PASSWORD_FILE") ||
                     std::find(args.begin(), args.end(), std::string("--password-file")) != args.end();
  if (!readPassword(*opts, named, settings.password, error)) {
    std::fprintf(stderr, "kahkeshan-reports: %s\n", error.c_str());
    return 1;
  }
  auto store = openReportStore(settings, StoreUse::Receive, error);
  if (!store) {
    std::fprintf(stderr, "kahkeshan-reports: %s\n", error.c_str());
    return 1;
  }

  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  int port = 0;
  const int listenFd = listenOn(opts->port, port);
  if (listenFd < 0) {
    std::fprintf(stderr, "kahkeshan-reports: cannot listen on 127.0.0.1:%d\n", opts->port);
    return 1;
  }
  HttpLimits limits;
  limits.maxBodyBytes = kMaxReportBodyBytes;
  limits.requestTimeout = std::chrono::milliseconds(opts->requestTimeoutMs);
  Receiver receiver(*store, limits, opts->maxConnections);
  std::thread stopper([&receiver, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    receiver.stop();
  });
  std::printf("listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);
  std::fprintf(stderr, "receiving reports into %s\n", store->describe().c_str());
  const bool allClosed = receiver.run(listenFd, 2000);
  close(listenFd);
  stopper.join();
  // Waits for the uploads being stored; every one acknowledged is committed.
  store->close();
  std::fprintf(stderr, "stopped\n");
  std::fflush(stderr);
  // Connections still being read after the grace must not outlive the store they would use.
  if (!allClosed) std::_Exit(0);
  return 0;
}

}  // namespace

}  // namespace kh::reports

int main(int argc, char** argv) { return kh::reports::serve({argv + 1, argv + argc}); }
