/*
 * Compares what the app installed with a reference copy that the unzip tool makes from the served
 * package. Both trees are read into maps from relative path to content, and the maps are compared
 * in both directions. The lesson and start-up checks share this path and differ in which package
 * and folder they pick, while the search for unfinished files goes by names alone. Problems come
 * back as lines of text, so an empty list means that none was found.
 */
#include "support/content_check.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <map>

#include "catalogue/catalogue.h"
#include "content/download_files.h"
#include "platform/archive/zip_install.h"
#include "platform/base/settings.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kh::test {

namespace fs = std::filesystem;

namespace {

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Relative path -> bytes for files, "<folder>" for folders; a single file maps "" to its bytes.
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // symlink_status does not follow links, so a link in place of a file is not read as that file.
  if (fs::is_regular_file(fs::symlink_status(root, ec))) {
    out[""] = fileBytes(root);
    return out;
  }
  // The error code forms keep the walk from throwing; an error ends it, and the map holds what was
  // read until then.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).string();
    const auto st = it->symlink_status(ec);
    if (fs::is_symlink(st)) out[rel] = "<link>";
    else if (fs::is_directory(st)) out[rel] = "<folder>";
    else out[rel] = fileBytes(it->path());
  }
  return out;
}

}  // namespace

bool unzipReference(const fs::path& zip, const fs::path& dir, std::string& why) {
  fs::create_directories(dir);
  std::string z = zip.string(), d = dir.string();
  // Writable arrays, because argv takes char* and not const char*. With -o unzip overwrites
  // without asking, so it cannot stop at a question.
  char tool[] = "unzip", quiet[] = "-qq", over[] = "-o", into[] = "-d";
  char* argv[] = {tool, quiet, over, z.data(), into, d.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv, environ) != 0) {
    why = "cannot run unzip";
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "unzip failed on " + z;
    return false;
  }
  return true;
}

std::vector<std::string> treeDifferences(const fs::path& expected, const fs::path& actual) {
  std::vector<std::string> out;
  std::error_code ec;
  // Gives one line for a tree that is absent altogether, instead of one for each file in it.
  if (!fs::exists(fs::symlink_status(actual, ec))) return {actual.string() + ": missing"};
  const auto want = treeOf(expected);
  const auto have = treeOf(actual);
  for (const auto& [rel, bytes] : want) {
    auto it = have.find(rel);
    const std::string name = (actual / rel).string();
    if (it == have.end()) out.push_back(name + ": missing");
    else if (it->second != bytes) out.push_back(name + ": differs from the package");
  }
  // The first loop cannot see extra entries, since it goes through the expected names only.
  for (const auto& [rel, bytes] : have)
    if (!want.count(rel)) out.push_back((actual / rel).string() + ": not in the package");
  return out;
}

std::vector<std::string> presentLessonProblems(const fs::path& storage, const fs::path& served, int* present) {
  const std::string ext = Settings::defaults().movie_ext;
  const fs::path root = storage / kContentRoot;
  std::vector<std::string> out;
  int count = 0;
  for (const Lesson& lesson : lessons()) {
    const fs::path installed = root / lesson.presencePath(ext);
    std::error_code ec;
    // A lesson that is not installed is no problem and is not counted.
    if (!fs::exists(fs::symlink_status(installed, ec))) continue;
    ++count;
    // A new folder for each lesson, so files of one package cannot hide what another lacks.
    TempDir ref("kh-ref");
    std::string why;
    // The first character of the URL prefix is dropped because a right-hand path that begins with
    // a slash would replace served instead of extending it.
    if (!unzipReference(served / kContentUrlPrefix.substr(1) / lesson.zipPath(ext), ref.path(), why)) {
      out.push_back(why);
      continue;
    }
    for (auto& d : treeDifferences(ref / lesson.packageTopLevel(ext), installed))
      out.push_back("lesson " + std::to_string(lesson.id) + ": " + d);
  }
  if (present) *present = count;
  return out;
}

std::vector<std::string> startupPackageProblems(const fs::path& storage, const fs::path& served,
                                                const std::string& folder) {
  TempDir ref("kh-ref");
  std::string why;
  // A package that cannot be unpacked gives its reason as the only line, as there is nothing to
  // compare with.
  if (!unzipReference(served / kContentUrlPrefix.substr(1) / (folder + ".zip"), ref.path(), why)) return {why};
  return treeDifferences(ref / folder, storage / kContentRoot / folder);
}

std::vector<std::string> unfinishedFiles(const fs::path& storage) {
  std::vector<std::string> out;
  const fs::path root = storage / kContentRoot;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test makes the compare start inside the name and leaves out a file called just
    // ".zip".
    const bool zip = name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0;
    // rfind with position 0 is a test for a prefix: it matches only at the start of the name.
    if (name.rfind(kStagingPrefix, 0) == 0 || isDownloadFileName(name) || name.find(".part") != std::string::npos ||
        zip)
      out.push_back(it->path().lexically_relative(storage).string());
  }
  return out;
}

}  // namespace kh::test
