// kahkeshan-server: the development HTTPS server on loopback. Serves a content folder, the
// reachability root and the report endpoint, and injects faults for tests.
//
//   kahkeshan-server --root DIR --cert FILE --key FILE [--port N] [--host 127.0.0.1]
//                    [--reports FILE.sqlite | --reports postgresql://...] [--fault PATH=FAULT]...
//                    [--random-faults SEED:PERCENT:PREFIX]
//   kahkeshan-server --list-reports SOURCE [--csv]
//
// The first line on stdout is "listening on 127.0.0.1:PORT" (--port 0, the default, takes a
// free port). One line per request goes to stderr. SIGTERM or SIGINT stop it.
// POST /sendkarnameh.php is the report receiver for the app's tests, through the same form
// check and stores as kahkeshan-reports (tools/reports/store): a form of exactly id1, kar1 (86
// marks 0 to 4 joined by ",") and grade1 is stored, each in one transaction, in the --reports
// store (an SQLite file, by default reports.sqlite in the parent folder of --root, or a
// PostgreSQL address) and answered 200 "status=ok"; a bad form gets 400 and a body over 4096
// bytes 413, neither stored. --list-reports prints what a store holds (report_listing.h).
// Faults: --fault /PATH=FAULT for every request of that exact path, or ?fault=FAULT on any
// request. FAULT is one of:
//   status:CODE  answers CODE (200..599) with the headers it calls for: no body for 204 and
//                304, a Location back to the same path for the other 3xx, a Content-Range of
//                the first half of a longer body for 206 (whatever range was asked for), and
//                a short text body otherwise
//   cut:BYTES    announces the full length, sends BYTES of the body, then closes the
//                connection in order (TLS close first): a body shorter than its length
//   drop:BYTES   the same, but the connection is reset without a TLS close, as a lost link
//   garbage:N    a 200 with N pseudo-random bytes (at most 64 MiB), the same on every request,
//                typed by the path's extension: a body that is no picture, zip or page
//   delay:MS     waits MS (at most 30 s) before the answer
//   stall[:MS]   sends 16 bytes of the body, then nothing until the client leaves, MS pass
//                (at most 60 s, the default) or the server stops; then closes the connection
//   refuse       drops the connection without any answer
//   slow:BPS     the body at BPS bytes a second: a slow link
//   ignore-if-range[:bare|:weak]  a file's range is answered 206 whatever If-Range says (a
//                server that ignores it), with the file's own validators, none (bare), or
//                only a weak ETag (weak); other answers are as without the fault
// --random-faults SEED:PERCENT:PREFIX answers that share of the GETs of files whose path
// starts with PREFIX with a fault drawn from the seed, the path and how often it was asked
// for (cut or drop at a random byte, an error or odd status, a stall of 1-4 s, a slow link,
// a refusal, a delay, garbage); each is logged on stderr. --fault and ?fault= come first.
// A --fault entry ending in @N (cut:500@1) is for the first N requests of its path only.
// Cut, drop and stall count the bytes of the body sent, from the start of a range asked for.
// Requests with a Range header on a file get the real range (206) from the server library;
// files carry an ETag and a Last-Modified, and a range asked with an If-Range that matches
// neither gets the whole file (200).
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/reports/store/report_form.h"
#include "tools/reports/store/report_listing.h"
#include "tools/reports/store/report_store.h"
#include "tools/server/fault.h"
#include "tools/server/file_paths.h"
#include "tools/server/response_body.h"
#include "tools/server/server_options.h"

namespace kh::server {

using kh::reports::checkReportForm;
using kh::reports::formEncode;
using kh::reports::kMaxReportBodyBytes;
using kh::reports::listReports;
using kh::reports::openReportStore;
using kh::reports::ReportForm;
using kh::reports::ReportStore;
using kh::reports::StoreUse;

namespace {

// Requests seen so far of each path whose fault is for its first N requests only. Made whole
// before the server starts, so the request threads only read the map.
using FaultCounts = std::map<std::string, std::atomic<std::int64_t>>;

FaultCounts countsFor(const ServerOptions& opts) {
  FaultCounts counts;
  for (const auto& [path, fault] : opts.faults)
    if (fault.times) counts[path] = 0;
  return counts;
}

std::optional<Fault> faultFor(const ServerOptions& opts, FaultCounts& counts, const httplib::Request& req) {
  if (req.has_param("fault")) {
    // A bad entry in the query is answered as a client error by the caller.
    return parseFault(req.get_param_value("fault"));
  }
  auto it = opts.faults.find(req.path);
  if (it == opts.faults.end()) return std::nullopt;
  if (it->second.times && ++counts.at(req.path) > it->second.times) return std::nullopt;
  return it->second;
}

// A fault drawn for a file's GET under --random-faults (the size shapes cuts and slow links).
std::optional<Fault> randomFaultFor(RandomFaults* random, const httplib::Request& req,
                                    const std::filesystem::path& file) {
  if (!random || req.method != "GET") return std::nullopt;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return random->draw(req.path, ec ? 0 : static_cast<std::int64_t>(size));
}

// Faults that replace the answer: a status, a dropped connection or a bad entry. A delay
// waits here and lets the answer follow. Runs inside the handlers, after httplib has read
// the request body, so a kept-alive connection stays in step.
bool answeredByFault(const httplib::Request& req, httplib::Response& res, const std::optional<Fault>& fault) {
  if (req.has_param("fault") && !fault) {
    res.status = 400;
    res.set_content("bad fault entry\n", "text/plain");
    return true;
  }
  if (!fault) return false;
  if (fault->kind == Fault::Kind::Status || fault->kind == Fault::Kind::Garbage) {
    // These answers go out as given: the server library must not cut them to a range the
    // request asked for. The request object is the library's own, not a constant.
    const_cast<httplib::Request&>(req).ranges.clear();
  }
  switch (fault->kind) {
    case Fault::Kind::Status:
      serveStatus(res, static_cast<int>(fault->value), req.path);
      return true;
    case Fault::Kind::Garbage:
      serveGarbage(req, res, static_cast<std::size_t>(fault->value), contentTypeFor(req.path));
      return true;
    case Fault::Kind::Refuse:
      dropConnection(req);
      res.status = 500;
      return true;
    case Fault::Kind::Delay:
      sleepInterruptible(fault->value);
      return false;
    case Fault::Kind::Cut:
    case Fault::Kind::Drop:
    case Fault::Kind::Stall:
    case Fault::Kind::Slow:
    case Fault::Kind::IgnoreIfRange:
      return false;  // these shape the body or its headers
  }
  return false;
}

void installRoutes(httplib::Server& svr, const ServerOptions& opts, FaultCounts& counts,
                   const std::filesystem::path& root, ReportStore& reports, RandomFaults* random) {
  using httplib::Request;
  using httplib::Response;

  svr.Get("/", [&opts, &counts](const Request& req, Response& res) {
    auto fault = faultFor(opts, counts, req);
    if (answeredByFault(req, res, fault)) return;
    serveText(req, res, "ok", "text/plain", fault);
  });

  svr.Get(".*", [&opts, &counts, root, random](const Request& req, Response& res) {
    auto fault = faultFor(opts, counts, req);
    auto file = resolveServedFile(root, req.path);
    if (!fault && file) fault = randomFaultFor(random, req, *file);
    if (answeredByFault(req, res, fault)) return;
    if (!file || !serveFile(req, res, *file, fault)) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
    }
  });

  svr.Post("/sendkarnameh.php", [&opts, &counts, &reports](const Request& req, Response& res) {
    // A device sends one report and goes: a connection kept open would hold one of the
    // request threads idle until its keep-alive ends, while other pupils wait.
    res.set_header("Connection", "close");
    auto fault = faultFor(opts, counts, req);
    if (answeredByFault(req, res, fault)) return;
    ReportForm form;
    std::string error = checkReportForm(req.get_header_value("Content-Type"), req.body, form);
    if (!error.empty()) {
      std::fprintf(stderr, "report refused: %s\n", error.c_str());
      res.status = 400;
      res.set_content("status=rejected&reason=" + formEncode(error), "application/x-www-form-urlencoded");
      return;
    }
    // What the app sent is kept too, for the app's tests that check its exact bytes.
    if (!reports.insert(form, &req.body, error)) {
      std::fprintf(stderr, "report not stored: %s\n", error.c_str());
      res.status = 500;
      res.set_content("status=error", "application/x-www-form-urlencoded");
      return;
    }
    serveText(req, res, "status=ok", "application/x-www-form-urlencoded", fault);
  });

  svr.Post(".*", [&opts, &counts](const Request& req, Response& res) {
    if (answeredByFault(req, res, faultFor(opts, counts, req))) return;
    res.status = 404;
    res.set_content("not found\n", "text/plain");
  });

  svr.set_logger([](const Request& req, const Response& res) {
    std::string fault = req.has_param("fault") ? " fault=" + req.get_param_value("fault") : "";
    std::fprintf(stderr, "%s %s %d%s\n", req.method.c_str(), req.path.c_str(), res.status, fault.c_str());
  });
}

// The whole run of the server, from its command line (without the program's name) to its
// exit status.
int serve(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--list-reports") return listReports(args, "kahkeshan-server");

  std::string error;
  auto opts = parseServerOptions(args, error);
  if (!opts) {
    std::fprintf(stderr, "kahkeshan-server: %s\n%s", error.c_str(), serverUsage());
    return 2;
  }

  std::error_code ec;
  std::filesystem::path root = std::filesystem::canonical(opts->root, ec);
  if (ec || !std::filesystem::is_directory(root)) {
    std::fprintf(stderr, "kahkeshan-server: root folder %s not found\n", opts->root.c_str());
    return 1;
  }

  auto reports = openReportStore(opts->reportsFile, StoreUse::Receive, error);
  if (!reports) {
    std::fprintf(stderr, "kahkeshan-server: %s\n", error.c_str());
    return 1;
  }

  // Signals are taken by one waiting thread; every other thread (the request pool too)
  // inherits the blocked mask. A write to a closed peer must not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::SSLServer svr(opts->certFile.c_str(), opts->keyFile.c_str());
  if (!svr.is_valid()) {
    std::fprintf(stderr, "kahkeshan-server: cannot load certificate %s / key %s\n", opts->certFile.c_str(),
                 opts->keyFile.c_str());
    return 1;
  }
  svr.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // No request of ours carries more than a report form; a longer body gets 413 unread.
  svr.set_payload_max_length(kMaxReportBodyBytes);
  // The server library's default is SO_REUSEPORT, which lets a second server bind a port
  // that one already listens on and share its connections. SO_REUSEADDR alone lets a
  // restart take its port back at once but refuses a port in use.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Small answers (the probe's, a form's reply) go out at once, as a production server
  // sends them: without this, the headers and a short body wait out the client's delayed
  // acknowledgement (about 40 ms a request on Linux).
  svr.set_tcp_nodelay(true);
  std::unique_ptr<RandomFaults> random;
  if (opts->randomFaults) random = std::make_unique<RandomFaults>(*opts->randomFaults);
  FaultCounts counts = countsFor(*opts);
  installRoutes(svr, *opts, counts, root, *reports, random.get());

  int port = opts->port;
  if (port == 0) {
    port = svr.bind_to_any_port(opts->host);
  } else if (!svr.bind_to_port(opts->host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "kahkeshan-server: cannot listen on %s:%d\n", opts->host.c_str(), opts->port);
    return 1;
  }

  // On a stop signal: stop accepting, give open requests a short grace, then leave even if
  // idle kept-alive connections would hold the request threads for their full timeout.
  // Reports are committed row by row, so nothing stored is lost.
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool listenDone = false;
  std::thread stopper([&, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    gStopping = true;
    svr.stop();
    std::unique_lock<std::mutex> lock(doneMutex);
    if (!doneCv.wait_for(lock, std::chrono::milliseconds(250), [&] { return listenDone; })) {
      reports->close();
      std::fprintf(stderr, "stopped\n");
      std::fflush(stderr);
      std::_Exit(0);
    }
  });

  std::printf("listening on %s:%d\n", opts->host.c_str(), port);
  std::fflush(stdout);
  std::fprintf(stderr, "serving %s, reports in %s\n", root.c_str(), reports->describe().c_str());

  bool ok = svr.listen_after_bind();
  {
    std::lock_guard<std::mutex> lock(doneMutex);
    listenDone = true;
  }
  doneCv.notify_all();
  if (!gStopping) {
    // listen ended by itself: wake the signal thread so it can be joined.
    gStopping = true;
    pthread_kill(stopper.native_handle(), SIGTERM);
  }
  stopper.join();
  std::fprintf(stderr, "stopped\n");
  return ok || gStopping ? 0 : 1;
}

}  // namespace

}  // namespace kh::server

int main(int argc, char** argv) { return kh::server::serve({argv + 1, argv + argc}); }
