// The names an install writes, decided before anything touches the disk. An entry's name
// is split into its parts ("." and empty parts dropped, so `f1/./a` and `f1//a` are
// `f1/a`); a part with the reserved staging prefix, a part longer than a folder entry can
// be, or a name nested too deeply is refused. Names are then placed in a tree of the
// entries seen so far in which letters A-Z and a-z are the same (as on the FAT and exFAT
// file systems of removable cards): a name that would land on an earlier entry, a file
// inside an earlier file, or a folder where a file is, collides and is skipped, so the
// first entry of a name wins on every file system alike. A folder keeps the spelling of the
// first entry that made it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kh {

inline constexpr const char* kStagingPrefix = ".staging-";
// Parts of an entry's name below the target; real packages go three or four deep.
inline constexpr std::size_t kMaxEntryDepth = 32;
// The longest folder entry name of Linux's file systems.
inline constexpr std::size_t kMaxNamePart = 255;

// The parts of name, "." and empty parts dropped.
std::vector<std::string_view> nameParts(std::string_view name);
// Why these parts may not be written (the reserved prefix in any part, too deep, a part too
// long); nullptr when they may.
const char* partsProblem(const std::vector<std::string_view>& parts);

class EntryTree {
 public:
  static constexpr std::uint32_t kRoot = 0;

  struct Placed {
    bool ok = false;
    std::uint32_t parent = kRoot;      // the folder it lands in
    std::uint32_t node = kRoot;        // itself (a folder node for folders)
    std::vector<std::string> spelled;  // its parts as first spelled, the last its own
  };
  // Places a file or folder entry given by its parts (not empty). ok false: it collides.
  // A folder entry that is already there is ok (folders merge); the parts of a file
  // entry's folders are made as folders.
  Placed place(const std::vector<std::string_view>& parts, bool isFolder);

 private:
  struct Node {
    std::string spelling;
    bool isFile = false;
  };
  std::vector<Node> nodes_{Node{}};
  std::unordered_map<std::string, std::uint32_t> children_;  // parent id, NUL, folded part
};

}  // namespace kh
