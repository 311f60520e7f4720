// kahkeshan-reports (beside the development server in the build folder) on a free loopback
// port, for tests: started in the constructor with the given arguments and environment,
// stopped (SIGTERM) or killed (SIGKILL) and reaped on request or in the destructor. Also
// nginx with the deployment's configuration in front of such receivers (tests/support/nginx.sh).
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kh::test {

// The service's binary: kahkeshan-reports in the development server's folder.
std::string reportsBinary();

class ReportsService {
 public:
  // args after the program's name ("--store", FILE, ...); env "NAME=VALUE" entries before
  // this process's environment; the service's stderr appended to logFile.
  ReportsService(std::vector<std::string> args, const std::filesystem::path& logFile,
                 std::vector<std::string> env = {});
  ~ReportsService();
  ReportsService(const ReportsService&) = delete;
  ReportsService& operator=(const ReportsService&) = delete;

  bool started() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // SIGTERM (or SIGKILL when killed) and reaped, bounded; idempotent.
  void stop(bool kill = false);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

// nginx with deploy/nginx.conf on a free loopback port, serving root, its report upstream the
// receivers on these ports; work is its folder.
class NginxFront {
 public:
  NginxFront(const std::filesystem::path& root, const std::filesystem::path& work, const std::vector<int>& receivers);
  ~NginxFront();
  NginxFront(const NginxFront&) = delete;
  NginxFront& operator=(const NginxFront&) = delete;

  bool started() const { return !base_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& base() const { return base_; }  // "https://127.0.0.1:PORT"

 private:
  pid_t shell_ = -1;
  pid_t nginx_ = -1;
  std::string base_, error_;
};

}  // namespace kh::test
