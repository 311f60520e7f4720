#include "response_body.h"

#include <fcntl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "file_paths.h"

namespace khs {

std::atomic<bool> gStopping{false};

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

// Where the bytes of a body come from.
struct BodySource {
  int fd = -1;        // a file, read with pread
  std::string text;   // or a text in memory
  std::vector<char> buffer;
  ~BodySource() {
    if (fd >= 0) ::close(fd);
  }
  long read(std::size_t offset, std::size_t n) {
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

// Waits until the client closes its side (or sends anything), the stall bound passes or the
// server stops.
void waitForClientToLeave(int fd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxStallMs);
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

void serveSource(const httplib::Request& req, httplib::Response& res, std::shared_ptr<BodySource> src,
                 std::size_t size, const std::string& type, const std::optional<Fault>& fault) {
  std::size_t limit = size;
  bool stall = false;
  if (fault && fault->kind == Fault::Kind::Cut) limit = std::min(size, static_cast<std::size_t>(fault->value));
  if (fault && fault->kind == Fault::Kind::Stall) {
    stall = true;
    limit = size > 1 ? std::min(size - 1, static_cast<std::size_t>(kStallPrefixBytes)) : 0;
  }
  int fd = socketOf(req);
  res.set_content_provider(size, type, [src, limit, stall, fd](std::size_t offset, std::size_t length,
                                                                httplib::DataSink& sink) {
    if (offset >= limit) {
      // The announced length is not reached: returning false closes the connection.
      if (stall) waitForClientToLeave(fd);
      return false;
    }
    std::size_t n = std::min({length, kChunkBytes, limit - offset});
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

bool serveFile(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& file,
               const std::optional<Fault>& fault) {
  auto src = std::make_shared<BodySource>();
  src->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (src->fd < 0) return false;
  struct stat st {};
  if (::fstat(src->fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  serveSource(req, res, src, static_cast<std::size_t>(st.st_size), contentTypeFor(file), fault);
  return true;
}

void serveText(const httplib::Request& req, httplib::Response& res, std::string text,
               const std::string& contentType, const std::optional<Fault>& fault) {
  auto src = std::make_shared<BodySource>();
  std::size_t size = text.size();
  src->text = std::move(text);
  serveSource(req, res, src, size, contentType, fault);
}

}  // namespace khs
