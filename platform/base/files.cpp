/*
 * Reads and replaces whole files, and makes or removes folders, passing the reason for a failure
 * back as text. readAll returns nothing rather than a partial file when the content exceeds its
 * cap. writeAtomic streams into a DownloadFile, which is renamed over the target only once
 * complete; copyAtomic chains the two, so a failed read never touches the target.
 */
#include "platform/base/files.h"

#include "platform/base/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

std::optional<std::string> readAll(const fs::path& p, std::string& error, std::uint64_t maxBytes) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
  // reject it.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + p.string();
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "cannot read " + p.string() + ": not a file";
    return std::nullopt;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    error = p.string() + " holds " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
            " it may";
    return std::nullopt;
  }
  // Read to the end, never past the cap: the file may grow while it is read.
  std::string data(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  for (;;) {
    // A full buffer does not prove the end of the file. After 10 bytes of a 10-byte file it grows
    // by 64 KiB, or less if the cap is nearer, and the next read returns 0 at the end.
    if (got == data.size()) {
      if (got >= maxBytes) break;
      data.resize(got + std::min<std::uint64_t>(maxBytes - got, std::max<std::size_t>(got, 64 * 1024)));
    }
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      error = "cannot read " + p.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  char probe;
  // At the cap the loop stops without seeing the end; one more byte tells an exact fit from a
  // longer file.
  const bool longer = got >= maxBytes && ::read(fd, &probe, 1) > 0;
  ::close(fd);
  if (longer) {
    error = p.string() + " grew past the " + std::to_string(maxBytes) + " bytes it may hold";
    return std::nullopt;
  }
  data.resize(got);
  return data;
}

bool makeDirs(const fs::path& p, std::string& error) {
  std::error_code ec;
  fs::create_directories(p, ec);
  // An error does not count if the folder exists after all, for instance because another process
  // made it first.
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
  // The flush is needed because place does not write out buffered bytes; small data would
  // otherwise still be in memory at the rename.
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
  // A path that does not exist is no error, so removing it twice succeeds.
  fs::remove_all(p, ec);
  if (ec) {
    error = "cannot remove " + p.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace kh::files
