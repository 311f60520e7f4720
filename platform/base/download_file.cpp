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
// ETags and dates are short; anything longer is not a validator we send back.
constexpr std::size_t kMaxValidatorBytes = 256;

std::string describe(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

bool makeParents(const std::string& path, std::string& error) {
  std::filesystem::path t(path);
  if (!t.has_parent_path()) return true;
  std::error_code ec;
  std::filesystem::create_directories(t.parent_path(), ec);
  if (ec && !std::filesystem::is_directory(t.parent_path())) {
    error = "cannot create folder " + t.parent_path().string() + ": " + ec.message();
    return false;
  }
  return true;
}

// The validator stored beside a part file; empty when there is none or it is not one line
// that could be sent back.
std::string readValidator(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string();
  char buf[kMaxValidatorBytes + 2];
  ssize_t n = 0;
  do n = ::read(fd, buf, sizeof buf);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::string();
  std::string v(buf, static_cast<std::size_t>(n));
  if (v.back() != '\n') return std::string();
  v.pop_back();
  return DownloadFile::isSendableValidator(v) ? v : std::string();
}

// Writes the validator as a new file (the old name is gone by now). A line cut short by a
// kill lacks its line end, and is then not read back.
bool writeValidator(const std::string& path, const std::string& v) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string line = v + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

bool DownloadFile::isSendableValidator(const std::string& v) {
  if (v.empty() || v.size() > kMaxValidatorBytes) return false;
  for (char c : v)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

std::shared_ptr<DownloadFile> DownloadFile::create(const std::string& target, std::string& error) {
  if (!makeParents(target, error)) return nullptr;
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
  if (!f->opened(error)) return nullptr;  // the destructor closes and removes it
  return f;
}

std::shared_ptr<DownloadFile> DownloadFile::openPart(const std::string& target, const std::string& partPath,
                                                     std::string& error) {
  if (!makeParents(partPath, error)) return nullptr;
  std::shared_ptr<DownloadFile> f(new DownloadFile);
  f->target_ = target;
  f->path_ = partPath;
  f->resumable_ = true;
  // O_NOFOLLOW: a link planted at the name is refused, never written through.
  f->fd_ = ::open(partPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (f->fd_ < 0) {
    error = describe("cannot open", partPath, errno);
    f->named_ = false;
    return nullptr;
  }
  struct stat st {};
  // A second name (a hard link) would let emptying the part file empty another file.
  if (::fstat(f->fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    error = "part file " + partPath + " is not a plain file of its own";
    f->named_ = false;  // not ours to remove
    return nullptr;
  }
  if (!f->opened(error)) return nullptr;
  const off_t end = ::lseek(f->fd_, 0, SEEK_END);
  if (end < 0) {
    error = describe("cannot read", partPath, errno);
    return nullptr;
  }
  f->held_ = end;
  f->written_ = end;
  f->nextEarlySync_ = end + kEarlySyncBytes;
  f->validator_ = readValidator(validatorPathOf(partPath));
  return f;
}

std::string DownloadFile::validatorPathOf(const std::string& partPath) { return partPath + ".validator"; }

void DownloadFile::removePart(const std::string& partPath) {
  ::unlink(partPath.c_str());
  ::unlink(validatorPathOf(partPath).c_str());
}

bool DownloadFile::opened(std::string& error) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error = describe("cannot read", path_, errno);
    return false;
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  buffer_.reserve(kWriteBytes);
  nextEarlySync_ = kEarlySyncBytes;
  return true;
}

bool DownloadFile::startOver(const std::string& validator) {
  buffer_.clear();
  // The old validator goes first: whenever a kill comes, the bytes left never pass for
  // those of the new answer.
  const std::string vpath = validatorPathOf(path_);
  ::unlink(vpath.c_str());
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    error_ = describe("cannot empty", path_, errno);
    return false;
  }
  written_ = 0;
  held_ = 0;
  nextEarlySync_ = kEarlySyncBytes;
  validator_ = isSendableValidator(validator) ? validator : std::string();
  // Without a validator stored, these bytes are never continued.
  if (!validator_.empty() && !writeValidator(vpath, validator_)) validator_.clear();
  return true;
}

std::optional<char> DownloadFile::lastHeldByte() {
  if (held_ <= 0) return std::nullopt;
  char c = 0;
  ssize_t n = 0;
  do n = ::pread(fd_, &c, 1, static_cast<off_t>(held_ - 1));
  while (n < 0 && errno == EINTR);
  if (n != 1) return std::nullopt;
  return c;
}

DownloadFile::~DownloadFile() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A resumable file keeps what was written out; what is still kept for writing is lost,
    // which leaves a shorter part file, still the start of the same answer.
    if (resumable_ && !discarded_) {
      discarded_ = true;
      keepLocked();
    }
  }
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
  if (resumable_) ::unlink(validatorPathOf(path_).c_str());
}

void DownloadFile::keepLocked() {
  if (!resumable_ || written_ <= 0 || validator_.empty()) {
    removeNameLocked();
    return;
  }
  named_ = false;  // left in place for a later transfer
}

void DownloadFile::keep() {
  if (resumable_) flush();
  std::lock_guard<std::mutex> lock(mutex_);
  if (discarded_) return;
  discarded_ = true;
  keepLocked();
}

void DownloadFile::discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  discarded_ = true;
  removeNameLocked();
}

std::string DownloadFile::place(const Check& check, bool durable) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (discarded_) return "cancelled";
  }
  std::string error = syncError_;
  if (error.empty() && durable && ::fsync(fd_) != 0) error = describe("cannot write", path_, errno);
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
        if (resumable_) ::unlink(validatorPathOf(path_).c_str());
      } else {
        error = describe("cannot move into place", path_, errno);
      }
    }
    if (!placed) removeNameLocked();
  }
  if (!placed) return error;
  if (!durable) return std::string();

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
