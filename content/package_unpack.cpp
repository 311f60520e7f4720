/*
 * Unpacks a zip as a small state machine that step drives one unit of work at a time. Open checks
 * the archive and makes the staging folder, Entries writes one entry per turn into the tree, and
 * Place renames one top-level item per turn into the target. Errors and cancellation end in
 * State::fail, which undoes the placements before it deletes the staging folder. The sweep at the
 * end works without a job: it finds staging folders by their name prefix and puts back old items
 * left aside.
 */
#include "content/package_unpack.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/zip_reader.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

// Charged for each item on top of its bytes, so that many empty files or folders still use up a
// budget. With the default of 1048576 bytes, 256 folders fill one step.
constexpr std::uint64_t kItemCost = 4096;
constexpr std::size_t kChunkBytes = 256 * 1024;

// Leading slashes are passed over: "f2/a.png" and "/f2/a.png" both give "f2", and a name of
// slashes alone gives an empty string.
std::string firstComponent(const std::string& name) {
  std::size_t start = name.find_first_not_of('/');
  if (start == std::string::npos) return {};
  std::size_t end = name.find('/', start);
  return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Looks at the link itself, so a symbolic link whose target is gone still counts as an item
// occupying the name.
bool pathExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

struct PackageUnpack::State {
  enum class Phase { Open, Entries, Place, Done };

  fs::path archive, target;
  UnpackOptions options;
  Phase phase = Phase::Open;
  std::optional<ZipReader> reader;
  fs::path staging, tree, aside;
  std::size_t next = 0;
  std::vector<std::string> topLevel;
  std::size_t placeNext = 0;
  struct Moved {
    std::string name;
    bool hadOld;
  };
  // Items already placed, in order; rollback needs hadOld to know whether an old item waits in
  // aside.
  std::vector<Moved> moved;
  UnpackResult result;

  // The order matters: rollback takes old items out of aside, which removeStaging would delete
  // with the rest. The reader is destroyed here too, so callers must not touch its entries
  // afterwards.
  void fail(std::string error) {
    rollback();
    removeStaging();
    reader.reset();
    result.ok = false;
    result.error = std::move(error);
    result.installed.clear();
    phase = Phase::Done;
  }

  void rollback() {
    std::error_code ec;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      const fs::path placed = target / it->name;
      fs::rename(placed, tree / it->name, ec);
      // A new item that cannot go back to the tree is deleted, since its name must be free before
      // the old item returns.
      if (ec) fs::remove_all(placed, ec);
      if (it->hadOld) fs::rename(aside / it->name, placed, ec);
    }
    moved.clear();
  }

  void removeStaging() {
    if (staging.empty()) return;
    std::error_code ec;
    fs::remove_all(staging, ec);
  }

  void open() {
    std::string error;
    reader = ZipReader::open(archive.string(), error);
    if (!reader) return fail("cannot open the package: " + error);
    const auto& entries = reader->entries();
    result.entries = entries.size();
    if (entries.empty()) return fail("the package holds no entries");
    // This early look at the entry list rejects a wrong package before anything is created on
    // disk.
    for (const std::string& want : options.requiredTopLevel) {
      bool found = std::any_of(entries.begin(), entries.end(), [&](const ZipEntry& e) {
        return !e.isSymlink && isSafeEntryName(e.name) && firstComponent(e.name) == want;
      });
      if (!found) return fail("the package has no " + want);
    }
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return fail("cannot create " + target.string() + ": " + ec.message());
    std::string pattern = (target / (std::string(kUnpackStagingPrefix) + archive.filename().string() + "-XXXXXX")).string();
    // mkdtemp overwrites the X characters in the string's own buffer, so pattern then holds the
    // real folder name. Until it succeeds staging stays empty, and removeStaging has nothing to
    // do.
    if (!::mkdtemp(pattern.data())) return fail("cannot create a staging folder in " + target.string());
    staging = pattern;
    tree = staging / "tree";
    aside = staging / "aside";
    fs::create_directory(tree, ec);
    if (ec) return fail("cannot create " + tree.string() + ": " + ec.message());
    phase = Phase::Entries;
  }

  void skip(const ZipEntry& e, const char* why) {
    ++result.skipped;
    result.events.push_back({UnpackEvent::Kind::Skipped, e.name, 0, why});
  }

  // One entry; returns the cost it counts against the budget.
  std::uint64_t unpackEntry(const ZipEntry& e) {
    if (e.isSymlink) {
      skip(e, "symbolic link");
      return kItemCost;
    }
    // This must come before the name is joined to tree: joining an absolute path with the /
    // operator discards the left side and would lead out of the staging folder.
    if (!isSafeEntryName(e.name)) {
      skip(e, "unsafe name");
      return kItemCost;
    }
    // An item installed under this prefix would be taken for a leftover and deleted by the next
    // sweep.
    if (startsWith(firstComponent(e.name), kUnpackStagingPrefix)) {
      skip(e, "reserved name");
      return kItemCost;
    }
    std::error_code ec;
    const fs::path out = tree / e.name;
    if (e.isDirectory) {
      fs::create_directories(out, ec);
      if (ec) {
        fail("cannot create " + e.name + ": " + ec.message());
        return kItemCost;
      }
      ++result.written;
      result.events.push_back({UnpackEvent::Kind::Directory, e.name, 0, {}});
      return kItemCost;
    }
    // A size equal to the limit still passes. The stated size is checked before the output file is
    // opened.
    if (e.size > options.maxEntryBytes) {
      fail("entry " + e.name + " states " + std::to_string(e.size) + " bytes, more than allowed");
      return kItemCost;
    }
    // An archive may list a file without a separate entry for its folder, so the parents are made
    // here.
    fs::create_directories(out.parent_path(), ec);
    if (ec) {
      fail("cannot create the folder of " + e.name + ": " + ec.message());
      return kItemCost;
    }
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
      fail("cannot write " + e.name);
      return kItemCost;
    }
    std::string error;
    bool ok = reader->unpack(
        e, [f](const char* data, std::size_t n) { return std::fwrite(data, 1, n, f) == n; }, error, kChunkBytes);
    // Closing flushes, so a full disk may only show here.
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      error = "cannot finish writing " + e.name;
    }
    // The file is closed by now on either path, so the cleanup in fail does not meet an open
    // handle.
    if (!ok) {
      fail("cannot unpack " + e.name + ": " + error);
      return kItemCost;
    }
    ++result.written;
    result.bytesWritten += e.size;
    int rate = 0;
    // The stored share is rounded up, so the saving is rounded down: 335 stored bytes of 1000 give
    // 34 percent, hence a rate of 66. Empty files and files that did not shrink keep 0.
    if (e.size > 0 && e.compressedSize < e.size)
      rate = static_cast<int>(100 - (e.compressedSize * 100 + e.size - 1) / e.size);
    result.events.push_back({UnpackEvent::Kind::File, e.name, std::clamp(rate, 0, 100), {}});
    return e.size + kItemCost;
  }

  void startPlacing() {
    std::error_code ec;
    for (fs::directory_iterator it(tree, ec), end; !ec && it != end; it.increment(ec))
      topLevel.push_back(it->path().filename().string());
    if (ec) return fail("cannot list " + tree.string() + ": " + ec.message());
    // The binary search below needs sorted names, and result.installed takes its order from here.
    std::sort(topLevel.begin(), topLevel.end());
    // Checked again on what was really written, because an entry that passed the check in open can
    // still be skipped for its reserved name.
    for (const std::string& want : options.requiredTopLevel)
      if (!std::binary_search(topLevel.begin(), topLevel.end(), want)) return fail("the package has no " + want);
    reader.reset();  // every entry is out; the archive is no longer read
    phase = Phase::Place;
  }

  void placeOne(const std::string& name) {
    std::error_code ec;
    const fs::path dst = target / name;
    const bool hadOld = pathExists(dst);
    // The old item is moved rather than overwritten: a rename cannot replace a folder that has
    // content, and rollback needs the old one.
    if (hadOld) {
      fs::create_directories(aside, ec);
      if (!ec) fs::rename(dst, aside / name, ec);
      if (ec) return fail("cannot move the old " + name + " aside: " + ec.message());
    }
    fs::rename(tree / name, dst, ec);
    if (ec) {
      std::error_code back;
      // This item is not yet in moved, so rollback would not restore it; its old version is put
      // back here first.
      if (hadOld) fs::rename(aside / name, dst, back);
      return fail("cannot move " + name + " into place: " + ec.message());
    }
    moved.push_back({name, hadOld});
    result.installed.push_back(name);
    result.events.push_back({UnpackEvent::Kind::Placed, name, 0, {}});
  }

  // Old items set aside are deleted with the staging folder. A folder that cannot be removed does
  // not fail the job; a later sweep can take it.
  void finish() {
    removeStaging();
    result.ok = true;
    phase = Phase::Done;
  }
};

PackageUnpack::PackageUnpack(fs::path archive, fs::path target, UnpackOptions options)
    : s_(std::make_unique<State>()) {
  s_->archive = std::move(archive);
  s_->target = std::move(target);
  s_->options = std::move(options);
}

PackageUnpack::~PackageUnpack() {
  if (s_ && s_->phase != State::Phase::Done) s_->fail("cancelled");
}

// The budget is checked after each unit, so a step past its deadline still does one, and a large
// file is unpacked whole even if it exceeds the bytes. Cancellation is checked before each unit,
// so it also takes back items already placed as long as finish has not run. On a finished job the
// call just returns true.
bool PackageUnpack::step(const UnpackBudget& budget) {
  State& s = *s_;
  std::uint64_t spent = 0;
  auto over = [&] {
    return spent >= budget.bytes || (budget.deadline && std::chrono::steady_clock::now() >= *budget.deadline);
  };
  while (s.phase != State::Phase::Done) {
    if (cancelled_.load()) {
      s.fail("cancelled");
      break;
    }
    switch (s.phase) {
      case State::Phase::Open:
        s.open();
        spent += kItemCost;
        break;
      case State::Phase::Entries: {
        const auto& entries = s.reader->entries();
        if (s.next == entries.size()) s.startPlacing();
        else spent += s.unpackEntry(entries[s.next++]);
        break;
      }
      case State::Phase::Place:
        if (s.placeNext == s.topLevel.size()) s.finish();
        else s.placeOne(s.topLevel[s.placeNext++]);
        spent += kItemCost;
        break;
      case State::Phase::Done:
        break;
    }
    if (over()) break;
  }
  return s.phase == State::Phase::Done;
}

const UnpackResult& PackageUnpack::run() {
  while (!step(UnpackBudget::unlimited())) {
  }
  return s_->result;
}

bool PackageUnpack::done() const { return s_->phase == State::Phase::Done; }
const UnpackResult& PackageUnpack::result() const { return s_->result; }
// The path stays set after the folder itself has been removed.
const fs::path& PackageUnpack::stagingFolder() const { return s_->staging; }

namespace {

void sweepStagingFolder(const fs::path& targetDir, const fs::path& staging, UnpackSweep& out) {
  std::error_code ec;
  const fs::path aside = staging / "aside";
  // The names are collected before any rename, as moving items out would change the folder while
  // it is being listed. Without an aside folder the iterator starts at its end and the list stays
  // empty.
  std::vector<fs::path> items;
  for (fs::directory_iterator it(aside, ec), end; !ec && it != end; it.increment(ec)) items.push_back(it->path());
  for (const fs::path& item : items) {
    const fs::path dst = targetDir / item.filename();
    if (pathExists(dst)) continue;  // the new item arrived; the old one goes with the staging folder
    std::error_code rc;
    fs::rename(item, dst, rc);
    if (rc) out.errors.push_back("cannot put back " + dst.string() + ": " + rc.message());
    else ++out.restored;
  }
  fs::remove_all(staging, ec);
  if (ec) out.errors.push_back("cannot remove " + staging.string() + ": " + ec.message());
  else ++out.removed;
}

// The root has depth 0. With maxDepth 0, staging folders directly in the root are swept but no
// other folder is entered.
void sweepFolder(const fs::path& dir, int depth, int maxDepth, UnpackSweep& out) {
  std::error_code ec;
  std::vector<fs::path> folders;
  for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code sc;
    // The type of the link itself is read, so a link to a folder is passed over and cannot lead
    // the sweep elsewhere or in circles.
    if (it->symlink_status(sc).type() != fs::file_type::directory) continue;
    folders.push_back(it->path());
  }
  for (const fs::path& f : folders) {
    if (startsWith(f.filename().string(), kUnpackStagingPrefix)) sweepStagingFolder(dir, f, out);
    else if (depth < maxDepth) sweepFolder(f, depth + 1, maxDepth, out);
  }
}

}  // namespace

// Leftovers are told by name alone, so the staging folder of a running job would be swept as well.
UnpackSweep sweepUnpackStaging(const fs::path& root, int maxDepth) {
  UnpackSweep out;
  sweepFolder(root, 0, maxDepth, out);
  return out;
}

}  // namespace kh
