// Installing one zip archive into a target folder, all or nothing.
//
// Every entry is unpacked into a fresh staging folder inside the target,
// `<target>/.staging-<zip name>-XXXXXX/tree/`, so the final moves are renames on one file
// system. Only when every entry is written are the top-level items of the tree moved into
// the target, each by one rename; a folder or file already there under the same name is
// first moved aside into `<staging>/aside/` (a file is kept there by a hard link and
// replaced in one rename; where the file system has no hard links, as on FAT and exFAT
// cards, it is renamed aside first) and removed with the staging folder once the new items
// are in place. The zip itself is left alone: the caller deletes it after success.
//
// The target is opened once and the staging tree is worked from folder handles, one name
// at a time with O_NOFOLLOW (platform/archive/folder_handles.h): a symbolic link met in the
// tree or the target is refused, never followed. Entry names are judged and placed before
// any write (platform/archive/entry_names.h): unsafe names, links, the reserved staging
// prefix in any part and names that collide with an earlier entry are skipped and counted.
//
// What a failure leaves: every item already moved is taken back, with the old item put
// back where there was one, and the staging folder is removed, so the target is as before.
// When a take-back fails, the staging folder stays with the old items in its aside/
// folder, and sweepStaging puts them back at the next start (and, when a put-back fails
// there too, at the start after).
//
// What a kill at any moment leaves: a `.staging-*` folder (removed by sweepStaging at the
// next start), and under each top-level name of the package either the old item, no item
// (killed between moving the old one aside and moving the new one in; sweepStaging then
// puts the old one back), or the complete new one. No top-level item is ever half
// written, because each is placed by a single rename of a finished tree. A package with
// several top-level items may be left with some new and some old after a kill; installing
// the zip again completes it.
//
// The job touches only the file system and its own state: it may run in slices between
// frames on the event thread (step) or to the end on a worker thread (run). One thread at
// a time drives it; cancel() may come from any thread. Events are delivered on the thread
// that drives it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/entry_names.h"
#include "platform/archive/zip_reader.h"

namespace kh {

// What happened to one entry (or one top-level item, when placed).
struct InstallEvent {
  enum class Kind { directory, file, skipped, placed };
  Kind kind = Kind::file;
  std::string name;               // the entry's name; for placed, the top-level name
  int ratePercent = 0;            // files: how much smaller the stored bytes are (0..100)
  ZipFault why = ZipFault::none;  // skipped: unsafeName, symbolicLink, duplicateName, outsidePackage
  std::string reason;             // skipped: a short text for the trace line
};

struct InstallOptions {
  ZipLimits limits;
  // Top-level names the package must hold; a package without one of them fails before
  // anything is moved (for example a start-up package without its top folder).
  std::vector<std::string> requiredTopLevel;
  // Install only the top-level items of requiredTopLevel: entries below any other top-level
  // name are skipped and counted (a lesson package must not replace its sibling lessons).
  bool onlyRequiredTopLevel = false;
  // Refuse a package whose unpacked size, from the archive's directory, does not fit in the
  // free space of the target's file system with its margin (platform/base/free_space.h):
  // found when the archive is opened, before anything is written (writeFailed).
  bool checkFreeSpace = false;
  // Flush every file to the disk before the moves, so a power cut cannot leave renamed
  // but empty files. Costs a write-back of the whole package.
  bool syncBeforePlacing = false;
  // Optional; called on the thread that drives the job, and must not throw. It may call
  // cancel() on the job.
  std::function<void(const InstallEvent&)> onEvent;
  // For tests: called before each move of the placing, the take-back and the sweep's
  // put-back with the top-level name; a non-zero errno value makes that call fail with it,
  // as a file system would (EPERM for link() on a card without hard links).
  enum class Move { linkAside, renameAside, renameIn, takeBack, putBack };
  using MoveFault = std::function<int(Move move, const std::string& name)>;
  MoveFault failMove;
};

// How much one step may do: about `bytes` unpacked bytes (each folder, file opening and
// rename counts as 4 KiB) or until `deadline`, whichever comes first. A step always makes
// some progress. Opening the archive is done whole in the first step.
struct StepBudget {
  std::uint64_t bytes = std::uint64_t{1} << 20;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  static StepBudget unlimited() { return {UINT64_MAX, std::nullopt}; }
};

struct InstallResult {
  bool ok = false;
  ZipError error;                      // why it failed; empty on success
  std::vector<std::string> installed;  // top-level names moved into the target, sorted
  std::uint64_t entries = 0;           // entries in the archive
  std::uint64_t written = 0;           // folders and files written
  std::uint64_t skipped = 0;           // unsafe names, symbolic links, reserved names,
                                       // collisions, items the package is not for
                                       // (entries == written + skipped once unpacked)
  std::uint64_t bytesWritten = 0;
  std::string note;  // on success, a staging folder that could not be removed (swept later)
};

class ZipInstallJob {
 public:
  ZipInstallJob(std::filesystem::path archive, std::filesystem::path target, InstallOptions options = {});
  // An unfinished job is cancelled: the staging folder goes and moved items are taken back.
  ~ZipInstallJob();
  ZipInstallJob(const ZipInstallJob&) = delete;
  ZipInstallJob& operator=(const ZipInstallJob&) = delete;

  // Does a bounded slice of the work; returns true once the job has finished, with
  // success or failure (see result()).
  bool step(const StepBudget& budget = {});
  // Runs the job to its end.
  const InstallResult& run();
  // The job stops at its next check and cleans up as on a failure.
  void cancel() { cancelled_.store(true); }

  bool done() const;
  const InstallResult& result() const;
  // Empty until the first step made it.
  const std::filesystem::path& stagingFolder() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  std::atomic<bool> cancelled_{false};
};

struct SweepResult {
  int removed = 0;   // staging folders removed
  int restored = 0;  // old items put back because the new one never arrived
  int kept = 0;      // staging folders kept: an old item in their aside/ could not be put
                     // back, so the next sweep tries again
  std::vector<std::string> errors;
};

// Removes leftover staging folders found up to maxDepth folder levels below root (for
// the start-up, before any install runs). An item moved aside whose name is empty in its
// target is put back first; a staging folder from which anything could not be put back
// stays, with what it still holds, for the next sweep. Symbolic links are never followed.
// failMove: as the install's, for the put-back moves (Move::putBack).
SweepResult sweepStaging(const std::filesystem::path& root, int maxDepth = 4,
                         const InstallOptions::MoveFault& failMove = {});

}  // namespace kh
