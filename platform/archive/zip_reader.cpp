// libzip behind the ZipReader interface. Every libzip return value is checked. The
// directory's sizes are the caps of what is read: libzip itself hands out whatever the
// deflated data holds, however much that is, so the count is kept here.
#include "platform/archive/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/archive/folder_handles.h"
#include "platform/archive/zip_central_names.h"

namespace kh {

namespace {

// Lists a zip's entries with a verdict on each, then streams the bytes of accepted ones.
// ZipReader::open makes the whole-archive checks and returns no reader when one fails; a verdict
// on a single entry is kept in its refusal instead. openEntry enforces that verdict, and unpack
// loops over the stream it returns until read reports the end or an error. A stream uses the
// reader's archive handle and points into its entry list, so the reader must outlive it. Failures
// are reported by filling the caller's ZipError.
std::string errorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  // The text is copied into a string before zip_error_fini, since the characters belong to the
  // error object.
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

// Reads the error libzip last recorded on the archive, so call it before another libzip call on
// the same handle.
std::string archiveError(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

// Returns false so that bool functions can return the call directly; those returning an optional
// ignore it and return nullopt.
bool fail(ZipError& error, ZipFault fault, std::string reason) {
  error.fault = fault;
  error.reason = std::move(reason);
  return false;
}

// Declared bytes beyond what honest compression of `stored` bytes gives.
bool beyondRatio(std::uint64_t declared, std::uint64_t stored, const ZipLimits& limits) {
  // A size exactly at the floor is still exempt, whatever its ratio.
  if (declared <= limits.ratioFloorBytes) return false;
  // Zero stored bytes count as one, so a large size declared from nothing is still measured
  // against maxRatio.
  const std::uint64_t base = std::max<std::uint64_t>(stored, 1);
  // The division tests whether base * maxRatio fits in 64 bits; if it does not, no declared size
  // could exceed it. With a ratio of 200, 10000 stored bytes allow 2000000 declared ones, so
  // 3000000 is beyond. The inner max keeps a maxRatio of 0 from dividing by zero.
  return base <= UINT64_MAX / std::max<std::uint64_t>(limits.maxRatio, 1) ? declared > base * limits.maxRatio : false;
}

const char* nameProblem(const std::string& name) {
  // Must come first: front() on an empty string is undefined.
  if (name.empty()) return "empty name";
  if (name.front() == '/') return "absolute name";
  // Matters to callers of isSafeEntryName. Names judged in open come from a C string and cannot
  // hold a NUL, so open looks for those separately.
  if (name.find('\0') != std::string::npos) return "name holds a NUL byte";
  if (name.find('\\') != std::string::npos) return "name holds a backslash";
  // The cast is needed because isalpha is undefined for negative char values.
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    return "name starts with a drive letter";
  std::size_t start = 0;
  // Walks the segments between slashes. "a/.." gives "a", then start 2 and end 4, a segment of two
  // dots, and is refused; "a/..b" has a last segment of three characters and passes. The last
  // segment sets start to size + 1, which ends the loop.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return "name climbs out with ..";
    start = end + 1;
  }
  return nullptr;
}

}  // namespace

const char* toString(ZipFault fault) {
  switch (fault) {
    case ZipFault::none:
      return "no fault";
    case ZipFault::cannotOpen:
      return "cannot open";
    case ZipFault::inconsistent:
      return "inconsistent archive";
    case ZipFault::noEntries:
      return "no entries";
    case ZipFault::tooManyEntries:
      return "too many entries";
    case ZipFault::tooLarge:
      return "too large";
    case ZipFault::ratioTooHigh:
      return "ratio too high";
    case ZipFault::unsafeName:
      return "unsafe name";
    case ZipFault::symbolicLink:
      return "symbolic link";
    case ZipFault::notAFile:
      return "not a file";
    case ZipFault::noSuchEntry:
      return "no such entry";
    case ZipFault::readFailed:
      return "read failed";
    case ZipFault::longerThanDeclared:
      return "longer than declared";
    case ZipFault::shorterThanDeclared:
      return "shorter than declared";
    case ZipFault::sinkFailed:
      return "sink failed";
    case ZipFault::writeFailed:
      return "write failed";
    case ZipFault::moveFailed:
      return "move failed";
    case ZipFault::unexpectedLayout:
      return "unexpected layout";
    case ZipFault::cancelled:
      return "cancelled";
    case ZipFault::duplicateName:
      return "duplicate name";
    case ZipFault::outsidePackage:
      return "not part of this package";
  }
  // Reached for a value outside the enumerators. The switch has no default, so a compiler can warn
  // when a new fault is not handled.
  return "unknown fault";
}

int ZipEntry::ratePercent() const {
  // Guards the division by zero and the unsigned subtraction, which would wrap when the stored
  // bytes outnumber the unpacked ones.
  if (size == 0 || compressedSize >= size) return 0;
  // Adding half the size rounds to the nearest percent: 1000 bytes stored as 334 give (66600 +
  // 500) / 1000 = 67.
  return static_cast<int>(((size - compressedSize) * 100 + size / 2) / size);
}

bool isSafeEntryName(const std::string& name) { return nameProblem(name) == nullptr; }

// ---- ZipReader ----------------------------------------------------------------------

struct ZipReader::Handle {
  // Once open stores the archive here, its early returns discard it along with the local reader.
  zip_t* archive = nullptr;
  ~Handle() {
    // Read-only archives are discarded: zip_close would try to write changes back.
    if (archive) zip_discard(archive);
  }
};

// Defaulted here because Handle is incomplete in the header and unique_ptr needs the full type to
// delete it.
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

std::optional<ZipReader> ZipReader::open(const std::string& path, ZipError& error, const ZipLimits& limits) {
  // The file is opened once: its kind and size, libzip's reading and the walk of the stored
  // names all go through this one descriptor, so they see one and the same file.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));  // a FIFO does not block
  struct stat fileStat {};
  if (!fd) {
    fail(error, ZipFault::cannotOpen, "cannot open " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  // A folder can be opened read-only, so it is turned away here rather than by the open above.
  if (::fstat(fd.get(), &fileStat) != 0 || !S_ISREG(fileStat.st_mode)) {
    fail(error, ZipFault::cannotOpen, "cannot open " + path + ": not a file");
    return std::nullopt;
  }
  // libzip takes a descriptor of its own (it closes it with the archive); it shares the
  // open file with ours.
  UniqueFd forLibzip(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  int code = 0;
  // ZIP_CHECKCONS makes libzip fail the open on an inconsistent directory. If the duplication
  // failed, libzip is not called and the message below uses errno instead of code.
  zip_t* za = forLibzip ? zip_fdopen(forLibzip.get(), ZIP_CHECKCONS, &code) : nullptr;
  if (!za) {
    fail(error, ZipFault::cannotOpen,
         "cannot open " + path + ": " + (forLibzip ? errorText(code) : std::string(std::strerror(errno))));
    return std::nullopt;
  }
  // libzip owns the descriptor only after a successful open, so it is let go here and not earlier.
  forLibzip.release();
  ZipReader reader;
  reader.path_ = path;
  reader.device_ = static_cast<std::uint64_t>(fileStat.st_dev);
  reader.inode_ = static_cast<std::uint64_t>(fileStat.st_ino);
  reader.handle_ = std::make_unique<Handle>();
  reader.handle_->archive = za;

  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) {
    fail(error, ZipFault::cannotOpen, "cannot list " + path + ": " + archiveError(za));
    return std::nullopt;
  }
  // Checked before the reserve below, so the archive's own count cannot demand unbounded memory.
  if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
    fail(error, ZipFault::tooManyEntries,
         path + " holds " + std::to_string(count) + " entries, more than " + std::to_string(limits.maxEntries));
    return std::nullopt;
  }
  reader.entries_.reserve(static_cast<std::size_t>(count));
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in valid which fields it filled; an unmarked size must not be taken for a real
    // one.
    if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE)) {
      fail(error, ZipFault::inconsistent,
           "cannot read entry " + std::to_string(i) + " of " + path + ": " + archiveError(za));
      return std::nullopt;
    }
    ZipEntry e;
    // Each turn adds exactly one entry or leaves open, so an entry's position in entries_ equals
    // its libzip index. openEntry and the NUL pass below rely on this.
    e.index = i;
    e.name = st.name;
    e.isDirectory = !e.name.empty() && e.name.back() == '/';
    e.size = st.size;
    e.compressedSize = st.comp_size;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold a Unix mode only when the entry says it was made on Unix: 0xA1FF0000
    // gives octal 120777, a link. If the attributes cannot be read, isSymlink stays false.
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
      e.isSymlink = S_ISLNK(static_cast<mode_t>(attributes >> 16));
    }
    if (e.isDirectory) {
      // A folder's declared size is never read, so it neither counts nor can bomb.
    } else if (e.size > limits.maxTotalBytes || total + e.size > limits.maxTotalBytes) {
      fail(error, ZipFault::tooLarge,
           path + " declares more than " + std::to_string(limits.maxTotalBytes) + " unpacked bytes (entry " + e.name +
               ")");
      return std::nullopt;
    } else {
      // The entry's own size is compared with the cap before the sum is, so under the default cap
      // of 2 GiB the addition cannot wrap. A sum exactly at the cap is accepted.
      total += e.size;
    }
    // The first match decides, and the order matters: the installer's beginEntry skips unsafe
    // names and links but fails the whole install on ratioTooHigh. Refused entries stay in the
    // list, which keeps the indexes aligned.
    if (const char* problem = nameProblem(e.name)) {
      e.refusal = ZipFault::unsafeName;
      e.refusalReason = problem;
    } else if (e.isSymlink) {
      e.refusal = ZipFault::symbolicLink;
      e.refusalReason = "symbolic link";
    } else if (!e.isDirectory && beyondRatio(e.size, e.compressedSize, limits)) {
      e.refusal = ZipFault::ratioTooHigh;
      e.refusalReason =
          "declares " + std::to_string(e.size) + " bytes from " + std::to_string(e.compressedSize) + " stored";
    }
    reader.entries_.push_back(std::move(e));
  }
  // Catches many small entries that each stay under the floor: 1000 files declaring 1 MiB each in
  // a 1000000-byte archive total 1048576000, above the 200000000 allowed.
  if (beyondRatio(total, static_cast<std::uint64_t>(fileStat.st_size), limits)) {
    fail(error, ZipFault::ratioTooHigh,
         path + " declares " + std::to_string(total) + " unpacked bytes from a file of " +
             std::to_string(fileStat.st_size));
    return std::nullopt;
  }
  // libzip turns a NUL inside a stored name into a space; only the stored bytes show it.
  auto withNul = findNamesWithNul(fd.get(), static_cast<std::uint64_t>(fileStat.st_size), reader.entries_.size(),
                                  [za](std::uint64_t i, std::string_view stored) {
                                    // Asks for the name without character conversion, so it can be
                                    // compared with the stored bytes.
                                    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
                                    if (!raw) return false;
                                    // A stored name shows a NUL as a space, a Unicode path
                                    // field's name ends at it.
                                    std::string seen(stored);
                                    std::replace(seen.begin(), seen.end(), '\0', ' ');
                                    // For the stored bytes a, NUL, b this accepts "a b" or "a".
                                    // Without a NUL both tests compare the whole name.
                                    return seen == raw || stored.substr(0, stored.find('\0')) == raw;
                                  });
  if (!withNul) {
    fail(error, ZipFault::inconsistent, "the directory of " + path + " does not read back as listed");
    return std::nullopt;
  }
  for (std::size_t i = 0; i < reader.entries_.size(); ++i) {
    // Runs last and replaces an earlier verdict, so an entry refused for its ratio becomes one
    // with an unsafe name.
    if ((*withNul)[i]) {
      reader.entries_[i].refusal = ZipFault::unsafeName;
      reader.entries_[i].refusalReason = "name holds a NUL byte";
    }
  }
  // Includes refused files but no folders.
  reader.totalSize_ = total;
  return reader;
}

// ---- ZipEntryStream -----------------------------------------------------------------

struct ZipEntryStream::File {
  zip_file_t* file = nullptr;
  // Covers a stream dropped before its end; after a clean end read has already cleared the
  // pointer.
  ~File() {
    if (file) zip_fclose(file);
  }
};

ZipEntryStream::~ZipEntryStream() = default;
ZipEntryStream::ZipEntryStream(ZipEntryStream&&) noexcept = default;
ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&&) noexcept = default;

std::optional<ZipEntryStream> ZipReader::openEntry(std::uint64_t index, ZipError& error) {
  // True for a reader that was moved from.
  if (!handle_ || !handle_->archive) {
    fail(error, ZipFault::noSuchEntry, "archive is not open");
    return std::nullopt;
  }
  if (index >= entries_.size()) {
    fail(error, ZipFault::noSuchEntry, "no entry " + std::to_string(index) + " in " + path_);
    return std::nullopt;
  }
  const ZipEntry& e = entries_[index];
  // Passes on the fault open recorded, so no caller can stream a refused entry by its index.
  if (e.refusal != ZipFault::none) {
    fail(error, e.refusal, "entry " + e.name + " refused: " + e.refusalReason);
    return std::nullopt;
  }
  if (e.isDirectory) {
    fail(error, ZipFault::notAFile, "entry " + e.name + " is a folder");
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
  if (!file) {
    fail(error, ZipFault::readFailed, "cannot open entry " + e.name + ": " + archiveError(handle_->archive));
    return std::nullopt;
  }
  ZipEntryStream stream;
  stream.file_ = std::make_unique<ZipEntryStream::File>();
  stream.file_->file = file;
  // entries_ does not change after open, and moving the reader keeps the vector's storage, so this
  // pointer stays valid while the entries live.
  stream.entry_ = &e;
  return stream;
}

std::int64_t ZipEntryStream::read(char* into, std::size_t n, ZipError& error) {
  // Must precede the closed check: a clean end leaves the file null, and further reads should go
  // on returning 0.
  if (ended_) return 0;
  if (!file_ || !file_->file) {
    fail(error, ZipFault::readFailed, "entry stream is closed");
    return -1;
  }
  // A zero-byte read would return 0 and be mistaken below for data that ended early.
  if (n == 0) {
    fail(error, ZipFault::sinkFailed, "read of entry " + entry_->name + " into no room");
    return -1;
  }
  zip_file_t* file = file_->file;
  // Cannot wrap, since each read asks for at most what remains.
  const std::uint64_t remaining = entry_->size - position_;
  // An entry of size 0 comes here on its first read. The probe byte is never handed to the caller.
  if (remaining == 0) {
    // Every declared byte came. One more read must find the end, which is also where
    // libzip checks the CRC.
    char probe;
    const zip_int64_t extra = zip_fread(file, &probe, 1);
    if (extra != 0) {
      if (extra > 0)
        fail(error, ZipFault::longerThanDeclared,
             "entry " + entry_->name + " holds more than its declared " + std::to_string(entry_->size) + " bytes");
      else
        fail(error, ZipFault::readFailed,
             "cannot read entry " + entry_->name + ": " + zip_error_strerror(zip_file_get_error(file)));
      return -1;
    }
    // Cleared before the close so that ~File cannot close it again, even when zip_fclose reports
    // an error.
    file_->file = nullptr;
    const int closed = zip_fclose(file);
    if (closed != 0) {
      fail(error, ZipFault::readFailed, "cannot finish entry " + entry_->name + ": " + errorText(closed));
      return -1;
    }
    ended_ = true;
    return 0;
  }
  // For 100000 declared bytes and a 65536-byte buffer, the requests are 65536 and then 34464 if
  // the first is filled; the call after that does the end check.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, remaining));
  const zip_int64_t got = zip_fread(file, into, want);
  if (got < 0) {
    // A CRC mismatch shows up here, on the read that reaches the end of the entry.
    fail(error, ZipFault::readFailed,
         "cannot read entry " + entry_->name + ": " + zip_error_strerror(zip_file_get_error(file)));
    return -1;
  }
  // want is at least 1 here, so 0 means the data ran out.
  if (got == 0) {
    fail(error, ZipFault::shorterThanDeclared,
         "entry " + entry_->name + " ended after " + std::to_string(position_) + " of " + std::to_string(entry_->size) +
             " declared bytes");
    return -1;
  }
  position_ += static_cast<std::uint64_t>(got);
  return got;
}

bool ZipReader::unpack(std::uint64_t index, const std::function<bool(const char*, std::size_t)>& sink, ZipError& error,
                       std::size_t chunkBytes) {
  auto stream = openEntry(index, error);
  if (!stream) return false;
  // A chunkBytes of 0 selects the default, as read refuses an empty buffer.
  std::vector<char> buffer(chunkBytes ? chunkBytes : kZipChunkBytes);
  for (;;) {
    const std::int64_t got = stream->read(buffer.data(), buffer.size(), error);
    if (got < 0) return false;
    // Success is reported only after the end check in read. An empty entry succeeds without the
    // sink being called.
    if (got == 0) return true;
    if (!sink(buffer.data(), static_cast<std::size_t>(got)))
      return fail(error, ZipFault::sinkFailed, "cannot store entry " + entries_[index].name);
  }
}

}  // namespace kh
