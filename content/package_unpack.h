// Unpacking one package into a target folder, all or nothing.
//
// Every entry is written into a fresh staging folder inside the target,
// `<target>/.staging-<zip name>-XXXXXX/tree/`, so the final moves are renames on one file
// system. Only when every entry is written are the top-level items of the tree moved into
// the target, each by one rename; an item already there under the same name is first moved
// aside into `<staging>/aside/` and goes with the staging folder once the new one is in
// place. A failure removes the staging folder and takes back what was moved, so the target
// is as before. A kill at any moment leaves a `.staging-*` folder (swept at the next start)
// and, under each top-level name, the old item, the complete new one, or nothing while the
// old one sits aside (the sweep puts it back); never a half-written item.
//
// Entry names are checked before anything is written: absolute names, `..` segments,
// backslashes, drive letters, NUL and symbolic links are skipped and counted, never written.
//
// The job touches only the file system and its own state, so it runs in bounded slices
// (step) or to its end (run) on whichever one thread drives it; cancel() may come from any
// thread.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kh {

// What happened to one entry, or to one top-level item when it was placed.
struct UnpackEvent {
  enum class Kind { Directory, File, Skipped, Placed };
  Kind kind = Kind::File;
  std::string name;
  int ratePercent = 0;  // files: how much smaller the stored bytes are (0..100)
  std::string reason;   // skipped: why
};

struct UnpackOptions {
  // Top-level names the package must hold (the lesson folder, `tashvigh/`); a package
  // without one of them fails before anything is moved.
  std::vector<std::string> requiredTopLevel;
  // No entry may state more bytes than this (a guard against a hostile header).
  std::uint64_t maxEntryBytes = std::uint64_t{4} << 30;
};

// How much one step may do: about `bytes` unpacked bytes (each folder, file and rename
// counts as 4 KiB), or until `deadline`. A step always makes some progress.
struct UnpackBudget {
  std::uint64_t bytes = std::uint64_t{1} << 20;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  static UnpackBudget unlimited() { return {UINT64_MAX, std::nullopt}; }
};

struct UnpackResult {
  bool ok = false;
  std::string error;                   // why it failed; empty on success
  std::vector<std::string> installed;  // top-level names moved into the target, sorted
  std::uint64_t entries = 0;           // entries in the archive
  std::uint64_t written = 0;           // folders and files written
  std::uint64_t skipped = 0;           // unsafe names, symbolic links, reserved names
  std::uint64_t bytesWritten = 0;
  std::vector<UnpackEvent> events;     // in archive order, then the placements
  std::string note;                    // on success, something left behind (a zip not deleted)
};

class PackageUnpack {
 public:
  PackageUnpack(std::filesystem::path archive, std::filesystem::path target, UnpackOptions options = {});
  // An unfinished job is cancelled: its staging folder goes and moved items are taken back.
  ~PackageUnpack();
  PackageUnpack(const PackageUnpack&) = delete;
  PackageUnpack& operator=(const PackageUnpack&) = delete;

  // One bounded slice of the work; true once the job has finished (see result()).
  bool step(const UnpackBudget& budget = {});
  // The job to its end.
  const UnpackResult& run();
  // The job stops at its next check and cleans up as on a failure.
  void cancel() { cancelled_.store(true); }

  bool done() const;
  const UnpackResult& result() const;
  // Empty until the first step made it.
  const std::filesystem::path& stagingFolder() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  std::atomic<bool> cancelled_{false};
};

inline constexpr const char* kUnpackStagingPrefix = ".staging-";

struct UnpackSweep {
  int removed = 0;   // staging folders removed
  int restored = 0;  // items put back that had been moved aside
  std::vector<std::string> errors;
};

// Removes leftover staging folders up to maxDepth folder levels below root; an item moved
// aside whose name is empty in its target is put back first. Symbolic links are never
// followed. Run it before any install starts.
UnpackSweep sweepUnpackStaging(const std::filesystem::path& root, int maxDepth = 4);

}  // namespace kh
