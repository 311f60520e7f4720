/*
 * Reads one HTTP/1.x request from a connected socket and writes one answer to it. readRequest
 * collects bytes through a Reader, parses the header block, refuses what it can from the headers
 * alone and only then takes the body, by its length or through readChunked. One deadline, fixed on
 * entry, covers all these reads. A result of 0 means a whole request, anything else is the HTTP
 * status to answer with. answerAndClose closes the descriptor, so it must be the last call on it.
 */
#include "tools/reports/http_request.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace kh::reports {

namespace {

using Clock = std::chrono::steady_clock;

// Negative, so a caller that tests for n <= 0 stops on it as on an end or an error, yet distinct
// from -1 so that Reader can tell a timeout apart.
constexpr long kTimedOut = -2;

// Reads what has come, waiting until the deadline: bytes read, 0 at the end, -1 on an
// error, kTimedOut once the deadline has come.
long readSome(int fd, char* to, std::size_t size, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew on each pass, so interruptions and slow bytes never extend the deadline. The
    // cast drops fractions: less than a whole millisecond left counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return kTimedOut;
    pollfd p{fd, POLLIN, 0};
    // Waits at most a second at a time; a wait that ends with nothing ready goes back to the
    // deadline check.
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const ssize_t n = recv(fd, to, size, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

// Sends all of data or returns false; after false some of it may already have gone out.
bool writeAll(int fd, const std::string& data, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE. A
    // short send only moves `sent` on, and the loop sends the rest.
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string lower(std::string s) {
  // The unsigned char cast is needed because tolower is undefined for negative values other than
  // EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::optional<std::size_t> number(const std::string& text, int base) {
  std::size_t n = 0;
  // Fifteen digits are at most 60 bits in hexadecimal, so with a 64-bit size_t the value cannot
  // overflow.
  if (text.empty() || text.size() > 15) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, base);
  // The whole text must be digits: "0x10" in base 16 stops at the x and is refused, as are signs
  // and inner spaces.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The bytes of a request as they come: what was read past the headers is kept for the body.
class Reader {
 public:
  Reader(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  // The bytes up to the first `end` (not included), reading at most `limit` of them; false on
  // a timeout, the end of the connection or `limit` passed (then overLimit()).
  bool until(const std::string& end, std::size_t limit, std::string& out) {
    for (;;) {
      const std::size_t at = buffer_.find(end, start_);
      // A terminator found too far on is not accepted but falls to the check below, which then
      // must hold: with limit 64 and a two-byte end found at 65, at least 67 bytes are buffered,
      // more than 66.
      if (at != std::string::npos && at - start_ <= limit) {
        out = buffer_.substr(start_, at - start_);
        start_ = at + end.size();
        return true;
      }
      // The allowance for `end` lets a text of exactly `limit` bytes wait for a terminator that
      // has only partly arrived.
      if (buffer_.size() - start_ > limit + end.size()) {
        overLimit_ = true;
        return false;
      }
      if (!more()) return false;
    }
  }
  // Exactly n bytes.
  bool take(std::size_t n, std::string& out) {
    while (buffer_.size() - start_ < n)
      if (!more()) return false;
    // Appends rather than replaces, which is how readChunked joins its chunks in one body.
    out.append(buffer_, start_, n);
    start_ += n;
    return true;
  }
  bool overLimit() const { return overLimit_; }
  bool timedOut() const { return timedOut_; }

 private:
  bool more() {
    // Drops what was already handed out, so the buffer holds unread bytes only. Offsets into
    // buffer_ taken before this call are no longer valid after it.
    if (start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    char chunk[2048];
    const long n = readSome(fd_, chunk, sizeof chunk, deadline_);
    if (n == kTimedOut) timedOut_ = true;
    // An end or an error sets neither flag, which is why callers answer 400 when timedOut() is
    // false.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  Clock::time_point deadline_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool overLimit_ = false, timedOut_ = false;
};

// A chunked body, every chunk counted against the limit as it is announced.
int readChunked(Reader& in, std::size_t limit, std::string& body) {
  for (;;) {
    std::string line;
    if (!in.until("\r\n", 64, line)) return in.timedOut() ? 408 : 400;
    // Anything after a semicolon is a chunk extension and is ignored: "1A;x" gives 26.
    const auto size = number(trimmed(line.substr(0, line.find(';'))), 16);
    if (!size) return 400;
    if (*size == 0) break;
    // Compared by subtraction so a huge announced size cannot wrap a sum. body never grows past
    // limit, so the difference does not go below zero; body must be empty on entry.
    if (*size > limit - body.size()) return 413;
    std::string end;
    // The two bytes after the data must be the chunk's own CRLF, or the announced size did not
    // match the data.
    if (!in.take(*size, body) || !in.take(2, end)) return in.timedOut() ? 408 : 400;
    if (end != "\r\n") return 400;
  }
  // Trailer lines, bounded like the headers, up to the empty line.
  for (std::size_t lines = 0;; ++lines) {
    std::string line;
    if (lines > 16 || !in.until("\r\n", 1024, line)) return in.timedOut() ? 408 : 400;
    if (line.empty()) return 0;
  }
}

}  // namespace

const char* statusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// Fills method and path before most refusals, so the caller can log them even when the status is
// not 0.
int readRequest(int fd, const HttpLimits& limits, HttpRequest& request) {
  Reader in(fd, Clock::now() + limits.requestTimeout);
  std::string head;
  if (!in.until("\r\n\r\n", limits.maxHeaderBytes, head)) return in.overLimit() ? 431 : in.timedOut() ? 408 : 400;
  // until() left out the terminator and with it the last line's CRLF. Putting it back means each
  // find in the loop below succeeds; with no headers, "POST /x HTTP/1.1" has lineEnd 16 and the
  // loop starts at 18, the size of head, and ends.
  head += "\r\n";
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  // First and last space: with a single space both are equal, with none both are npos, and either
  // case is refused.
  const std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1 || requestLine.compare(sp2 + 1, 7, "HTTP/1.") != 0) return 400;
  request.method = requestLine.substr(0, sp1);
  const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  request.path = target.substr(0, target.find('?'));

  std::optional<std::string> contentLength, transferEncoding;
  bool encoded = false, expectContinue = false;
  for (std::size_t at = lineEnd + 2; at < head.size(); at = lineEnd + 2) {
    lineEnd = head.find("\r\n", at);
    const std::string line = head.substr(at, lineEnd - at);
    const std::size_t colon = line.find(':');
    // A folded line or a name with spaces hides a header from one reader and not another.
    if (colon == std::string::npos || colon == 0 || line.find_first_of(" \t") < colon) return 400;
    const std::string name = lower(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
    std::optional<std::string>* once = name == "content-length"      ? &contentLength
                                       : name == "transfer-encoding" ? &transferEncoding
                                                                     : nullptr;
    // These two decide where the body ends, so a second copy is refused even when its value is the
    // same.
    if (once) {
      if (*once) return 400;
      *once = value;
    } else if (name == "content-encoding") {
      encoded = true;
    } else if (name == "content-type") {
      request.contentType = value;
    } else if (name == "expect") {
      expectContinue = lower(value) == "100-continue";
    }
  }
  // contract name: sendkarnameh.php
  if (request.path != "/sendkarnameh.php") return 404;
  if (request.method != "POST") return 405;
  // Nothing compressed is ever inflated: refused before a byte of the body is read.
  if (encoded) return 415;
  // Two statements of the body's length could disagree on where it ends.
  if (contentLength && transferEncoding) return 400;
  // Only the single coding "chunked" is read; a list such as "gzip, chunked" gets 501.
  if (transferEncoding && lower(*transferEncoding) != "chunked") return 501;
  std::optional<std::size_t> length;
  if (contentLength) {
    length = number(*contentLength, 10);
    if (!length) return 400;
    // Refused on the announced size, before any of the body is waited for.
    if (*length > limits.maxBodyBytes) return 413;
  } else if (!transferEncoding) {
    return 411;
  }
  // Sent only after all header checks, so a client that waits for it does not send a body that is
  // refused on its headers. The result is ignored: if the client is gone, the read below ends the
  // request.
  if (expectContinue) writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", Clock::now() + std::chrono::seconds(1));
  if (length) return in.take(*length, request.body) ? 0 : in.timedOut() ? 408 : 400;
  return readChunked(in, limits.maxBodyBytes, request.body);
}

void answerAndClose(int fd, int status, const std::string& body, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) + "\r\n";
  answer += "Content-Type: application/x-www-form-urlencoded\r\n";
  answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  if (writeAll(fd, answer, deadline)) {
    // Tells the client that the answer is complete while its own bytes can still be received.
    shutdown(fd, SHUT_WR);
    // What the client still sends (a body refused unread) is read and dropped, at most 64
    // KiB and one second, so closing does not reset the connection under the answer.
    char sink[4096];
    const auto drainUntil = std::min(deadline, Clock::now() + std::chrono::seconds(1));
    for (std::size_t drained = 0; drained < 65536;) {
      const long n = readSome(fd, sink, sizeof sink, drainUntil);
      if (n <= 0) break;
      drained += static_cast<std::size_t>(n);
    }
  }
  // Reached on every path, also when the answer could not be written.
  close(fd);
}

}  // namespace kh::reports
