// Placing: each top-level item of the staging tree moved into the target by one rename, an
// old item under its name first moved aside (a file kept by a hard link where the file
// system has them). A failure takes back whatever was moved, newest first, and removes the
// staging folder; a successful install removes it too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archive/install_state.h"

namespace kh {

namespace {

bool isLinkOrMissing(int dir, const char* name, struct stat& st) {
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode);
}

}  // namespace

bool moveAt(const InstallOptions::MoveFault& failMove, InstallOptions::Move kind, int fromDir, int toDir,
            const std::string& name) {
  if (failMove) {
    if (const int injected = failMove(kind, name)) {
      errno = injected;
      return false;
    }
  }
  if (kind == InstallOptions::Move::linkAside) return ::linkat(fromDir, name.c_str(), toDir, name.c_str(), 0) == 0;
  return ::renameat(fromDir, name.c_str(), toDir, name.c_str()) == 0;
}

bool ZipInstallJob::State::move(Move kind, int fromDir, int toDir, const std::string& name) {
  return moveAt(options.failMove, kind, fromDir, toDir, name);
}

void ZipInstallJob::State::abandon() {
  closeFile();
  openFolder.reset();
  UniqueFd undoFd;
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    bool back = false;
    if (it->replacedFile) {
      back = move(Move::takeBack, asideFd.get(), targetFd.get(), it->name);
    } else {
      if (!undoFd) undoFd = makeFolderAt(stagingFd.get(), "undo");
      back = undoFd && move(Move::takeBack, targetFd.get(), undoFd.get(), it->name) &&
             (!it->hasAside || move(Move::takeBack, asideFd.get(), targetFd.get(), it->name));
    }
    if (!back) {
      result.error.reason += "; cannot take back " + it->name + ": " + errnoText();
      keepStaging = true;
    }
  }
  placed.clear();
  undoFd.reset();
  treeFd.reset();
  asideFd.reset();
  stagingFd.reset();
  if (!stagingName.empty()) {
    std::string why;
    if (keepStaging) result.error.reason += "; " + staging.string() + " kept for the start-up sweep";
    else if (!removeTreeAt(targetFd.get(), stagingName.c_str(), why))
      result.error.reason += "; staging left at " + staging.string() + ": " + why;
  }
  targetFd.reset();
  // Folders this job made for the target go again, unless someone put something in them.
  if (!keepStaging)
    for (const auto& dir : madeFolders) ::rmdir(dir.c_str());
  reader.reset();
  result.ok = false;
  result.installed.clear();
  phase = Phase::finished;
}

bool ZipInstallJob::State::placeOne() {
  const std::string& name = toPlace[placedCount];
  spent += kOperationCost;
  struct stat srcStat {
  }, dstStat{};
  if (isLinkOrMissing(treeFd.get(), name.c_str(), srcStat))
    return fail(ZipFault::moveFailed, "refusing to place " + name + ": not a file or folder the install made");
  Placed record{name};
  if (::fstatat(targetFd.get(), name.c_str(), &dstStat, AT_SYMLINK_NOFOLLOW) == 0) {
    bool linked = false;
    if (!S_ISDIR(srcStat.st_mode) && !S_ISDIR(dstStat.st_mode)) {
      // A file is replaced in one step; a hard link keeps the old one for a take-back.
      linked = move(Move::linkAside, targetFd.get(), asideFd.get(), name);
      record.replacedFile = record.hasAside = linked;
    }
    // rename cannot replace a folder (or put a folder over a file), and a file system
    // without hard links cannot keep the old file by a link: it is moved aside.
    if (!linked) {
      if (!move(Move::renameAside, targetFd.get(), asideFd.get(), name))
        return fail(ZipFault::moveFailed, "cannot move " + (target / name).string() + " aside: " + errnoText());
      record.hasAside = true;
    }
  } else if (errno != ENOENT) {
    return fail(ZipFault::moveFailed, "cannot see " + (target / name).string() + ": " + errnoText());
  }
  if (!move(Move::renameIn, treeFd.get(), targetFd.get(), name)) {
    const std::string why = errnoText();
    std::string reason = "cannot move " + name + " into " + target.string() + ": " + why;
    if (record.hasAside && !record.replacedFile && !move(Move::takeBack, asideFd.get(), targetFd.get(), name)) {
      reason += "; cannot take back " + name + ": " + errnoText();
      keepStaging = true;
    }
    return fail(ZipFault::moveFailed, std::move(reason));
  }
  placed.push_back(record);
  ++placedCount;
  emit(InstallEvent::Kind::placed, name);
  return true;
}

void ZipInstallJob::State::finish() {
  if (options.syncBeforePlacing) ::fsync(targetFd.get());
  treeFd.reset();
  asideFd.reset();
  stagingFd.reset();
  std::string why;
  if (!removeTreeAt(targetFd.get(), stagingName.c_str(), why))
    result.note = "staging left at " + staging.string() + ": " + why;
  targetFd.reset();
  result.installed = toPlace;
  result.ok = true;
  placed.clear();
  phase = Phase::finished;
}

}  // namespace kh
