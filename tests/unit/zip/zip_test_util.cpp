/*
 * Writes small archives through libzip and reads or writes whole files for tests. Errors while
 * building an archive are reported as non-fatal gtest failures as well as by the false result, so
 * the calling test runs on unless it checks that result.
 */
#include "zip_test_util.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kh::test {

bool writeZip(const std::filesystem::path& path, const std::vector<ZipSpec>& entries) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    ADD_FAILURE() << "zip_open for writing failed with code " << code;
    return false;
  }
  for (const auto& e : entries) {
    zip_int64_t index = -1;
    if (!e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The buffers live in `entries` until zip_close below.
      zip_source_t* src = zip_source_buffer(za, e.contents.data(), e.contents.size(), 0);
      // An added source belongs to the archive; one that could not be added is still ours, hence
      // the free below.
      if (src) index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
      if (index < 0 && src) zip_source_free(src);
      if (index >= 0)
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                 e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    if (index < 0) {
      ADD_FAILURE() << "cannot add " << e.name << ": " << zip_strerror(za);
      zip_discard(za);
      return false;
    }
  }
  // The archive is written out here. When that fails the handle stays open, so its error text can
  // still be read and it must be discarded.
  if (zip_close(za) != 0) {
    ADD_FAILURE() << "zip_close failed: " << zip_strerror(za);
    zip_discard(za);
    return false;
  }
  return true;
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace kh::test
