// Command line of the development server.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/server/fault.h"
#include "tools/server/random_faults.h"

namespace kh::server {

struct ServerOptions {
  std::string root;
  std::string certFile;
  std::string keyFile;
  int port = 0;                         // 0: any free port
  std::string host = "127.0.0.1";       // loopback only
  std::string reportsFile;              // an SQLite file or a PostgreSQL address; default:
                                        // reports.sqlite beside the root folder
  std::map<std::string, Fault> faults;  // exact request path -> fault
  std::optional<RandomFaultPlan> randomFaults;
};

// Parses argv; on failure returns nothing and sets error.
std::optional<ServerOptions> parseServerOptions(const std::vector<std::string>& args, std::string& error);

const char* serverUsage();

}  // namespace kh::server
