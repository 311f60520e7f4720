// A PostgreSQL server for tests: a new cluster in a temporary folder, listening on a free
// loopback port only, with one password-protected role, started in the constructor and
// stopped (immediately) in the destructor. Debian keeps the server programs in
// /usr/lib/postgresql/<version>/bin, off the PATH; PostgreSQL refuses to run as root, so a
// test run by root runs them as the unprivileged user "nobody" through runuser.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kh::test {

class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool started() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // postgresql://USER:PASSWORD@127.0.0.1:PORT/postgres, or without the password.
  std::string address(bool withPassword = true) const;
  // A file in the temporary folder (a password file for libpq, say).
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  // Stops the server (immediately, as a crash would); start() brings it back on its port.
  void stop();
  bool start();

 private:
  bool run(const std::vector<std::string>& command);
  bool startOn(int port);

  TempDir dir_{"kh-pg"};
  std::string bin_;
  bool asNobody_ = false;
  std::string user_ = "kahkeshan";
  std::string password_ = "s3cret-Pa55";
  int port_ = 0;      // while it runs
  int lastPort_ = 0;  // the port it took
  std::string error_;
};

}  // namespace kh::test
