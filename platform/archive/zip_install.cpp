// The staged install: open and check the archive, unpack entry by entry in 64 KiB chunks
// into the staging tree, then place each top-level item by a rename. Every step can stop
// after any chunk and go on at the next call.
#include "platform/archive/zip_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace kh {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kOperationCost = 4096;

// The zip's file name reduced to characters that are safe in a folder name.
std::string stagingTag(const fs::path& archive) {
  std::string tag = archive.filename().string().substr(0, 64);
  for (char& c : tag) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return tag.empty() ? "zip" : tag;
}

// The first path segment that is not ".".
std::string topSegment(const std::string& name) {
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end > start && name.compare(start, end - start, ".") != 0) return name.substr(start, end - start);
    start = end + 1;
  }
  return {};
}

bool lstatOf(const fs::path& p, struct stat& st) { return ::lstat(p.c_str(), &st) == 0; }

std::string errnoText() { return std::strerror(errno); }

}  // namespace

struct ZipInstallJob::State {
  enum class Phase { start, unpack, place, finished };

  fs::path archive;
  fs::path target;
  InstallOptions options;
  InstallResult result;
  Phase phase = Phase::start;

  fs::path staging, tree, aside, undo;
  std::optional<ZipReader> reader;
  std::string archiveName;  // set when the zip lies directly in the target
  std::uint64_t next = 0;   // next entry to begin
  std::optional<ZipEntryStream> stream;
  int fd = -1;
  std::vector<char> buffer;

  std::vector<std::string> toPlace;  // top-level names, sorted
  std::size_t placedCount = 0;
  struct Placed {
    std::string name;
    bool hasAside = false;
    bool replacedFile = false;  // a file renamed over a file; its aside is a hard link
  };
  std::vector<Placed> placed;

  std::uint64_t spent = 0;
  std::vector<fs::path> madeFolders;  // target and missing parents this job created, deepest first

  void emit(InstallEvent::Kind kind, const std::string& name, int rate = 0,
            ZipFault why = ZipFault::none, std::string reason = {}) {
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

  // Takes back whatever was moved, newest first, then removes the staging folder.
  void abandon() {
    closeFile();
    std::error_code ec;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      const fs::path dst = target / it->name;
      bool back = false;
      if (it->replacedFile) {
        back = ::rename((aside / it->name).c_str(), dst.c_str()) == 0;
      } else {
        fs::create_directories(undo, ec);
        back = ::rename(dst.c_str(), (undo / it->name).c_str()) == 0 &&
               (!it->hasAside || ::rename((aside / it->name).c_str(), dst.c_str()) == 0);
      }
      if (!back) result.error.reason += "; cannot take back " + it->name + ": " + errnoText();
    }
    placed.clear();
    if (!staging.empty()) {
      fs::remove_all(staging, ec);
      if (ec) result.error.reason += "; staging left at " + staging.string() + ": " + ec.message();
    }
    // Folders this job made for the target go again, unless someone put something in them.
    for (const auto& dir : madeFolders) ::rmdir(dir.c_str());
    reader.reset();
    result.ok = false;
    result.installed.clear();
    phase = Phase::finished;
  }

  bool begin() {
    ZipError error;
    reader = ZipReader::open(archive.string(), error, options.limits);
    if (!reader) return fail(error.fault, error.reason);
    result.entries = reader->entries().size();
    if (result.entries == 0) return fail(ZipFault::noEntries, archive.string() + " holds no entries");

    std::error_code ec;
    for (fs::path p = target; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
      madeFolders.push_back(p);
      if (p == p.parent_path()) break;
    }
    fs::create_directories(target, ec);
    if (ec && !fs::is_directory(target, ec))
      return fail(ZipFault::writeFailed, "cannot create " + target.string() + ": " + ec.message());
    std::string pattern = (target / (kStagingPrefix + stagingTag(archive) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
      return fail(ZipFault::writeFailed, "cannot create a staging folder in " + target.string() + ": " +
                                             errnoText());
    staging = pattern;
    tree = staging / "tree";
    aside = staging / "aside";
    undo = staging / "undo";
    if (::mkdir(tree.c_str(), 0755) != 0 || ::mkdir(aside.c_str(), 0755) != 0)
      return fail(ZipFault::writeFailed, "cannot prepare " + staging.string() + ": " + errnoText());

    const fs::path archiveDir = fs::weakly_canonical(fs::absolute(archive, ec).parent_path(), ec);
    if (!ec && archiveDir == fs::weakly_canonical(fs::absolute(target, ec), ec))
      archiveName = archive.filename().string();
    buffer.resize(kZipChunkBytes);
    phase = Phase::unpack;
    return true;
  }

  void skip(const ZipEntry& e, ZipFault why, std::string reason) {
    ++result.skipped;
    emit(InstallEvent::Kind::skipped, e.name, 0, why, std::move(reason));
  }

  // Starts entry `next`: a folder is made at once, a file is opened for the chunks.
  bool beginEntry() {
    const ZipEntry& e = reader->entries()[next];
    spent += kOperationCost;
    if (e.refusal == ZipFault::unsafeName || e.refusal == ZipFault::symbolicLink) {
      skip(e, e.refusal, e.refusalReason);
      ++next;
      return true;
    }
    if (e.refusal != ZipFault::none)
      return fail(e.refusal, "entry " + e.name + " of " + archive.string() + " refused: " + e.refusalReason);
    const std::string top = topSegment(e.name);
    if (top.empty()) {  // "./" and the like name nothing
      skip(e, ZipFault::unsafeName, "names nothing");
      ++next;
      return true;
    }
    if (top.rfind(kStagingPrefix, 0) == 0 || top == archiveName) {
      skip(e, ZipFault::unsafeName, "reserved name");
      ++next;
      return true;
    }
    const fs::path out = tree / e.name;
    std::error_code ec;
    if (e.isDirectory) {
      fs::create_directories(out, ec);
      if (ec) return fail(ZipFault::writeFailed, "cannot create " + out.string() + ": " + ec.message());
      ++result.written;
      emit(InstallEvent::Kind::directory, e.name);
      ++next;
      return true;
    }
    // Archives made by some tools have no folder entries: parents are always made.
    fs::create_directories(out.parent_path(), ec);
    if (ec) return fail(ZipFault::writeFailed, "cannot create " + out.parent_path().string() + ": " + ec.message());
    ZipError error;
    stream = reader->openEntry(e.index, error);
    if (!stream) return fail(error.fault, error.reason);
    // The tree holds only what this job made, so no link can be in the way; O_NOFOLLOW
    // keeps it that way.
    fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail(ZipFault::writeFailed, "cannot write " + out.string() + ": " + errnoText());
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
    std::error_code ec;
    for (fs::directory_iterator it(tree, ec), end; !ec && it != end; it.increment(ec))
      toPlace.push_back(it->path().filename().string());
    if (ec) return fail(ZipFault::readFailed, "cannot list " + tree.string() + ": " + ec.message());
    std::sort(toPlace.begin(), toPlace.end());
    if (toPlace.empty())
      return fail(ZipFault::noEntries, "no entry of " + archive.string() + " could be installed");
    for (const auto& required : options.requiredTopLevel) {
      if (!std::binary_search(toPlace.begin(), toPlace.end(), required))
        return fail(ZipFault::unexpectedLayout, archive.string() + " lacks its top-level " + required);
    }
    phase = Phase::place;
    return true;
  }

  // Puts one top-level item in place by a single rename.
  bool placeOne() {
    const std::string& name = toPlace[placedCount];
    const fs::path src = tree / name;
    const fs::path dst = target / name;
    const fs::path old = aside / name;
    spent += kOperationCost;
    struct stat srcStat {}, dstStat {};
    if (!lstatOf(src, srcStat)) return fail(ZipFault::moveFailed, "cannot see " + src.string() + ": " + errnoText());
    Placed record{name};
    if (lstatOf(dst, dstStat)) {
      if (S_ISDIR(srcStat.st_mode) || S_ISDIR(dstStat.st_mode)) {
        // rename cannot replace a folder (or put a folder over a file): move it aside.
        if (::rename(dst.c_str(), old.c_str()) != 0)
          return fail(ZipFault::moveFailed, "cannot move " + dst.string() + " aside: " + errnoText());
        record.hasAside = true;
      } else {
        // A file is replaced in one step; a hard link keeps the old one for a take-back.
        record.replacedFile = ::link(dst.c_str(), old.c_str()) == 0;
        record.hasAside = record.replacedFile;
      }
    } else if (errno != ENOENT) {
      return fail(ZipFault::moveFailed, "cannot see " + dst.string() + ": " + errnoText());
    }
    if (::rename(src.c_str(), dst.c_str()) != 0) {
      const std::string why = errnoText();
      if (record.hasAside && !record.replacedFile) ::rename(old.c_str(), dst.c_str());
      return fail(ZipFault::moveFailed, "cannot move " + name + " into " + target.string() + ": " + why);
    }
    placed.push_back(record);
    ++placedCount;
    emit(InstallEvent::Kind::placed, name);
    return true;
  }

  void finish() {
    if (options.syncBeforePlacing) {
      const int dir = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
    }
    std::error_code ec;
    fs::remove_all(staging, ec);
    if (ec) result.note = "staging left at " + staging.string() + ": " + ec.message();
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
    return s.spent >= budget.bytes ||
           (budget.deadline && std::chrono::steady_clock::now() >= *budget.deadline);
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
  while (!step(StepBudget::unlimited())) {
  }
  return s_->result;
}

bool ZipInstallJob::done() const { return s_->phase == State::Phase::finished; }
const InstallResult& ZipInstallJob::result() const { return s_->result; }
const fs::path& ZipInstallJob::stagingFolder() const { return s_->staging; }

}  // namespace kh
