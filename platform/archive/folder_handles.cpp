/*
 * Removes folder trees and lists, opens and creates folders relative to open descriptors. Removal
 * is a mutual recursion: removeOne deletes a single entry, and for a folder it opens a handle and
 * lets removeBelow list and remove the contents first, since only an empty folder can be unlinked.
 * The first failure ends the whole walk with its text in why, and what was deleted before it stays
 * deleted.
 */
#include "platform/archive/folder_handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kh {

namespace {

// Deeper trees than this are never made by an install (entry names are capped far below).
constexpr int kMaxRemoveDepth = 256;

bool removeBelow(int dir, int depth, std::string& why);

bool removeOne(int dir, const char* name, int depth, std::string& why) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    why = std::string("cannot see ") + name + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // The named entry has depth 0, so folders at depths 0 to 255 are entered and one at 256 is
    // refused; each level holds a descriptor open.
    if (depth >= kMaxRemoveDepth) {
      why = std::string("folders nested too deeply below ") + name;
      return false;
    }
    UniqueFd sub = openFolderAt(dir, name);
    if (!sub) {
      why = std::string("cannot open ") + name + ": " + std::strerror(errno);
      return false;
    }
    if (!removeBelow(sub.get(), depth + 1, why)) return false;
    if (::unlinkat(dir, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
      why = std::string("cannot remove ") + name + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (::unlinkat(dir, name, 0) != 0 && errno != ENOENT) {
    why = std::string("cannot remove ") + name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool removeBelow(int dir, int depth, std::string& why) {
  // The listing is read whole before anything goes, so removing does not disturb it.
  std::vector<std::string> names;
  if (!listFolder(dir, names)) {
    why = std::string("cannot list a folder: ") + std::strerror(errno);
    return false;
  }
  for (const auto& n : names)
    if (!removeOne(dir, n.c_str(), depth, why)) return false;
  return true;
}

}  // namespace

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool listFolder(int dir, std::vector<std::string>& names) {
  // closedir also closes the descriptor given to fdopendir, so a duplicate is handed over and dir
  // stays open for the caller.
  const int listed = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!d) {
    const int openError = errno;
    if (listed >= 0) ::close(listed);
    errno = openError;
    return false;
  }
  // readdir returns null both at the end and on an error; only a cleared errno tells them apart.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  const int listError = errno;
  ::closedir(d);
  errno = listError;
  return listError == 0;
}

UniqueFd openFolderAt(int dir, const char* name) {
  return UniqueFd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd makeFolderAt(int dir, const char* name, unsigned mode) {
  // An existing name goes on to the open, which accepts only a real folder; its mode stays
  // unchanged.
  if (::mkdirat(dir, name, static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return UniqueFd();
  return openFolderAt(dir, name);
}

bool removeTreeAt(int dir, const char* name, std::string& why) { return removeOne(dir, name, 0, why); }

}  // namespace kh
