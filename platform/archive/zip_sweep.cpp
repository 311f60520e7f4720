// Clearing what a killed install left: its staging folders, after putting back any old
// item that was moved aside and never replaced.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/archive/zip_install.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

void sweepStagingFolder(const fs::path& staging, SweepResult& out) {
  std::error_code ec;
  const fs::path target = staging.parent_path();
  const fs::path aside = staging / "aside";
  if (fs::is_directory(fs::symlink_status(aside, ec))) {
    for (fs::directory_iterator it(aside, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path home = target / it->path().filename();
      struct stat st {};
      if (::lstat(home.c_str(), &st) == 0 || errno != ENOENT) continue;
      if (std::rename(it->path().c_str(), home.c_str()) == 0) ++out.restored;
      else out.errors.push_back("cannot put back " + home.string() + ": " + std::strerror(errno));
    }
  }
  fs::remove_all(staging, ec);
  if (ec) out.errors.push_back("cannot remove " + staging.string() + ": " + ec.message());
  else ++out.removed;
}

void sweepBelow(const fs::path& dir, int depthLeft, SweepResult& out) {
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
  for (const auto& s : stagings) sweepStagingFolder(s, out);
  if (depthLeft > 0)
    for (const auto& f : folders) sweepBelow(f, depthLeft - 1, out);
}

}  // namespace

SweepResult sweepStaging(const fs::path& root, int maxDepth) {
  SweepResult out;
  std::error_code ec;
  if (fs::is_directory(root, ec)) sweepBelow(root, maxDepth, out);
  return out;
}

}  // namespace kh
