// The file one download streams into, written on the loop's thread in large pieces, made
// durable, checked and renamed into place on the worker. Whatever goes wrong, the target
// keeps what it held.
//
// Two kinds:
// - fresh (create): a name of its own beside the target (<target>.part-XXXXXX, created
//   exclusively, never through a link), removed whenever the download ends without it;
// - resumable (openPart): a part file under a stable name chosen by the caller, with the
//   validator of the answer its bytes came from beside it (<part>.validator: the server's
//   ETag or Last-Modified, one line). A transfer that is cut keeps both (keep), so a later
//   one, in this run or the next, asks the server for the rest only.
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
#include <optional>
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
  // Opens the part file at partPath (creating it and its missing parents), with what an
  // earlier transfer left in it: held() bytes and their validator(). Never through a link,
  // and never a file that is not a plain file with one name. Nothing and error when that
  // fails.
  static std::shared_ptr<DownloadFile> openPart(const std::string& target, const std::string& partPath,
                                                std::string& error);
  static std::string validatorPathOf(const std::string& partPath);
  // A validator is sent back in a request header: one short line of printable ASCII.
  static bool isSendableValidator(const std::string& validator);
  // Removes a part file and its validator (the caller knows no transfer writes it).
  static void removePart(const std::string& partPath);
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }
  bool resumable() const { return resumable_; }
  // Bytes the file held when it was opened (0 for a fresh file) and the validator of the
  // answer they came from (empty: none, so they cannot be continued).
  std::int64_t held() const { return held_; }
  const std::string& validator() const { return validator_; }
  // Bytes in the file, those kept for writing included. Loop's thread.
  std::int64_t size() const { return written_ + static_cast<std::int64_t>(buffer_.size()); }
  // Loop's thread, before the first append: the answer starts from the first byte, so the
  // file is emptied and the answer's validator recorded (empty: none; the bytes are then
  // not kept after a failure). False (and error()) when the file cannot be emptied.
  bool startOver(const std::string& validator);
  // Loop's thread: the last byte held, nothing if it cannot be read.
  std::optional<char> lastHeldByte();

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
  // fsync, close, the check, the rename over the target and an fsync of the folder; with
  // durable false, no fsync (a file the caller may lose to a power cut). Returns the empty
  // text when the file is in place, otherwise why not (the target is then untouched and
  // the part name removed). Returns "cancelled" after discard().
  std::string place(const Check& check, bool durable = true);

  // Any thread. The download ends without this file: no rename happens after this returns
  // and the part name (with a validator) is removed. No effect once the file is in place.
  void discard();
  // Loop's thread. The download ends without this file, but a resumable one keeps what it
  // holds (written out) and its validator, to be continued, when it holds bytes with a
  // validator; anything else is discarded. No rename happens after this returns.
  void keep();

 private:
  DownloadFile() = default;
  bool writeOut(const char* data, std::size_t n);
  bool stillOurs() const;  // the part name still holds the file we created
  void removeNameLocked();
  void keepLocked();
  bool opened(std::string& error);  // reads the new descriptor's identity

  std::string target_;
  std::string path_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool resumable_ = false;
  std::int64_t held_ = 0;
  std::string validator_;

  // Loop's thread only.
  std::vector<char> buffer_;
  std::int64_t written_ = 0;
  std::int64_t nextEarlySync_ = 0;
  std::string error_;

  // Worker only, apart from the flag that says a sync is queued.
  std::string syncError_;
  std::atomic<bool> syncQueued_{false};

  std::mutex mutex_;   // guards the two below and the rename
  bool named_ = true;  // the part name exists and is ours to remove
  bool discarded_ = false;
};

}  // namespace kh
