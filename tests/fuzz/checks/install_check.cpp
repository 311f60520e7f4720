/*
 * Lays out a small target folder with old files and links beside an outside folder, installs the
 * input there, and compares snapshots taken before and after. One input is tried twice: as raw zip
 * bytes, and as an archive built from its records. The install check empties its scratch folder at
 * the start and later allows just three names in it, so each reading gets a subfolder of its own.
 */
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "fuzz_checks.h"
#include "platform/archive/zip_install.h"

namespace kh::fuzz {

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Every path below root, never through a link: a folder, a file with its bytes, or a link
// with where it points.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& root) {
  Snapshot out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).string();
    // The status of the link itself is needed here: following it would record a link as the file
    // or folder it points to, and a swap between them could go unseen.
    const fs::file_status st = it->symlink_status(ec);
    if (fs::is_symlink(st)) out[rel] = "link " + fs::read_symlink(it->path(), ec).string();
    else if (fs::is_directory(st)) out[rel] = "folder";
    else out[rel] = "file " + readFile(it->path());
  }
  return out;
}

// Without a slash find() gives npos and the whole path is returned: "f1/old.kmv" gives "f1",
// "sh.kmv" gives itself.
std::string topOf(const std::string& rel) { return rel.substr(0, rel.find('/')); }

// Names the first difference in path order, with additions and changes ahead of removals. The "?"
// is reached only when both snapshots are equal.
std::string describe(const Snapshot& before, const Snapshot& after) {
  for (const auto& [path, what] : after) {
    auto it = before.find(path);
    if (it == before.end()) return path + " appeared";
    if (it->second != what) return path + " changed";
  }
  for (const auto& [path, what] : before)
    if (!after.count(path)) return path + " went";
  return "?";
}

}  // namespace

std::string checkInstall(std::string_view bytes, const fs::path& scratch, unsigned variant) {
  std::error_code ec;
  for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
  const fs::path zip = scratch / "pkg.zip", target = scratch / "target", outside = scratch / "outside";
  fs::create_directories(target / "f1");
  fs::create_directories(target / "f3");
  fs::create_directories(outside / "f1");
  writeFile(target / "f1/old.kmv", "old lesson");
  writeFile(target / "f3/keep.kmv", "another lesson");
  writeFile(target / "sh.kmv", "old poem");
  writeFile(outside / "keep.kmv", "outside");
  // Relative link targets resolve from the folder holding the link, so both links lead to the
  // sibling outside folder. A write through either one would show up in the outside snapshot.
  fs::create_directory_symlink("../outside", target / "ln", ec);
  fs::create_symlink("../outside/keep.kmv", target / "keep.kmv", ec);
  writeFile(zip, bytes);
  const Snapshot outsideBefore = snapshot(outside), targetBefore = snapshot(target);

  InstallOptions options;
  options.limits.maxTotalBytes = 16u << 20;  // fewer bytes to write per input, the same checks
  if (variant & 1) options.requiredTopLevel = {"f1"};
  if (variant & 2) options.onlyRequiredTopLevel = true;
  // Bit 2 makes linkAside moves report EPERM and lets the other moves through with 0, which sends
  // the installer down its path for a refused hard link.
  if (variant & 4)
    options.failMove = [](InstallOptions::Move m, const std::string&) {
      return m == InstallOptions::Move::linkAside ? EPERM : 0;
    };
  InstallResult r;
  {
    ZipInstallJob job(zip, target, options);
    // Bit 3 drives the job in small steps until step() returns true, instead of one run(); the
    // same checks apply to both results.
    if (variant & 8) {
      while (!job.step({4096, std::nullopt})) {}
      r = job.result();
    } else {
      r = job.run();
    }
  }

  std::set<std::string> top;
  for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec))
    top.insert(it->path().filename().string());
  if (top != std::set<std::string>{"outside", "pkg.zip", "target"}) return "something appeared beside the target";
  if (readFile(zip) != bytes) return "the archive changed";
  if (snapshot(outside) != outsideBefore) return "outside the target: " + describe(outsideBefore, snapshot(outside));
  const Snapshot targetAfter = snapshot(target);
  for (const auto& [path, what] : targetAfter) {
    // Every component of the path is tested, and only at its start, so staging nested inside an
    // ordinary folder is found too.
    for (const auto& part : fs::path(path))
      if (part.string().rfind(kStagingPrefix, 0) == 0) return "staging left at " + path;
    // The two links laid out above may stay as they were; a new link, or an old one pointing
    // elsewhere, is a violation.
    if (what.rfind("link ", 0) == 0 && (!targetBefore.count(path) || targetBefore.at(path) != what))
      return "a link was made at " + path;
  }
  // This matches the wording of the reason, so the text here and in the installer must change
  // together.
  if (r.error.reason.find("kept for the start-up sweep") != std::string::npos) return "a take-back failed";
  if (!r.ok) {
    if (!r.error || r.error.reason.empty()) return "failed without a reason";
    if (targetAfter != targetBefore)
      return "a failed install changed the target: " + describe(targetBefore, targetAfter);
  } else {
    if (r.written + r.skipped != r.entries) return "entries not all written or skipped";
    const std::set<std::string> installed(r.installed.begin(), r.installed.end());
    if ((variant & 1) && !installed.count("f1")) return "installed without its required item";
    // Bit 1 has a definite answer only together with bit 0, which names the required item: variant
    // 3 expects exactly "f1", while variant 2 leaves the list empty and is not tested here.
    if ((variant & 3) == 3 && installed != std::set<std::string>{"f1"}) return "installed items it is not for";
    for (const auto& name : installed) {
      const fs::file_status st = fs::symlink_status(target / name, ec);
      if (!fs::is_directory(st) && !fs::is_regular_file(st)) return "placed " + name + " as neither file nor folder";
    }
    // Items the package brought are dropped from both sides by their top-level name. If "f1" was
    // installed, "f1/old.kmv" may go, but "f3/keep.kmv" must be identical.
    Snapshot keptBefore, keptAfter;
    for (const auto& [path, what] : targetBefore)
      if (!installed.count(topOf(path))) keptBefore[path] = what;
    for (const auto& [path, what] : targetAfter)
      if (!installed.count(topOf(path))) keptAfter[path] = what;
    if (keptAfter != keptBefore) return "an item the package did not bring changed: " + describe(keptBefore, keptAfter);
  }
  // The sweep may alter the target, so it runs after the snapshots have been compared.
  const SweepResult swept = sweepStaging(target);
  if (swept.removed || swept.restored || !swept.errors.empty()) return "the sweep found work after the install";
  return {};
}

std::string archiveFromRecords(std::string_view input, const fs::path& file) {
  std::vector<std::string> contents;  // alive until the archive is closed
  // libzip reads these buffers only at zip_close, so the strings must not move. A kept record
  // takes at least two bytes, so the input's size is more than enough room and the vector never
  // reallocates.
  contents.reserve(input.size() + 1);
  int code = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) return {};
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\xff', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view record = input.substr(start, end - start);
    start = end + 1;
    if (record.size() < 2) continue;
    const auto flags = static_cast<unsigned char>(record[0]);
    const std::string_view rest = record.substr(1);
    const std::size_t nul = rest.find('\0');
    std::string name(rest.substr(0, nul));
    contents.emplace_back(nul == std::string_view::npos ? std::string() : std::string(rest.substr(nul + 1)));
    if (name.empty()) continue;
    zip_int64_t index = -1;
    if (flags & 1) {
      if (name.back() != '/') name += '/';
      index = zip_dir_add(za, name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      zip_source_t* src = zip_source_buffer(za, contents.back().data(), contents.back().size(), 0);
      if (src) index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW);
      // A successful add takes over the source; after a failed one it is still ours to free. A
      // name already in the archive fails this way, so its first entry stays.
      if (index < 0 && src) zip_source_free(src);
      if (index >= 0)
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), flags & 4 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
    }
    // The Unix mode sits in the upper 16 bits of the attributes, and 0120777 marks a symbolic
    // link. Flags 3 thus gives an entry with a folder's name and a link's mode.
    if (index >= 0 && (flags & 2))
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
  }
  // A failed close leaves the archive open, so it must be discarded to free it.
  if (zip_close(za) != 0) {
    zip_discard(za);
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string checkInstallInput(std::string_view input, const fs::path& scratch) {
  // The length picks all four option bits: 21 bytes give variant 5, the required item plus refused
  // hard links.
  const auto variant = static_cast<unsigned>(input.size() % 16);
  const fs::path zipBytes = scratch / "as-zip", records = scratch / "as-records";
  std::error_code ec;
  fs::create_directories(zipBytes, ec);
  fs::create_directories(records, ec);
  if (std::string why = checkInstall(input, zipBytes, variant); !why.empty()) return why;
  const std::string built = archiveFromRecords(input, records / "built.zip");
  if (built.empty()) return {};
  // The archive is already in memory, which matters because this call first deletes built.zip
  // along with everything else in the folder.
  if (std::string why = checkInstall(built, records, variant); !why.empty()) return "as entries: " + why;
  return {};
}

}  // namespace kh::fuzz
