#include "platform/base/download_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kh {

namespace {

// Data is written out in pieces of this size: a few large writes instead of one per TLS
// record (16 KiB).
constexpr std::size_t kWriteBytes = 256 * 1024;
// After each stretch of this many bytes the worker flushes what is written so far, so the
// device works while the data still arrives and the closing fsync is short.
constexpr std::int64_t kEarlySyncBytes = 8 * 1024 * 1024;

std::string describe(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

}  // namespace

std::shared_ptr<DownloadFile> DownloadFile::create(const std::string& target, std::string& error) {
  std::filesystem::path t(target);
  if (t.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(t.parent_path(), ec);
    if (ec && !std::filesystem::is_directory(t.parent_path())) {
      error = "cannot create folder " + t.parent_path().string() + ": " + ec.message();
      return nullptr;
    }
  }
  std::shared_ptr<DownloadFile> f(new DownloadFile);
  f->target_ = target;
  f->path_ = target + ".part-XXXXXX";
  // mkostemp opens with O_CREAT | O_EXCL (mode 0600) under a fresh name: it never opens an
  // existing file nor follows a link planted at that name.
  f->fd_ = ::mkostemp(f->path_.data(), O_CLOEXEC | O_NOFOLLOW);
  if (f->fd_ < 0) {
    error = describe("cannot create", f->path_, errno);
    f->named_ = false;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(f->fd_, &st) != 0) {
    error = describe("cannot read", f->path_, errno);
    return nullptr;  // the destructor closes and removes it
  }
  f->dev_ = st.st_dev;
  f->ino_ = st.st_ino;
  f->buffer_.reserve(kWriteBytes);
  f->nextEarlySync_ = kEarlySyncBytes;
  return f;
}

DownloadFile::~DownloadFile() {
  discard();
  if (fd_ >= 0) ::close(fd_);
}

bool DownloadFile::writeOut(const char* data, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = describe("cannot write", path_, errno);
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  written_ += static_cast<std::int64_t>(n);
  return true;
}

bool DownloadFile::append(const char* data, std::size_t n) {
  if (buffer_.size() + n > kWriteBytes) {
    if (!flush()) return false;
    // A piece as large as the buffer goes out as it is.
    if (n >= kWriteBytes) return writeOut(data, n);
  }
  buffer_.insert(buffer_.end(), data, data + n);
  return true;
}

bool DownloadFile::flush() {
  if (buffer_.empty()) return true;
  bool ok = writeOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool DownloadFile::needsEarlySync() {
  if (written_ < nextEarlySync_) return false;
  // One sync queued at a time: a later one covers everything written up to then.
  if (syncQueued_.exchange(true)) return false;
  nextEarlySync_ = written_ + kEarlySyncBytes;
  return true;
}

void DownloadFile::syncSoFar() {
  syncQueued_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (discarded_) return;
  }
  // An error here may not be reported again by the closing fsync, so it is kept.
  if (::fdatasync(fd_) != 0 && syncError_.empty()) syncError_ = describe("cannot write", path_, errno);
}

bool DownloadFile::stillOurs() const {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_dev == dev_ && st.st_ino == ino_;
}

void DownloadFile::removeNameLocked() {
  if (!named_) return;
  named_ = false;
  // Only the name we created: if something else was put there, it is not ours to keep.
  ::unlink(path_.c_str());
}

void DownloadFile::discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  discarded_ = true;
  removeNameLocked();
}

std::string DownloadFile::place(const Check& check) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (discarded_) return "cancelled";
  }
  std::string error = syncError_;
  if (error.empty() && ::fsync(fd_) != 0) error = describe("cannot write", path_, errno);
  // Closed here on every path; a failed close may mean lost data.
  if (::close(fd_) != 0 && error.empty()) error = describe("cannot write", path_, errno);
  fd_ = -1;
  // Nothing is checked or moved through a name that no longer holds our file.
  if (error.empty() && !stillOurs()) error = "part file " + path_ + " was replaced";
  if (error.empty() && check) {
    std::string why;
    if (!check(path_, why)) error = why.empty() ? "the file failed its check" : why;
  }

  bool placed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (discarded_) return "cancelled";
    if (error.empty() && !stillOurs()) error = "part file " + path_ + " was replaced";
    if (error.empty()) {
      if (::rename(path_.c_str(), target_.c_str()) == 0) {
        named_ = false;
        placed = true;
      } else {
        error = describe("cannot move into place", path_, errno);
      }
    }
    if (!placed) removeNameLocked();
  }
  if (!placed) return error;

  // The rename itself is durable once the folder is flushed. The file is in place and whole
  // either way, so a folder that cannot be flushed does not undo the download.
  std::filesystem::path folder = std::filesystem::path(target_).parent_path();
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::string();
}

}  // namespace kh
