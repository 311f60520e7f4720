/*
 * Names the files a package download writes, sets the options for its transfer and deletes what
 * earlier runs left on disk. The name builder and isDownloadFileName must agree on the
 * ".zip.dl<n>" form, because the folder sweep deletes exactly the regular files that test accepts.
 * The sweep for lessons already present builds its paths from the catalogue instead. Both sweeps
 * use error codes, so a file that cannot be removed is left uncounted and the sweep carries on.
 */
#include "content/download_files.h"

#include <cctype>
#include <system_error>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/archive/zip_reader.h"
#include "platform/base/download_file.h"
#include "platform/base/files.h"
#include "platform/base/free_space.h"

namespace kh {

namespace fs = std::filesystem;

fs::path nextDownloadTarget(const fs::path& zip) {
  // One counter serves all packages: a first call for f1.zip gives "f1.zip.dl1", and a following
  // one for f2.zip gives "f2.zip.dl2".
  static std::uint64_t counter = 0;
  return zip.string() + ".dl" + std::to_string(++counter);
}

fs::path resumablePartOf(const fs::path& zip) { return zip.string() + ".part"; }

GetOptions packageGetOptions(const fs::path& zip) {
  GetOptions o;
  o.resumePath = resumablePartOf(zip).string();
  const fs::path folder = zip.parent_path();
  const std::string name = zip.filename().string();
  // The folder and name are captured by copy, since the callback runs after this function has
  // returned. An empty reason means there is room and lets the writing start.
  o.beforeWriting = [folder, name](std::int64_t bytes, std::string& why) {
    why = lackOfSpace(folder, static_cast<std::uint64_t>(bytes), "the package " + name);
    return why.empty();
  };
  return o;
}

std::string resumedLine(const Transfer& transfer, const std::string& zipFileName) {
  const std::int64_t from = transfer.progress().resumedFrom;
  if (from <= 0) return std::string();
  return "resumed " + zipFileName + " from byte " + std::to_string(from);
}

bool isDownloadFileName(const std::string& name) {
  // For "tashvigh.zip.dl1.part-Ab12Cd" the mark is found at 8, the digits start at 15 and end at
  // 16, and ".part" follows there, so the name matches. "f1.zip.part" lacks the mark and is
  // refused.
  const std::size_t at = name.rfind(".zip.dl");
  if (at == std::string::npos || at == 0) return false;
  std::size_t i = at + 7;
  const std::size_t digits = i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == digits) return false;
  return i == name.size() || name.compare(i, 5, ".part") == 0;
}

namespace {
void sweep(const fs::path& dir, int depth, int maxDepth, int& removed) {
  std::error_code ec;
  // Paths are gathered first and acted on after the loop, so the folder is not changed while it is
  // being iterated.
  std::vector<fs::path> folders, leftovers;
  for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code sc;
    // symlink_status does not follow links, so a linked folder is not entered and a linked file is
    // not deleted.
    const auto type = it->symlink_status(sc).type();
    if (type == fs::file_type::directory) folders.push_back(it->path());
    else if (type == fs::file_type::regular && isDownloadFileName(it->path().filename().string()))
      leftovers.push_back(it->path());
  }
  for (const fs::path& f : leftovers)
    if (fs::remove(f, ec)) ++removed;
  if (depth < maxDepth)
    for (const fs::path& f : folders) sweep(f, depth + 1, maxDepth, removed);
}
}  // namespace

int sweepDownloadLeftovers(const fs::path& root, int maxDepth) {
  int removed = 0;
  sweep(root, 0, maxDepth, removed);
  return removed;
}

int sweepZipsOfPresentLessons(const fs::path& base, const std::string& movieExt) {
  int removed = 0;
  for (const Lesson& lesson : lessons()) {
    if (!files::exists(base / lesson.presencePath(movieExt))) continue;
    const fs::path zip = base / lesson.zipPath(movieExt);
    const fs::path part = resumablePartOf(zip);
    for (const fs::path& f : {zip, part, fs::path(DownloadFile::validatorPathOf(part.string()))}) {
      std::error_code ec;
      if (fs::symlink_status(f, ec).type() == fs::file_type::regular && fs::remove(f, ec)) ++removed;
    }
  }
  return removed;
}

bool isPlainFileName(const std::string& name) {
  return isSafeEntryName(name) && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace kh
