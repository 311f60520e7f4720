#include "tools/server/response_body.h"

#include <fcntl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "tools/server/file_paths.h"

namespace kh::server {

std::atomic<bool> gStopping{false};

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

// Byte i of the garbage body: the same for every request, so a test can repeat it.
char garbageByte(std::size_t i) {
  std::uint64_t z = (i / 8) * 0x9e3779b97f4a7c15ull + 0x2545f4914f6cdd1dull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<char>(z >> (8 * (i % 8)));
}

// Where the bytes of a body come from.
struct BodySource {
  int fd = -1;           // a file, read with pread
  bool garbage = false;  // or pseudo-random bytes
  std::string text;      // or a text in memory
  std::vector<char> buffer;
  ~BodySource() {
    if (fd >= 0) ::close(fd);
  }
  long read(std::size_t offset, std::size_t n) {
    if (garbage) {
      buffer.resize(n);
      for (std::size_t i = 0; i < n; ++i) buffer[i] = garbageByte(offset + i);
      return static_cast<long>(n);
    }
    if (fd < 0) {
      n = std::min(n, text.size() - std::min(offset, text.size()));
      buffer.assign(text.begin() + static_cast<std::ptrdiff_t>(offset),
                    text.begin() + static_cast<std::ptrdiff_t>(offset + n));
      return static_cast<long>(n);
    }
    buffer.resize(n);
    for (;;) {
      ssize_t got = ::pread(fd, buffer.data(), n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      return static_cast<long>(got);
    }
  }
};

int socketOf(const httplib::Request& req) { return req.ssl ? SSL_get_fd(req.ssl) : -1; }

// Breaks the TCP connection with a reset, without closing the descriptor that the server
// library still owns: connecting a stream socket to AF_UNSPEC disconnects it. The bytes
// already sent are let through first (a reset would throw away what the client has not
// read yet), waiting at most a second for the client to acknowledge them.
void resetConnection(int fd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int unacked = 0;
  while (::ioctl(fd, TIOCOUTQ, &unacked) == 0 && unacked > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  sockaddr unspec{};
  unspec.sa_family = AF_UNSPEC;
  ::connect(fd, &unspec, sizeof unspec);
}

// Waits until the client closes its side (or sends anything), the stall's time (at most
// kMaxStallMs) passes or the server stops.
void waitForClientToLeave(int fd, std::int64_t ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : kMaxStallMs);
  while (!gStopping && std::chrono::steady_clock::now() < deadline) {
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    pollfd p{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int r = ::poll(&p, 1, 100);
    if (r > 0) return;
    if (r < 0 && errno != EINTR) return;
  }
}

// Where the body sent begins in the whole: the first byte of the one range asked for, or 0.
std::size_t bodyStart(const httplib::Request& req, std::size_t size) {
  if (req.ranges.size() != 1) return 0;
  const auto [first, last] = req.ranges[0];
  if (first >= 0) return std::min(static_cast<std::size_t>(first), size);
  if (last >= 0) return size - std::min(static_cast<std::size_t>(last), size);  // the last bytes
  return 0;
}

void serveSource(const httplib::Request& req, httplib::Response& res, std::shared_ptr<BodySource> src, std::size_t size,
                 const std::string& type, const std::optional<Fault>& fault) {
  // A cut, drop or stall counts the bytes of the body sent, from the start of the range asked
  // for: a client that continues a cut download gets further each time.
  const std::size_t start = bodyStart(req, size);
  std::size_t limit = size;
  bool stall = false, drop = false;
  std::int64_t stallMs = 0, bytesPerSecond = 0;
  if (fault && (fault->kind == Fault::Kind::Cut || fault->kind == Fault::Kind::Drop)) {
    limit = std::min(size, start + static_cast<std::size_t>(fault->value));
    drop = fault->kind == Fault::Kind::Drop;
  }
  if (fault && fault->kind == Fault::Kind::Stall) {
    stall = true;
    stallMs = fault->value;
    limit = size > start + 1 ? std::min(size - 1, start + static_cast<std::size_t>(kStallPrefixBytes)) : start;
  }
  if (fault && fault->kind == Fault::Kind::Slow) bytesPerSecond = fault->value;
  int fd = socketOf(req);
  // A slow link paces the bytes sent from the first one asked for (a range may start deep in
  // the file), from the moment the body begins.
  struct Pace {
    std::chrono::steady_clock::time_point began;
    std::size_t from = 0;
    bool started = false;
  };
  auto pace = std::make_shared<Pace>();
  res.set_content_provider(
      size, type,
      [src, limit, stall, stallMs, drop, fd, bytesPerSecond, pace](std::size_t offset, std::size_t length,
                                                                   httplib::DataSink& sink) {
        if (offset >= limit) {
          // The announced length is not reached: returning false closes the connection, with a
          // TLS close first. A drop shuts the socket before, so the client sees the link go.
          if (stall) waitForClientToLeave(fd, stallMs);
          if (drop && fd >= 0) resetConnection(fd);
          return false;
        }
        std::size_t n = std::min({length, kChunkBytes, limit - offset});
        if (bytesPerSecond > 0) {
          // A slow link: pieces of a twentieth of a second's worth, each sent no sooner than
          // the rate allows.
          n = std::min(n, static_cast<std::size_t>(std::max<std::int64_t>(1, bytesPerSecond / 20)));
          if (!pace->started) *pace = {std::chrono::steady_clock::now(), offset, true};
          const auto sent = static_cast<std::int64_t>(offset - pace->from);
          const auto due = pace->began + std::chrono::microseconds(sent * 1000000 / bytesPerSecond);
          const auto wait =
              std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
          if (wait.count() > 0) sleepInterruptible(wait.count());
          if (gStopping) return false;
        }
        long got = src->read(offset, n);
        if (got <= 0) return false;
        return sink.write(src->buffer.data(), static_cast<std::size_t>(got));
      });
}

}  // namespace

void sleepInterruptible(std::int64_t ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!gStopping && std::chrono::steady_clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
  }
}

void dropConnection(const httplib::Request& req) {
  int fd = socketOf(req);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

std::string entityTag(const struct stat& st) {
  char buf[96];
  const auto ns = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                  static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  std::snprintf(buf, sizeof buf, "\"%llx-%llx-%llx\"", static_cast<unsigned long long>(st.st_size), ns,
                static_cast<unsigned long long>(st.st_ino));
  return buf;
}

std::string httpDate(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

bool serveFile(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& file,
               const std::optional<Fault>& fault) {
  auto src = std::make_shared<BodySource>();
  src->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (src->fd < 0) return false;
  struct stat st {};
  if (::fstat(src->fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Validators of this version of the file: a strong ETag (size, modification time to the
  // nanosecond, file number) and the modification time.
  const std::string etag = entityTag(st);
  const std::string modified = httpDate(st.st_mtim.tv_sec);
  const bool ignoreIfRange = fault && fault->kind == Fault::Kind::IgnoreIfRange;
  if (!ignoreIfRange || fault->value == Fault::ownValidators) {
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", modified);
  } else if (fault->value == Fault::weakETag) {
    res.set_header("ETag", "W/" + etag);
  }
  // If-Range: the range only while the file is the version the client holds, otherwise the
  // whole file (a 200). The request object is the library's own, not a constant.
  if (!req.ranges.empty() && req.has_header("If-Range") && !ignoreIfRange) {
    const std::string held = req.get_header_value("If-Range");
    if (held != etag && held != modified) const_cast<httplib::Request&>(req).ranges.clear();
  }
  // A range that starts past the end is answered 416 with the file's length (the server
  // library would send a 206 of a range that runs backwards).
  const auto size = static_cast<std::size_t>(st.st_size);
  if (req.ranges.size() == 1) {
    const auto [first, last] = req.ranges[0];
    if (first >= 0 ? static_cast<std::size_t>(first) >= size : last == 0) {
      const_cast<httplib::Request&>(req).ranges.clear();
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return true;
    }
  }
  serveSource(req, res, src, size, contentTypeFor(file), fault);
  return true;
}

void serveGarbage(const httplib::Request& req, httplib::Response& res, std::size_t size,
                  const std::string& contentType) {
  auto src = std::make_shared<BodySource>();
  src->garbage = true;
  serveSource(req, res, src, size, contentType, std::nullopt);
}

void serveStatus(httplib::Response& res, int status, const std::string& path) {
  res.status = status;
  // No body may follow these (the server library still announces a length of 0).
  if (status == 204 || status == 304) return;
  std::string text = "fault " + std::to_string(status) + "\n";
  if (status >= 300 && status < 400) res.set_header("Location", path);
  if (status == 206) {
    // The first half of a body twice as long, whatever range was asked for.
    res.set_header("Content-Range",
                   "bytes 0-" + std::to_string(text.size() - 1) + "/" + std::to_string(2 * text.size()));
  }
  res.set_content(text, "text/plain");
}

void serveText(const httplib::Request& req, httplib::Response& res, std::string text, const std::string& contentType,
               const std::optional<Fault>& fault) {
  auto src = std::make_shared<BodySource>();
  std::size_t size = text.size();
  src->text = std::move(text);
  serveSource(req, res, src, size, contentType, fault);
}

}  // namespace kh::server
