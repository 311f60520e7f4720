#include "support/isolation.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace kh::test {

namespace {
std::string failed(const char* what) {
  return std::string(what) + " failed (" + std::strerror(errno) + "): this test needs root";
}
}  // namespace

OwnNetwork::OwnNetwork() {
  old_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (old_ < 0) {
    why_ = failed("opening /proc/self/ns/net");
    return;
  }
  if (::unshare(CLONE_NEWNET) != 0) why_ = failed("unshare(CLONE_NEWNET)");
}

OwnNetwork::~OwnNetwork() {
  if (old_ < 0) return;
  if (why_.empty() && ::setns(old_, CLONE_NEWNET) != 0)
    std::fprintf(stderr, "cannot go back to the machine's network namespace: %s\n", std::strerror(errno));
  ::close(old_);
}

bool OwnNetwork::run(const std::string& command) {
  const std::string line = command + " 2>&1";
  FILE* p = ::popen(line.c_str(), "r");
  if (!p) return false;
  std::string output;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) output += buf;
  const int status = ::pclose(p);
  if (status != 0) std::fprintf(stderr, "`%s` failed: %s\n", command.c_str(), output.c_str());
  return status == 0;
}

SmallFilesystem::SmallFilesystem(const std::filesystem::path& at, std::uint64_t bytes) : at_(at) {
  old_ = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
  if (old_ < 0) {
    why_ = failed("opening /proc/self/ns/mnt");
    return;
  }
  if (::unshare(CLONE_NEWNS) != 0) {
    why_ = failed("unshare(CLONE_NEWNS)");
    ::close(old_);
    old_ = -1;
    return;
  }
  // Nothing mounted here is passed on to the machine's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why_ = failed("making mounts private");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(at_, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = failed("mounting a tmpfs");
    return;
  }
  mounted_ = true;
}

SmallFilesystem::~SmallFilesystem() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  if (old_ < 0) return;
  if (::setns(old_, CLONE_NEWNS) != 0)
    std::fprintf(stderr, "cannot go back to the machine's mount namespace: %s\n", std::strerror(errno));
  ::close(old_);
}

}  // namespace kh::test
