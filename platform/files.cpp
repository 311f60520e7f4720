/*
 * Reads, writes, copies and removes files, reporting failure by the return value and a message in
 * error. Writes fill a .part file beside the target and rename it over the target only after every
 * byte is written and the file closed. A failed write therefore leaves the old target in place.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kh::files {

namespace fs = std::filesystem;

bool exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

std::optional<std::string> readAll(const fs::path& p, std::string& error) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    error = "cannot open " + p.string();
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + p.string();
    return std::nullopt;
  }
  return std::move(ss).str();
}

bool makeDirs(const fs::path& p, std::string& error) {
  std::error_code ec;
  fs::create_directories(p, ec);
  // An error is ignored if the directory is there after all.
  if (ec && !fs::is_directory(p)) {
    error = "cannot create " + p.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool writeAtomic(const fs::path& p, const std::string& data, std::string& error) {
  if (p.has_parent_path() && !makeDirs(p.parent_path(), error)) return false;
  fs::path part = p;
  part += ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    error = "cannot write " + part.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The call stands before ok, so the file is flushed and closed even after a short write.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) fs::rename(part, p, ec);
  if (!ok || ec) {
    // The message is built first because the remove below overwrites ec.
    error = "cannot write " + p.string() + (ec ? ": " + ec.message() : std::string());
    fs::remove(part, ec);
    return false;
  }
  return true;
}

bool copyAtomic(const fs::path& from, const fs::path& to, std::string& error) {
  auto data = readAll(from, error);
  // Tests whether the read succeeded, not its length, so an empty file is copied too.
  return data && writeAtomic(to, *data, error);
}

bool removeAll(const fs::path& p, std::string& error) {
  std::error_code ec;
  // A path that does not exist is no error, so removing it succeeds.
  fs::remove_all(p, ec);
  if (ec) {
    error = "cannot remove " + p.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace kh::files
