/*
 * Accepts connections and turns each one into a stored report or a refusal. run is the accepting
 * loop: it counts a connection in open_, then hands it to a detached thread in which serve reads,
 * checks, stores and answers. The atomics stopping_ and open_ are what the threads share for
 * control. As the threads are never joined, the Receiver and its store must outlive them, also
 * after run has returned false.
 */
#include "tools/reports/receiver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tools/reports/store/report_form.h"

namespace kh::reports {

bool Receiver::run(int listenFd, long graceMs) {
  while (!stopping_) {
    pollfd p{listenFd, POLLIN, 0};
    // The short wait lets the loop notice stop() within about 200 ms when no client comes.
    if (poll(&p, 1, 200) <= 0) continue;
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // fetch_add gives the count before this connection: with a maximum of 2, the third sees 2 and
    // is refused, then takes its own count back.
    if (open_.fetch_add(1) >= maxConnections_) {
      std::fprintf(stderr, "report refused: %zu connections open already\n", maxConnections_);
      answerAndClose(fd, 503, "status=busy", std::chrono::milliseconds(1000));
      --open_;
      continue;
    }
    try {
      std::thread([this, fd] {
        serve(fd);
        // Lowered only after serve has closed the socket, so zero means no thread still uses the
        // store.
        --open_;
      }).detach();
    } catch (const std::system_error&) {
      std::fprintf(stderr, "report refused: no thread for its connection\n");
      answerAndClose(fd, 503, "status=busy", std::chrono::milliseconds(1000));
      --open_;
    }
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (open_ > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return open_ == 0;
}

void Receiver::serve(int fd) {
  HttpRequest request;
  int status = readRequest(fd, limits_, request);
  std::string body;
  if (status == 0) {
    ReportForm form;
    std::string error = checkReportForm(request.contentType, request.body, form);
    if (!error.empty()) {
      std::fprintf(stderr, "report refused: %s\n", error.c_str());
      status = 400;
      // Encoded so the reason stays one field: "form too long" becomes "form%20too%20long".
      body = "status=rejected&reason=" + formEncode(error);
    } else if (!store_.insert(form, nullptr, error)) {  // the decoded fields only
      std::fprintf(stderr, "report not stored: %s\n", error.c_str());
      status = 500;
      body = "status=error";
    } else {
      status = 200;
      body = "status=ok";
    }
  } else {
    body = std::string("status=rejected&reason=") + formEncode(statusText(status));
  }
  std::fprintf(stderr, "%s %s %d\n", request.method.empty() ? "-" : request.method.c_str(),
               request.path.empty() ? "-" : request.path.c_str(), status);
  answerAndClose(fd, status, body, limits_.requestTimeout);
}

}  // namespace kh::reports
