// The staged install: open and check the archive, unpack entry by entry in 64 KiB chunks
// into the staging tree (zip_unpack.cpp), then place each top-level item by a rename
// (zip_place.cpp). Every step can stop after any chunk and go on at the next call. Below
// the target everything is reached from an open folder handle, one name at a time, never
// through a link.
#include "platform/archive/zip_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <system_error>

#include "platform/archive/install_state.h"
#include "platform/base/free_space.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

void ZipInstallJob::State::emit(InstallEvent::Kind kind, const std::string& name, int rate, ZipFault why,
                                std::string reason) {
  if (options.onEvent) options.onEvent(InstallEvent{kind, name, rate, why, std::move(reason)});
}

bool ZipInstallJob::State::fail(ZipFault fault, std::string reason) {
  result.error = ZipError{fault, std::move(reason)};
  abandon();
  return false;
}

bool ZipInstallJob::State::makeStaging() {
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

bool ZipInstallJob::State::begin() {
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
