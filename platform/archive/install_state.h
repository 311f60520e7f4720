// Inside the staged install: the state of one ZipInstallJob, shared by its three files.
// zip_install.cpp opens and checks the archive, makes the staging folder and drives the
// steps; zip_unpack.cpp writes the entries into the staging tree; zip_place.cpp moves the
// top-level items into the target, and takes them back and cleans up after a failure.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/entry_names.h"
#include "platform/archive/folder_handles.h"
#include "platform/archive/zip_install.h"
#include "platform/archive/zip_reader.h"

namespace kh {

// What one folder, file opening or rename counts for in a step's budget.
constexpr std::uint64_t kOperationCost = 4096;

inline std::string errnoText() { return std::strerror(errno); }

// One move of an item named `name` from the folder fromDir to toDir: a hard link for
// linkAside, a rename otherwise; or the failure failMove injects for it (errno set).
bool moveAt(const InstallOptions::MoveFault& failMove, InstallOptions::Move kind, int fromDir, int toDir,
            const std::string& name);

struct ZipInstallJob::State {
  enum class Phase { start, unpack, place, finished };
  using Move = InstallOptions::Move;

  std::filesystem::path archive;
  std::filesystem::path target;
  InstallOptions options;
  InstallResult result;
  Phase phase = Phase::start;

  UniqueFd targetFd, stagingFd, treeFd, asideFd;
  std::string stagingName;        // inside the target
  std::filesystem::path staging;  // the same, for the caller and the error texts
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
  std::vector<std::filesystem::path> madeFolders;  // target and missing parents this job created, deepest first

  // Opening and the outcome (zip_install.cpp).
  void emit(InstallEvent::Kind kind, const std::string& name, int rate = 0, ZipFault why = ZipFault::none,
            std::string reason = {});
  bool fail(ZipFault fault, std::string reason);
  // A staging folder of a fresh random name inside the target, made and opened by handle.
  bool makeStaging();
  bool begin();

  // Unpacking (zip_unpack.cpp).
  void closeFile();
  void skip(const ZipEntry& e, ZipFault why, std::string reason);
  bool required(std::string_view top) const;
  // The folder of the tree given by its parts as first spelled, made where missing.
  // Invalid with errno set when a part is a link or no folder.
  int folderOf(std::uint32_t node, const std::vector<std::string>& parts, std::size_t count);
  // Starts entry `next`: a folder is made at once, a file is opened for the chunks.
  bool beginEntry();
  // Moves one chunk of the open entry to its file.
  bool copyChunk();
  // After the last entry: what the tree holds, checked before anything moves.
  bool endUnpack();

  // Placing and taking back (zip_place.cpp).
  // A move of the placing or the take-back, or the failure a test injects for it.
  bool move(Move kind, int fromDir, int toDir, const std::string& name);
  // Takes back whatever was moved, newest first, then removes the staging folder, unless a
  // take-back failed: then the old items stay in aside/ for the sweep to put back.
  void abandon();
  // Puts one top-level item in place by a single rename.
  bool placeOne();
  void finish();
};

}  // namespace kh
