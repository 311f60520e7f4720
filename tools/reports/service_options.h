// Settings of kahkeshan-reports, from its environment (an environment file under systemd)
// and then its command line, which wins:
//   --store SOURCE          KAHKESHAN_REPORTS_STORE      SQLite file or postgresql:// address
//                                                        (default reports.sqlite)
//   --port N                KAHKESHAN_REPORTS_PORT       on 127.0.0.1 (default 8444; 0: any)
//   --pool N                KAHKESHAN_REPORTS_POOL       PostgreSQL connections (default 8)
//   --max-connections N     KAHKESHAN_REPORTS_MAX_CONNECTIONS  open at once (default 256)
//   --request-timeout MS    KAHKESHAN_REPORTS_REQUEST_TIMEOUT_MS  a whole request (default 10000)
//   --password-file FILE    KAHKESHAN_REPORTS_PASSWORD_FILE  the PostgreSQL password, its
//                           first line (default: $CREDENTIALS_DIRECTORY/pgpassword when
//                           systemd gives one; else libpq's PGPASSWORD or PGPASSFILE)
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kh::reports {

struct ServiceOptions {
  std::string store = "reports.sqlite";
  int port = 8444;
  std::size_t pool = 8;
  std::size_t maxConnections = 256;
  long requestTimeoutMs = 10000;
  std::string passwordFile;
};

// Reads the environment, then args; nothing and why on a bad value.
std::optional<ServiceOptions> parseServiceOptions(const std::vector<std::string>& args, std::string& error);

const char* serviceUsage();

}  // namespace kh::reports
