#include "tools/server/server_options.h"

#include <charconv>
#include <filesystem>

namespace kh::server {

const char* serverUsage() {
  return "usage: kahkeshan-server --root DIR --cert FILE --key FILE [--port N] [--host 127.0.0.1]\n"
         "                        [--reports FILE.sqlite | --reports postgresql://...] [--fault PATH=FAULT]...\n"
         "                        [--random-faults SEED:PERCENT:PREFIX]\n"
         "       kahkeshan-server --list-reports SOURCE [--csv]\n"
         "  FAULT: status:CODE | cut:BYTES | drop:BYTES | garbage:BYTES | delay:MS | stall[:MS] | refuse | slow:BPS\n"
         "         | ignore-if-range[:bare|:weak],\n"
         "         each optionally @N: for the first N requests of PATH only\n"
         "  reports default to reports.sqlite in the parent folder of --root\n";
}

std::optional<ServerOptions> parseServerOptions(const std::vector<std::string>& args, std::string& error) {
  ServerOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--root") {
      if (!value(o.root)) return std::nullopt;
    } else if (a == "--cert") {
      if (!value(o.certFile)) return std::nullopt;
    } else if (a == "--key") {
      if (!value(o.keyFile)) return std::nullopt;
    } else if (a == "--reports") {
      if (!value(o.reportsFile)) return std::nullopt;
    } else if (a == "--host") {
      if (!value(o.host)) return std::nullopt;
      if (o.host != "127.0.0.1") {
        error = "only 127.0.0.1 is served (got " + o.host + ")";
        return std::nullopt;
      }
    } else if (a == "--port") {
      if (!value(v)) return std::nullopt;
      int port = -1;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
      if (ec != std::errc() || end != v.data() + v.size() || port < 0 || port > 65535) {
        error = "bad port: " + v;
        return std::nullopt;
      }
      o.port = port;
    } else if (a == "--fault") {
      if (!value(v)) return std::nullopt;
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0 || v[0] != '/') {
        error = "bad --fault (want /PATH=FAULT): " + v;
        return std::nullopt;
      }
      auto fault = parseFault(v.substr(eq + 1));
      if (!fault) {
        error = "bad fault entry: " + v.substr(eq + 1);
        return std::nullopt;
      }
      o.faults[v.substr(0, eq)] = *fault;
    } else if (a == "--random-faults") {
      if (!value(v)) return std::nullopt;
      o.randomFaults = parseRandomFaults(v);
      if (!o.randomFaults) {
        error = "bad --random-faults (want SEED:PERCENT:/PREFIX): " + v;
        return std::nullopt;
      }
    } else {
      error = "unknown argument: " + a;
      return std::nullopt;
    }
  }
  if (o.root.empty() || o.certFile.empty() || o.keyFile.empty()) {
    error = "--root, --cert and --key are required";
    return std::nullopt;
  }
  if (o.reportsFile.empty()) {
    std::filesystem::path root = std::filesystem::absolute(o.root).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    o.reportsFile = (root.parent_path() / "reports.sqlite").string();
  }
  return o;
}

}  // namespace kh::server
