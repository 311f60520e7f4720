// The staged install: open and check the archive, unpack entry by entry in 64 KiB chunks
// into the staging tree, then place each top-level item by a rename. Every step can stop
// after any chunk and go on at the next call. Below the target everything is reached from
// an open folder handle, one name at a time, never through a link.
#include "platform/archive/zip_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/archive/folder_handles.h"
#include "platform/base/free_space.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kOperationCost = 4096;

// The zip's file name reduced to characters that are safe in a folder name.
std::string stagingTag(const fs::path& archive) {
  std::string tag = archive.filename().string().substr(0, 64);
  for (char& c : tag) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return tag.empty() ? "zip" : tag;
}

std::string errnoText() { return std::strerror(errno); }

bool isLinkOrMissing(int dir, const char* name, struct stat& st) {
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode);
}

}  // namespace

struct ZipInstallJob::State {
  enum class Phase { start, unpack, place, finished };
  using Move = InstallOptions::Move;

  fs::path archive;
  fs::path target;
  InstallOptions options;
  InstallResult result;
  Phase phase = Phase::start;

  UniqueFd targetFd, stagingFd, treeFd, asideFd;
  std::string stagingName;  // inside the target
  fs::path staging;         // the same, for the caller and the error texts
  std::optional<ZipReader> reader;
  std::string archiveName;  // set when the zip lies directly in the target
  std::uint64_t next = 0;   // next entry to begin
  std::optional<ZipEntryStream> stream;
  int fd = -1;
  std::vector<char> buffer;

  EntryTree names;
  // The folder of the tree the last entry was written in, kept open for the next one.
  std::uint32_t openFolderNode = EntryTree::kRoot;
  UniqueFd openFolder;

  std::vector<std::string> toPlace;  // top-level names, sorted
  std::size_t placedCount = 0;
  struct Placed {
    std::string name;
    bool hasAside = false;
    bool replacedFile = false;  // a file renamed over a file; its aside is a hard link
  };
  std::vector<Placed> placed;

  // A take-back failed: an old item may be in aside/ only, so the staging folder stays.
  bool keepStaging = false;

  std::uint64_t spent = 0;
  std::vector<fs::path> madeFolders;  // target and missing parents this job created, deepest first

  void emit(InstallEvent::Kind kind, const std::string& name, int rate = 0, ZipFault why = ZipFault::none,
            std::string reason = {}) {
    if (options.onEvent) options.onEvent(InstallEvent{kind, name, rate, why, std::move(reason)});
  }

  bool fail(ZipFault fault, std::string reason) {
    result.error = ZipError{fault, std::move(reason)};
    abandon();
    return false;
  }

  void closeFile() {
    stream.reset();
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // A move of the placing or the take-back, or the failure a test injects for it.
  bool move(Move kind, int fromDir, int toDir, const std::string& name) {
    if (options.failMove) {
      if (const int injected = options.failMove(kind, name)) {
        errno = injected;
        return false;
      }
    }
    if (kind == Move::linkAside) return ::linkat(fromDir, name.c_str(), toDir, name.c_str(), 0) == 0;
    return ::renameat(fromDir, name.c_str(), toDir, name.c_str()) == 0;
  }

  // Takes back whatever was moved, newest first, then removes the staging folder, unless a
  // take-back failed: then the old items stay in aside/ for the sweep to put back.
  void abandon() {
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

  // A staging folder of a fresh random name inside the target, made and opened by handle.
  bool makeStaging() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 32; ++attempt) {
      std::string name = kStagingPrefix + stagingTag(archive) + "-";
      for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
      if (::mkdirat(targetFd.get(), name.c_str(), 0700) != 0) {
        if (errno == EEXIST) continue;
        return fail(ZipFault::writeFailed, "cannot create a staging folder in " + target.string() + ": " + errnoText());
      }
      stagingName = name;
      staging = target / name;
      stagingFd = openFolderAt(targetFd.get(), name.c_str());
      if (stagingFd) treeFd = makeFolderAt(stagingFd.get(), "tree");
      if (treeFd) asideFd = makeFolderAt(stagingFd.get(), "aside");
      if (!asideFd) return fail(ZipFault::writeFailed, "cannot prepare " + staging.string() + ": " + errnoText());
      return true;
    }
    return fail(ZipFault::writeFailed, "cannot find a free staging name in " + target.string());
  }

  bool begin() {
    ZipError error;
    reader = ZipReader::open(archive.string(), error, options.limits);
    if (!reader) return fail(error.fault, error.reason);
    if (options.checkFreeSpace) {
      if (std::string why = lackOfSpace(target, reader->totalSize(), "unpacking " + archive.filename().string());
          !why.empty())
        return fail(ZipFault::writeFailed, std::move(why));
    }
    result.entries = reader->entries().size();
    if (result.entries == 0) return fail(ZipFault::noEntries, archive.string() + " holds no entries");

    // The target and its parents are the caller's path; below it, only handles.
    std::error_code ec;
    for (fs::path p = target; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
      madeFolders.push_back(p);
      if (p == p.parent_path()) break;
    }
    fs::create_directories(target, ec);
    targetFd = UniqueFd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!targetFd)
      return fail(ZipFault::writeFailed, "cannot open " + target.string() + ": " + (ec ? ec.message() : errnoText()));
    if (!makeStaging()) return false;

    // The zip lying directly in the target is never replaced by an entry of its name.
    struct stat st {};
    const std::string zipName = archive.filename().string();
    if (::fstatat(targetFd.get(), zipName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        static_cast<std::uint64_t>(st.st_dev) == reader->device() &&
        static_cast<std::uint64_t>(st.st_ino) == reader->inode())
      archiveName = zipName;
    buffer.resize(kZipChunkBytes);
    phase = Phase::unpack;
    return true;
  }

  void skip(const ZipEntry& e, ZipFault why, std::string reason) {
    ++result.skipped;
    emit(InstallEvent::Kind::skipped, e.name, 0, why, std::move(reason));
    ++next;
  }

  bool required(std::string_view top) const {
    for (const auto& r : options.requiredTopLevel)
      if (r == top) return true;
    return false;
  }

  // The folder of the tree given by its parts as first spelled, made where missing.
  // Invalid with errno set when a part is a link or no folder.
  int folderOf(std::uint32_t node, const std::vector<std::string>& parts, std::size_t count) {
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

  // Starts entry `next`: a folder is made at once, a file is opened for the chunks.
  bool beginEntry() {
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

  // Moves one chunk of the open entry to its file.
  bool copyChunk() {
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

  // After the last entry: what the tree holds, checked before anything moves.
  bool endUnpack() {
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

  // Puts one top-level item in place by a single rename.
  bool placeOne() {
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

  void finish() {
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
};

ZipInstallJob::ZipInstallJob(fs::path archive, fs::path target, InstallOptions options)
    : s_(std::make_unique<State>()) {
  s_->archive = std::move(archive);
  s_->target = std::move(target);
  s_->options = std::move(options);
}

ZipInstallJob::~ZipInstallJob() {
  if (s_ && s_->phase != State::Phase::finished) {
    if (s_->phase == State::Phase::start) return;  // nothing made yet
    s_->fail(ZipFault::cancelled, "install of " + s_->archive.string() + " abandoned");
  }
}

bool ZipInstallJob::step(const StepBudget& budget) {
  State& s = *s_;
  s.spent = 0;
  auto spentAll = [&] {
    return s.spent >= budget.bytes || (budget.deadline && std::chrono::steady_clock::now() >= *budget.deadline);
  };
  do {
    if (s.phase == State::Phase::finished) return true;
    if (cancelled_.load()) {
      s.fail(ZipFault::cancelled, "install of " + s.archive.string() + " cancelled");
      return true;
    }
    switch (s.phase) {
      case State::Phase::start:
        s.begin();
        break;
      case State::Phase::unpack:
        if (s.stream) s.copyChunk();
        else if (s.next < s.reader->entries().size()) s.beginEntry();
        else s.endUnpack();
        break;
      case State::Phase::place:
        if (s.placedCount < s.toPlace.size()) s.placeOne();
        else s.finish();
        break;
      case State::Phase::finished:
        break;
    }
  } while (!spentAll());
  return s.phase == State::Phase::finished;
}

const InstallResult& ZipInstallJob::run() {
  while (!step(StepBudget::unlimited())) {}
  return s_->result;
}

bool ZipInstallJob::done() const { return s_->phase == State::Phase::finished; }
const InstallResult& ZipInstallJob::result() const { return s_->result; }
const fs::path& ZipInstallJob::stagingFolder() const { return s_->staging; }

}  // namespace kh
