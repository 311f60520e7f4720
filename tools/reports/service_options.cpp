/*
 * Builds the service's settings from defaults, environment and command line, in that order, so a
 * later source overrides an earlier one. Environment variables are mapped to option names, and
 * both sources go through apply, which gives them the same ranges and messages. The first bad
 * value ends parsing with no options and the reason in error.
 */
#include "tools/reports/service_options.h"

#include <charconv>
#include <cstdlib>

namespace kh::reports {

namespace {

bool readNumber(const std::string& text, long low, long high, long& out) {
  long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be one number in range: "80x" stops at the x and is refused. `out` is left
  // alone on failure.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < low || n > high) return false;
  out = n;
  return true;
}

// One setting by its option name, from either source.
bool apply(ServiceOptions& o, const std::string& name, const std::string& value, std::string& error) {
  long n = 0;
  // Leaves the checked number in n for the branch that called it; the ranges keep the casts below
  // from losing anything.
  auto numeric = [&](long low, long high) {
    if (readNumber(value, low, high, n)) return true;
    error = "bad " + name + ": " + value;
    return false;
  };
  if (name == "--store") {
    o.store = value;
  } else if (name == "--password-file") {
    o.passwordFile = value;
  } else if (name == "--port") {
    if (!numeric(0, 65535)) return false;
    o.port = static_cast<int>(n);
  } else if (name == "--pool") {
    if (!numeric(1, 256)) return false;
    o.pool = static_cast<std::size_t>(n);
  } else if (name == "--max-connections") {
    if (!numeric(1, 4096)) return false;
    o.maxConnections = static_cast<std::size_t>(n);
  } else if (name == "--request-timeout") {
    if (!numeric(100, 600000)) return false;
    o.requestTimeoutMs = n;
  } else {
    error = "unknown argument: " + name;
    return false;
  }
  return true;
}

}  // namespace

const char* serviceUsage() {
  return "usage: kahkeshan-reports [--store FILE.sqlite | --store postgresql://USER@HOST:PORT/DB] [--port N]\n"
         "                         [--pool N] [--max-connections N] [--request-timeout MS] [--password-file FILE]\n"
         "       kahkeshan-reports --list-reports SOURCE [--csv]\n"
         "  each setting also from the environment: KAHKESHAN_REPORTS_STORE, _PORT, _POOL, _MAX_CONNECTIONS,\n"
         "  _REQUEST_TIMEOUT_MS, _PASSWORD_FILE; it listens on 127.0.0.1 only, behind nginx\n";
}

std::optional<ServiceOptions> parseServiceOptions(const std::vector<std::string>& args, std::string& error) {
  ServiceOptions o;
  static const std::pair<const char*, const char*> kEnvironment[] = {
      {"KAHKESHAN_REPORTS_STORE", "--store"},
      {"KAHKESHAN_REPORTS_PORT", "--port"},
      {"KAHKESHAN_REPORTS_POOL", "--pool"},
      {"KAHKESHAN_REPORTS_MAX_CONNECTIONS", "--max-connections"},
      {"KAHKESHAN_REPORTS_REQUEST_TIMEOUT_MS", "--request-timeout"},
      {"KAHKESHAN_REPORTS_PASSWORD_FILE", "--password-file"},
  };
  for (const auto& [variable, option] : kEnvironment) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset. A bad one is named in the message, as in
    // "KAHKESHAN_REPORTS_PORT: bad --port: 99999".
    if (value && *value && !apply(o, option, value, error)) {
      error = std::string(variable) + ": " + error;
      return std::nullopt;
    }
  }
  // Only a fallback, set before the arguments are read so that --password-file still replaces it.
  // Whether the file exists is not checked here.
  if (o.passwordFile.empty())
    if (const char* credentials = std::getenv("CREDENTIALS_DIRECTORY"))
      o.passwordFile = std::string(credentials) + "/pgpassword";
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Options come in pairs, so a last argument standing alone is an error: "--port" needs a
    // value, while "foo" is unknown.
    if (i + 1 >= args.size()) {
      error = args[i].rfind("--", 0) == 0 ? args[i] + " needs a value" : "unknown argument: " + args[i];
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like, and an option given twice
    // keeps its last value.
    if (!apply(o, args[i], args[i + 1], error)) return std::nullopt;
    ++i;
  }
  return o;
}

}  // namespace kh::reports
