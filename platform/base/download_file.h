// The file one download streams into: a name of its own beside the target
// (<target>.part-XXXXXX, created exclusively, never through a link), written on the loop's
// thread in large pieces, made durable, checked and renamed into place on the worker.
// Whatever goes wrong, the target keeps what it held and the part name is removed.
//
// Threads: append/flush/needsEarlySync on the loop's thread; syncSoFar and place on the
// worker; discard from either. The descriptor is closed on every path (by place, or when
// the last holder lets go).
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kh {

class DownloadFile {
 public:
  // A check of the complete file: false and why when it must not replace the target.
  using Check = std::function<bool(const std::string& path, std::string& why)>;

  // Creates the part file beside target (and target's missing parents). Nothing and error
  // when that fails.
  static std::shared_ptr<DownloadFile> create(const std::string& target, std::string& error);
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

  // Loop's thread. Keeps data, writing it out in large pieces; false (and error()) when a
  // write fails.
  bool append(const char* data, std::size_t n);
  // Writes out what is kept.
  bool flush();
  const std::string& error() const { return error_; }
  // True once per stretch of written data after which the worker should make what is
  // written durable (syncSoFar), so that the last fsync has little left to do.
  bool needsEarlySync();

  // Worker. Flushes the data written so far to the device.
  void syncSoFar();
  // fsync, close, the check, the rename over the target and an fsync of the folder.
  // Returns the empty text when the file is in place, otherwise why not (the target is
  // then untouched and the part name removed). Returns "cancelled" after discard().
  std::string place(const Check& check);

  // Any thread. The download ends without this file: no rename happens after this returns
  // and the part name is removed. No effect once the file is in place.
  void discard();

 private:
  DownloadFile() = default;
  bool writeOut(const char* data, std::size_t n);
  bool stillOurs() const;  // the part name still holds the file we created
  void removeNameLocked();

  std::string target_;
  std::string path_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;

  // Loop's thread only.
  std::vector<char> buffer_;
  std::int64_t written_ = 0;
  std::int64_t nextEarlySync_ = 0;
  std::string error_;

  // Worker only, apart from the flag that says a sync is queued.
  std::string syncError_;
  std::atomic<bool> syncQueued_{false};

  std::mutex mutex_;  // guards the two below and the rename
  bool named_ = true;      // the part name exists and is ours to remove
  bool discarded_ = false;
};

}  // namespace kh
