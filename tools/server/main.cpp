// kahkeshan-server: the development HTTPS server on loopback. Serves a content folder, the
// reachability root and the report endpoint, and injects faults for tests.
//
//   kahkeshan-server --root DIR --cert FILE --key FILE [--port N] [--host 127.0.0.1]
//                    [--reports FILE.sqlite] [--fault PATH=SPEC]...
//
// The first line on stdout is "listening on 127.0.0.1:PORT". One line per request goes to
// stderr. SIGTERM or SIGINT stop it.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "fault.h"
#include "file_paths.h"
#include "report_store.h"
#include "response_body.h"
#include "server_options.h"

namespace {

using khs::Fault;

std::optional<Fault> faultFor(const khs::ServerOptions& opts, const httplib::Request& req) {
  if (req.has_param("fault")) {
    // A bad spec in the query is answered as a client error by the caller.
    return khs::parseFault(req.get_param_value("fault"));
  }
  auto it = opts.faults.find(req.path);
  if (it != opts.faults.end()) return it->second;
  return std::nullopt;
}

void installRoutes(httplib::Server& svr, const khs::ServerOptions& opts, const std::filesystem::path& root,
                   khs::ReportStore& reports) {
  using httplib::Request;
  using httplib::Response;

  svr.set_pre_routing_handler([&opts](const Request& req, Response& res) {
    if (req.has_param("fault") && !khs::parseFault(req.get_param_value("fault"))) {
      res.status = 400;
      res.set_content("bad fault spec\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    auto fault = faultFor(opts, req);
    if (!fault) return httplib::Server::HandlerResponse::Unhandled;
    switch (fault->kind) {
      case Fault::Kind::Status:
        res.status = static_cast<int>(fault->value);
        res.set_content("fault " + std::to_string(fault->value) + "\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      case Fault::Kind::Refuse:
        khs::dropConnection(req);
        res.status = 500;
        return httplib::Server::HandlerResponse::Handled;
      case Fault::Kind::Delay:
        khs::sleepInterruptible(fault->value);
        return httplib::Server::HandlerResponse::Unhandled;
      case Fault::Kind::Cut:
      case Fault::Kind::Stall:
        return httplib::Server::HandlerResponse::Unhandled;  // shaped by the body
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  svr.Get("/", [&opts](const Request& req, Response& res) {
    khs::serveText(req, res, "ok", "text/plain", faultFor(opts, req));
  });

  svr.Get(".*", [&opts, root](const Request& req, Response& res) {
    auto file = khs::resolveServedFile(root, req.path);
    if (!file || !khs::serveFile(req, res, *file, faultFor(opts, req))) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
    }
  });

  svr.Post("/sendkarnameh.php", [&opts, &reports](const Request& req, Response& res) {
    khs::ReportRow row{req.get_param_value("id1"), req.get_param_value("kar1"), req.get_param_value("grade1"),
                       req.body};
    std::string error;
    if (!reports.insert(row, error)) {
      std::fprintf(stderr, "report not stored: %s\n", error.c_str());
      res.status = 500;
      res.set_content("status=error", "application/x-www-form-urlencoded");
      return;
    }
    khs::serveText(req, res, "status=ok", "application/x-www-form-urlencoded", faultFor(opts, req));
  });

  svr.set_logger([](const Request& req, const Response& res) {
    std::string fault = req.has_param("fault") ? " fault=" + req.get_param_value("fault") : "";
    std::fprintf(stderr, "%s %s %d%s\n", req.method.c_str(), req.path.c_str(), res.status, fault.c_str());
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto opts = khs::parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!opts) {
    std::fprintf(stderr, "kahkeshan-server: %s\n%s", error.c_str(), khs::serverUsage());
    return 2;
  }

  std::error_code ec;
  std::filesystem::path root = std::filesystem::canonical(opts->root, ec);
  if (ec || !std::filesystem::is_directory(root)) {
    std::fprintf(stderr, "kahkeshan-server: root folder %s not found\n", opts->root.c_str());
    return 1;
  }

  khs::ReportStore reports;
  if (!reports.open(opts->reportsFile, error)) {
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
  installRoutes(svr, *opts, root, reports);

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

  std::thread stopper([&svr, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    khs::gStopping = true;
    svr.stop();
  });

  std::printf("listening on %s:%d\n", opts->host.c_str(), port);
  std::fflush(stdout);
  std::fprintf(stderr, "serving %s, reports in %s\n", root.c_str(), opts->reportsFile.c_str());

  bool ok = svr.listen_after_bind();
  if (!khs::gStopping) {
    // listen ended by itself: wake the signal thread so it can be joined.
    khs::gStopping = true;
    pthread_kill(stopper.native_handle(), SIGTERM);
  }
  stopper.join();
  std::fprintf(stderr, "stopped\n");
  return ok || khs::gStopping ? 0 : 1;
}
