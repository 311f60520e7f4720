// What a test must not do to the machine it runs on: bring links up and down, or fill a
// file system. Each object moves the calling thread into a namespace of its own (network,
// or mount with a small tmpfs in it) and back when it goes. Threads and child processes
// started from that thread afterwards (the platform's worker, the development server, `ip`)
// live there too, so the object is made before them and outlives them.
//
// Both need root (CAP_SYS_ADMIN); without it ok() is false and why() says so, for the test
// to skip.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace kh::test {

// A network namespace of the test's own: only the loopback link, down, and no routes.
class OwnNetwork {
 public:
  OwnNetwork();
  ~OwnNetwork();
  OwnNetwork(const OwnNetwork&) = delete;
  OwnNetwork& operator=(const OwnNetwork&) = delete;
  bool ok() const { return old_ >= 0 && why_.empty(); }
  const std::string& why() const { return why_; }
  // Runs a shell command there (`ip link ...`); false, with its output in the test's log,
  // when it fails.
  static bool run(const std::string& command);

 private:
  int old_ = -1;
  std::string why_;
};

// A tmpfs of the given size mounted at a folder (made when missing), seen only by this
// test: its free space is what the file system reports.
class SmallFilesystem {
 public:
  SmallFilesystem(const std::filesystem::path& at, std::uint64_t bytes);
  ~SmallFilesystem();
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path at_;
  int old_ = -1;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace kh::test
