// The entry names of a zip archive exactly as its central directory stores them. libzip
// hands names back with every NUL byte turned into a space, so a name that hides a NUL
// (and would be cut short by any C call) can only be recognised from the stored bytes.
// libzip stays the parser of record: this pass only confirms it saw the same names.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kh {

// Walks the central directory of the archive open as fd (read with pread, so the file's
// offset is left alone; size is its length), which must hold expectedCount entries. For every entry in order calls
// sameName(index, storedName), and when that fails and the entry has a Unicode path field (whose name libzip shows
// instead), again with that name; the walk is kept only when every entry matched. Returns, per entry, whether the
// matching name holds a NUL byte; nullopt when no central directory with those names is found. Reads in small pieces;
// memory does not grow with the archive.
std::optional<std::vector<bool>> findNamesWithNul(
    int fd, std::uint64_t size, std::uint64_t expectedCount,
    const std::function<bool(std::uint64_t index, std::string_view storedName)>& sameName);

}  // namespace kh
