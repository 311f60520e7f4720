// Builders of real zip archives for the zip tests: libzip's writing API for exact names,
// methods and modes, the zip command for what only that tool makes (archives without
// folder entries, streamed entries), byte patches for directories that lie, and the
// folder walks and child processes the install checks need.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/sample_bytes.h"

namespace kh::test {

struct ZipEntryInput {
  std::string name;       // a name ending in '/' becomes a folder entry
  std::string contents;   // ignored for folders
  bool store = false;     // stored instead of deflated
  unsigned unixMode = 0;  // when set, the entry's Unix mode (S_IFLNK | 0777 for a link)
  // When set, a Unicode path field with this name, which readers show instead of `name`.
  std::string unicodePath = {};
};

// Writes the entries in the given order; returns false with a test failure on error.
bool writeZip(const std::filesystem::path& path, const std::vector<ZipEntryInput>& entries);

std::string readWhole(const std::filesystem::path& path);
void writeWhole(const std::filesystem::path& path, const std::string& bytes);

// Sets the declared unpacked size of the entry called name in both its local and its
// central header, so the archive still passes libzip's consistency check. Returns the
// number of headers patched (2 when it worked).
int patchDeclaredSize(std::string& zipBytes, const std::string& name, std::uint32_t size);
// Replaces byte `at` of the stored name `name` in both headers.
int patchNameByte(std::string& zipBytes, const std::string& name, std::size_t at, char byte);

// Every path below root, relative and '/'-separated, folders with a trailing '/'.
std::set<std::string> treeOf(const std::filesystem::path& root);

// Runs a shell command; returns its exit status.
int run(const std::string& command);

// A forked child that runs body and may write to `out`; it ends with _exit(0) after body.
struct Child {
  int pid = -1;
  int out = -1;  // the read end of what the child writes
};
Child startChild(const std::function<void(int out)>& body);
// Reads from the child until `stop` arrives or it closes its end; returns what came.
std::string readUntil(Child& child, char stop);
// Kills the child with SIGKILL and reaps it; returns its wait status.
int killChild(Child& child);

struct ChildRun {
  int status = -1;
  std::string output;
};
// Runs body in a child to its end; returns the wait status and everything it wrote.
ChildRun runInChild(const std::function<void(int out)>& body);

}  // namespace kh::test
