/*
 * Builds zip archives through libzip, edits their raw bytes where the library will not write what
 * is wanted, and runs code in forked children. writeZip adds the entries, closes the archive, then
 * rereads it to patch field ids on disk. The size and name patchers share one header search and
 * change only a string in memory, so their result must still be written out. startChild hands over
 * a process and the read end of a pipe, which killChild releases. Setup errors are non-fatal test
 * failures, so return values still matter.
 */
#include "zip_test_util.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <csignal>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kh::test {

namespace {

// Bitwise CRC-32 with the reflected polynomial. Subtracting the low bit from zero gives a mask of
// all ones or all zeros, so the polynomial is mixed in only when a one is shifted out. An empty
// string yields 0.
std::uint32_t crc32Of(const std::string& s) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A Unicode path field (version 1, the CRC of the stored name, the name), under a stand-in
// id: libzip refuses to write the real one, 0x7075, so the id is patched after closing.
constexpr zip_uint16_t kStandInId = 0x7076;

// The CRC goes in low byte first, so the field is five bytes longer than the Unicode name. It
// covers the stored name, which lets a reader notice that the entry was renamed without updating
// this field.
std::string unicodePathField(const std::string& stored, const std::string& unicode) {
  std::string f(1, '\x01');
  const std::uint32_t crc = crc32Of(stored);
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return f + unicode;
}

}  // namespace

bool writeZip(const std::filesystem::path& path, const std::vector<ZipEntryInput>& entries) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    ADD_FAILURE() << "zip_open for writing failed with code " << code;
    return false;
  }
  for (const auto& e : entries) {
    // Stays negative until an add succeeds, so the one check at the end of the loop body catches
    // failures of both branches.
    zip_int64_t index = -1;
    if (!e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The buffers live in `entries` until zip_close below.
      zip_source_t* src = zip_source_buffer(za, e.contents.data(), e.contents.size(), 0);
      if (src) index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
      // libzip takes over the source only when zip_file_add succeeds; after a failure it still
      // belongs to this code.
      if (index < 0 && src) zip_source_free(src);
      if (index >= 0)
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    if (index >= 0 && !e.unicodePath.empty()) {
      const std::string field = unicodePathField(e.name, e.unicodePath);
      zip_file_extra_field_set(za, static_cast<zip_uint64_t>(index), kStandInId, ZIP_EXTRA_FIELD_NEW,
                               reinterpret_cast<const zip_uint8_t*>(field.data()),
                               static_cast<zip_uint16_t>(field.size()), ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
    }
    // The Unix mode occupies the upper 16 bits of the external attributes: a link with mode
    // 0120777 (0xA1FF) becomes 0xA1FF0000.
    if (index >= 0 && e.unixMode)
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(e.unixMode) << 16);
    if (index < 0) {
      ADD_FAILURE() << "cannot add " << e.name << ": " << zip_strerror(za);
      zip_discard(za);
      return false;
    }
  }
  // The archive is written here, and a failed close leaves the handle open, hence the discard.
  if (zip_close(za) != 0) {
    ADD_FAILURE() << "zip_close failed: " << zip_strerror(za);
    zip_discard(za);
    return false;
  }
  for (const auto& e : entries) {
    if (e.unicodePath.empty()) continue;
    const std::string field = unicodePathField(e.name, e.unicodePath);
    // Id and length are both little-endian, so 0x7076 is searched for as the bytes 76 70.
    // Including the length and the whole field keeps chance matches unlikely.
    std::string header = {static_cast<char>(kStandInId & 0xFF), static_cast<char>(kStandInId >> 8),
                          static_cast<char>(field.size() & 0xFF), static_cast<char>(field.size() >> 8)};
    std::string bytes = readWhole(path);
    int patched = 0;
    // In the local and the central header alike, as libzip checks they agree.
    for (auto at = bytes.find(header + field); at != std::string::npos; at = bytes.find(header + field, at + 1)) {
      // The real id has the same width, so no offset or size in the archive moves.
      bytes[at] = 0x75;
      bytes[at + 1] = 0x70;
      ++patched;
    }
    // One local and one central copy are expected. Two entries with equal name and unicodePath
    // would give four and fail here.
    if (patched != 2) {
      ADD_FAILURE() << "found " << patched << " stand-in fields for " << e.name;
      return false;
    }
    writeWhole(path, bytes);
  }
  return true;
}

// A file that cannot be opened reads as an empty string.
std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Calls patch(headerStart, nameOffsetInHeader) for the local (30) and central (46)
// header in front of every stored copy of name.
int forEachHeader(std::string& b, const std::string& name,
                  const std::function<void(std::size_t header, bool central)>& patch) {
  int patched = 0;
  for (std::size_t p = b.find(name); p != std::string::npos; p = b.find(name, p + 1)) {
    // The name length sits 4 bytes before a local name and 18 before a central one. Comparing it
    // rejects prefixes: searching for "a" must not patch the header of "ab". The bounds on p keep
    // the subtraction from wrapping.
    if (p >= 30 && b.compare(p - 30, 4, "PK\x03\x04", 4) == 0 &&
        static_cast<unsigned char>(b[p - 4]) + 256u * static_cast<unsigned char>(b[p - 3]) == name.size()) {
      patch(p - 30, false);
      ++patched;
    }
    if (p >= 46 && b.compare(p - 46, 4, "PK\x01\x02", 4) == 0 &&
        static_cast<unsigned char>(b[p - 18]) + 256u * static_cast<unsigned char>(b[p - 17]) == name.size()) {
      patch(p - 46, true);
      ++patched;
    }
  }
  return patched;
}

}  // namespace

int patchDeclaredSize(std::string& b, const std::string& name, std::uint32_t size) {
  return forEachHeader(b, name, [&](std::size_t h, bool central) {
    // The unpacked size is at offset 22 locally and 24 centrally, low byte first: 1000 is written
    // as E8 03 00 00.
    const std::size_t at = h + (central ? 24 : 22);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  });
}

// Requires at to be below name.size(). Afterwards the entry is found only under its changed name.
int patchNameByte(std::string& b, const std::string& name, std::size_t at, char byte) {
  return forEachHeader(b, name, [&](std::size_t h, bool central) { b[h + (central ? 46 : 30) + at] = byte; });
}

std::set<std::string> treeOf(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::set<std::string> out;
  std::error_code ec;
  // An error ends the walk and leaves what was gathered so far; a missing root gives an empty set.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string rel = it->path().lexically_relative(root).generic_string();
    // is_directory follows links, so a link to a folder is excluded explicitly and listed without
    // the slash.
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.insert(rel);
  }
  return out;
}

int run(const std::string& command) { return std::system(command.c_str()); }

Child startChild(const std::function<void(int out)>& body) {
  Child child;
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return child;
  }
  // Each side closes the pipe end it does not use. If the parent kept its write end, its reads
  // would never reach end of file.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  child.pid = pid;
  child.out = fds[0];
  return child;
}

std::string readUntil(Child& child, char stop) {
  std::string got;
  char c;
  // Reading single bytes leaves whatever follows stop in the pipe for the next call.
  while (::read(child.out, &c, 1) == 1) {
    got.push_back(c);
    if (c == stop) break;
  }
  return got;
}

int killChild(Child& child) {
  int status = -1;
  // The guard matters because kill with pid -1 would signal every process it may reach.
  if (child.pid > 0) {
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, &status, 0);
  }
  if (child.out >= 0) ::close(child.out);
  // Resetting makes a second call harmless: it finds no pid or descriptor and returns -1.
  child = {};
  return status;
}

ChildRun runInChild(const std::function<void(int out)>& body) {
  ChildRun result;
  Child child = startChild(body);
  if (child.pid < 0) return result;
  char buf[4096];
  // The pipe is drained before waiting, since a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = ::read(child.out, buf, sizeof buf)) > 0;) result.output.append(buf, static_cast<std::size_t>(n));
  ::close(child.out);
  ::waitpid(child.pid, &result.status, 0);
  return result;
}

}  // namespace kh::test
