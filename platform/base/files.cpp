#include "platform/base/files.h"

#include "platform/base/download_file.h"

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
  if (ec && !fs::is_directory(p)) {
    error = "cannot create " + p.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool writeAtomic(const fs::path& p, const std::string& data, std::string& error) {
  // The same part file as a download's: a fresh name created exclusively, never through a
  // link, flushed to the device before the rename and the folder after it.
  auto file = DownloadFile::create(p.string(), error);
  if (!file) return false;
  if (!file->append(data.data(), data.size()) || !file->flush()) {
    error = "cannot write " + p.string() + ": " + file->error();
    file->discard();
    return false;
  }
  const std::string why = file->place(nullptr);
  if (!why.empty()) {
    error = "cannot write " + p.string() + ": " + why;
    return false;
  }
  return true;
}

bool copyAtomic(const fs::path& from, const fs::path& to, std::string& error) {
  auto data = readAll(from, error);
  return data && writeAtomic(to, *data, error);
}

bool removeAll(const fs::path& p, std::string& error) {
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) {
    error = "cannot remove " + p.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace kh::files
