// Clearing what a killed install left: its staging folders, after putting back any old
// item that was moved aside and never replaced.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/archive/install_state.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

// Puts back, from the staging folder's aside/, each old item whose name is empty in the
// target. False when anything there could not be put back, or not even looked at: the
// staging folder then holds the only copy and must stay.
bool putBackAside(const fs::path& staging, const InstallOptions::MoveFault& failMove, SweepResult& out) {
  const fs::path target = staging.parent_path();
  UniqueFd targetFd = openFolderAt(AT_FDCWD, target.c_str());
  UniqueFd stagingFd = targetFd ? openFolderAt(targetFd.get(), staging.filename().c_str()) : UniqueFd();
  if (!stagingFd) {
    out.errors.push_back("cannot open " + staging.string() + ": " + errnoText());
    return false;
  }
  UniqueFd asideFd = openFolderAt(stagingFd.get(), "aside");
  // No aside/ folder (or something else under its name, never followed): nothing to put back.
  if (!asideFd) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return true;
    out.errors.push_back("cannot open " + (staging / "aside").string() + ": " + errnoText());
    return false;
  }
  std::vector<std::string> names;
  if (!listFolder(asideFd.get(), names)) {
    out.errors.push_back("cannot list " + (staging / "aside").string() + ": " + errnoText());
    return false;
  }
  bool all = true;
  for (const std::string& name : names) {
    struct stat st {};
    // The new item arrived: the old one is removed with the staging folder.
    if (::fstatat(targetFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno != ENOENT) {
      out.errors.push_back("cannot see " + (target / name).string() + ": " + errnoText());
      all = false;
    } else if (moveAt(failMove, InstallOptions::Move::putBack, asideFd.get(), targetFd.get(), name)) {
      ++out.restored;
    } else {
      out.errors.push_back("cannot put back " + (target / name).string() + ": " + errnoText());
      all = false;
    }
  }
  return all;
}

void sweepStagingFolder(const fs::path& staging, const InstallOptions::MoveFault& failMove, SweepResult& out) {
  if (!putBackAside(staging, failMove, out)) {
    ++out.kept;
    out.errors.push_back(staging.string() + " kept for the next sweep");
    return;
  }
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) out.errors.push_back("cannot remove " + staging.string() + ": " + ec.message());
  else ++out.removed;
}

void sweepBelow(const fs::path& dir, int depthLeft, const InstallOptions::MoveFault& failMove, SweepResult& out) {
  std::error_code ec;
  std::vector<fs::path> stagings, folders;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kindError;
    if (!it->is_directory(kindError) || it->is_symlink(kindError)) continue;
    if (it->path().filename().string().rfind(kStagingPrefix, 0) == 0) stagings.push_back(it->path());
    else folders.push_back(it->path());
  }
  if (ec) {
    out.errors.push_back("cannot list " + dir.string() + ": " + ec.message());
    return;
  }
  for (const auto& s : stagings) sweepStagingFolder(s, failMove, out);
  if (depthLeft > 0)
    for (const auto& f : folders) sweepBelow(f, depthLeft - 1, failMove, out);
}

}  // namespace

SweepResult sweepStaging(const fs::path& root, int maxDepth, const InstallOptions::MoveFault& failMove) {
  SweepResult out;
  std::error_code ec;
  if (fs::is_directory(root, ec)) sweepBelow(root, maxDepth, failMove, out);
  return out;
}

}  // namespace kh
