// Unpacking into the staging tree: each entry's name judged and placed in the entry tree,
// a folder made at once, a file created afresh (never over anything, not even a link) and
// filled chunk by chunk; after the last entry, the tree's top-level items are checked
// against what the package must hold.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/archive/install_state.h"

namespace kh {

void ZipInstallJob::State::closeFile() {
  stream.reset();
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void ZipInstallJob::State::skip(const ZipEntry& e, ZipFault why, std::string reason) {
  ++result.skipped;
  emit(InstallEvent::Kind::skipped, e.name, 0, why, std::move(reason));
  ++next;
}

bool ZipInstallJob::State::required(std::string_view top) const {
  for (const auto& r : options.requiredTopLevel)
    if (r == top) return true;
  return false;
}

int ZipInstallJob::State::folderOf(std::uint32_t node, const std::vector<std::string>& parts, std::size_t count) {
  if (count == 0) return treeFd.get();
  if (openFolder && openFolderNode == node) return openFolder.get();
  openFolder.reset();
  UniqueFd at;
  int dir = treeFd.get();
  for (std::size_t i = 0; i < count; ++i) {
    at = makeFolderAt(dir, parts[i].c_str());
    if (!at) return -1;
    dir = at.get();
  }
  openFolder = std::move(at);
  openFolderNode = node;
  return openFolder.get();
}

bool ZipInstallJob::State::beginEntry() {
  const ZipEntry& e = reader->entries()[next];
  spent += kOperationCost;
  if (e.refusal == ZipFault::unsafeName || e.refusal == ZipFault::symbolicLink) {
    skip(e, e.refusal, e.refusalReason);
    return true;
  }
  if (e.refusal != ZipFault::none)
    return fail(e.refusal, "entry " + e.name + " of " + archive.string() + " refused: " + e.refusalReason);
  const std::vector<std::string_view> parts = nameParts(e.name);
  if (parts.empty()) {  // "./" and the like name nothing
    skip(e, ZipFault::unsafeName, "names nothing");
    return true;
  }
  if (const char* problem = partsProblem(parts)) {
    skip(e, ZipFault::unsafeName, problem);
    return true;
  }
  if (parts.front() == archiveName) {
    skip(e, ZipFault::unsafeName, "reserved name");
    return true;
  }
  if (options.onlyRequiredTopLevel && !required(parts.front())) {
    skip(e, ZipFault::outsidePackage, "not part of this package");
    return true;
  }
  const EntryTree::Placed where = names.place(parts, e.isDirectory);
  if (!where.ok) {
    skip(e, ZipFault::duplicateName, "same name as an earlier entry");
    return true;
  }
  const std::string& leaf = where.spelled.back();
  if (e.isDirectory) {
    if (folderOf(where.node, where.spelled, where.spelled.size()) < 0)
      return fail(ZipFault::writeFailed, "cannot create " + e.name + ": " + errnoText());
    ++result.written;
    emit(InstallEvent::Kind::directory, e.name);
    ++next;
    return true;
  }
  // Archives made by some tools have no folder entries: parents are always made.
  const int dir = folderOf(where.parent, where.spelled, where.spelled.size() - 1);
  if (dir < 0) return fail(ZipFault::writeFailed, "cannot create the folders of " + e.name + ": " + errnoText());
  ZipError error;
  stream = reader->openEntry(e.index, error);
  if (!stream) return fail(error.fault, error.reason);
  // A new file of its own: nothing, not even a link, may already be under its name.
  fd = ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    // The file system holds two names the tree tells apart as one (other case rules).
    stream.reset();
    skip(e, ZipFault::duplicateName, "same name as an earlier entry on this file system");
    return true;
  }
  if (fd < 0) return fail(ZipFault::writeFailed, "cannot write " + e.name + ": " + errnoText());
  return true;
}

bool ZipInstallJob::State::copyChunk() {
  const ZipEntry& e = stream->entry();
  ZipError error;
  const std::int64_t got = stream->read(buffer.data(), buffer.size(), error);
  if (got < 0) return fail(error.fault, error.reason);
  if (got == 0) {
    if (options.syncBeforePlacing && ::fsync(fd) != 0)
      return fail(ZipFault::writeFailed, "cannot flush " + e.name + ": " + errnoText());
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(ZipFault::writeFailed, "cannot finish " + e.name + ": " + errnoText());
    stream.reset();
    ++result.written;
    emit(InstallEvent::Kind::file, e.name, e.ratePercent());
    ++next;
    return true;
  }
  const char* p = buffer.data();
  auto left = static_cast<std::size_t>(got);
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(ZipFault::writeFailed, "cannot write " + e.name + ": " + errnoText());
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  result.bytesWritten += static_cast<std::uint64_t>(got);
  spent += static_cast<std::uint64_t>(got);
  return true;
}

bool ZipInstallJob::State::endUnpack() {
  reader.reset();
  openFolder.reset();
  if (!listFolder(treeFd.get(), toPlace))
    return fail(ZipFault::readFailed, "cannot list " + (staging / "tree").string() + ": " + errnoText());
  std::sort(toPlace.begin(), toPlace.end());
  if (toPlace.empty()) return fail(ZipFault::noEntries, "no entry of " + archive.string() + " could be installed");
  for (const auto& r : options.requiredTopLevel) {
    if (!std::binary_search(toPlace.begin(), toPlace.end(), r))
      return fail(ZipFault::unexpectedLayout, archive.string() + " lacks its top-level " + r);
  }
  phase = Phase::place;
  return true;
}

}  // namespace kh
