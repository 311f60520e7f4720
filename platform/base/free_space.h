// Free space of app storage, checked before a package is written and before it is
// unpacked: the bytes must fit with a margin of max(16 MiB, 10 % of them) left over, so a
// package never fills the device to its last byte (the database and other apps need room).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kh {

inline constexpr std::uint64_t kMinFreeSpaceMargin = std::uint64_t{16} << 20;

// max(16 MiB, 10 % of bytes).
std::uint64_t freeSpaceMargin(std::uint64_t bytes);
// Bytes an unprivileged writer may still write on the file system holding path (or, when
// it does not exist yet, its nearest existing parent); nothing when that cannot be read.
std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path);
// The empty text when bytes and their margin fit in the free space at path; otherwise one
// line naming what (the package), what it needs and what is free. A file system whose free
// space cannot be read is not refused here (a write that fails is still a failure).
std::string lackOfSpace(const std::filesystem::path& path, std::uint64_t bytes, const std::string& what);

}  // namespace kh
