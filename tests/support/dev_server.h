// The development HTTPS server (kahkeshan-server) on a free loopback port, for tests: started
// in the constructor, stopped and reaped in the destructor.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kh::test {

class DevServer {
 public:
  struct Options {
    std::filesystem::path root;  // the folder served
    std::string certDir = KAHKESHAN_CERT_DIR;
    std::string certFile;                // default: certDir/server.pem
    std::string keyFile;                 // default: certDir/server.key
    std::string reportsFile;             // default: the server's own (beside root)
    std::vector<std::string> extraArgs;  // e.g. {"--fault", "/x.zip=cut:100"}
    std::string logFile;                 // the server's stderr; empty: inherited
    int startTimeoutMs = 10000;
  };

  explicit DevServer(const std::filesystem::path& root, std::vector<std::string> extraArgs = {});
  explicit DevServer(Options options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // False when the server did not come up; error() says why.
  bool started() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  std::string baseUrl() const;                     // "https://127.0.0.1:PORT"
  std::string url(const std::string& path) const;  // baseUrl() + path ("/a/b.zip")
  std::string caFile() const;                      // the CA that signed server.pem
  pid_t pid() const { return pid_; }
  // The statuses the server answered GETs of path with, in order, once its log (logFile)
  // holds at least `count` of them: it logs a request after its answer went out (bounded
  // wait).
  std::vector<std::string> answersTo(const std::string& path, std::size_t count) const;
  // Sends SIGTERM and reaps the process (SIGKILL after a bounded wait); idempotent.
  void stop();

 private:
  void start(Options options);
  Options options_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace kh::test
