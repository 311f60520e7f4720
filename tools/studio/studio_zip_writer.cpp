/*
 * Gathers a folder tree into memory and writes entries as a zip whose order, times and modes do
 * not depend on the source files' metadata. collectFolder checks the root and hands over to
 * collectInto, which recurses and appends to one shared vector. writeZipFile takes such a vector,
 * builds the archive beside the target and renames it into place once it has closed successfully.
 * Failures return false with the reason in error.
 */
#include "tools/studio/studio_zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kh::studio {

namespace fs = std::filesystem;

namespace {

// 2020-01-01 12:00:00 UTC; noon keeps the DOS date the same in every time zone.
constexpr std::time_t kFixedMtime = 1577880000;
constexpr zip_uint32_t kFileMode = 0100644;
constexpr zip_uint32_t kFolderMode = 040755;

bool collectInto(const fs::path& root, const fs::path& dir, std::vector<ZipWriteEntry>& entries, std::string& error) {
  std::error_code ec;
  std::vector<fs::directory_entry> children;
  // A listing error ends the loop through ec, and the check below rejects the partial list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) children.push_back(*it);
  if (ec) {
    error = "cannot list " + dir.string() + ": " + ec.message();
    return false;
  }
  // Directory iteration order is unspecified, so sorting is what makes the entry order repeatable.
  std::sort(children.begin(), children.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& child : children) {
    const std::string rel = fs::relative(child.path(), root, ec).generic_string();
    if (ec) {
      error = "cannot name " + child.path().string() + ": " + ec.message();
      return false;
    }
    // Tested before is_directory, which follows links: a link to a parent folder would otherwise
    // recurse without end.
    if (child.is_symlink(ec)) {
      error = "symbolic link " + child.path().string() + " cannot be packaged";
      return false;
    }
    if (child.is_directory(ec)) {
      // The trailing slash marks a folder for writeZipFile, and the entry keeps empty folders in
      // the archive.
      entries.push_back({rel + "/", {}});
      if (!collectInto(root, child.path(), entries, error)) return false;
    } else if (child.is_regular_file(ec)) {
      std::ifstream in(child.path(), std::ios::binary);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      // A file that cannot be opened has failbit set without eofbit, so it is reported instead of
      // packed as empty.
      if (!in.good() && !in.eof()) {
        error = "cannot read " + child.path().string();
        return false;
      }
      entries.push_back({rel, std::move(bytes)});
    } else {
      error = "not a file or folder: " + child.path().string();
      return false;
    }
  }
  return true;
}

}  // namespace

bool collectFolder(const fs::path& dir, std::vector<ZipWriteEntry>& entries, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = "not a folder: " + dir.string();
    return false;
  }
  // With dir as its own root, names start below it and dir gets no entry; entries gathered before
  // a failure stay in the vector.
  return collectInto(dir, dir, entries, error);
}

bool writeZipFile(const fs::path& out, const std::vector<ZipWriteEntry>& entries, std::string& error) {
  std::error_code ec;
  if (out.has_parent_path()) {
    fs::create_directories(out.parent_path(), ec);
    if (ec) {
      error = "cannot create " + out.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  const fs::path part = out.string() + ".part";
  fs::remove(part, ec);
  int code = 0;
  zip_t* za = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    error = "cannot create " + part.string() + ": " + zip_error_strerror(&err);
    zip_error_fini(&err);
    return false;
  }
  for (const auto& e : entries) {
    const bool folder = !e.name.empty() && e.name.back() == '/';
    zip_int64_t index = -1;
    if (folder) {
      index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The bytes stay alive in `entries` until zip_close.
      zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
      if (src) {
        // A successful add takes ownership of src; after a failed one it must be freed here. A
        // repeated file name replaces the earlier entry.
        index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) zip_source_free(src);
      }
    }
    bool ok = index >= 0;
    if (ok) {
      const auto i = static_cast<zip_uint64_t>(index);
      // Unix modes occupy the upper 16 bits of the external attributes, hence the shift.
      ok = zip_file_set_mtime(za, i, kFixedMtime, 0) == 0 &&
           zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, (folder ? kFolderMode : kFileMode) << 16) == 0 &&
           (folder || zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 9) == 0);
    }
    if (!ok) {
      // The message is read before zip_discard, which frees za.
      error = "cannot add " + e.name + ": " + zip_strerror(za);
      zip_discard(za);
      fs::remove(part, ec);
      return false;
    }
  }
  if (zip_close(za) != 0) {
    error = "cannot write " + part.string() + ": " + zip_strerror(za);
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(za);
    fs::remove(part, ec);
    return false;
  }
  if (entries.empty()) {
    // libzip writes no file for an archive without entries; an empty archive is 22 bytes.
    std::ofstream empty(part, std::ios::binary | std::ios::trunc);
    // The 18 bytes not listed are zero-initialised, and sizeof writes all 22.
    static const char eocd[22] = {'P', 'K', 5, 6};
    empty.write(eocd, sizeof eocd);
  }
  fs::rename(part, out, ec);
  if (ec) {
    error = "cannot move " + part.string() + " into place: " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace kh::studio
