// The one request kahkeshan-reports reads: an HTTP/1.1 request on a connection of its own,
// read with every size and time bounded as it comes in. The server library the development
// server uses inflates compressed bodies before its size limit applies, reads chunked
// bodies and header blocks without a limit, and holds a thread per connection without a
// deadline; none of that can be set at run time in the version Debian ships, so the service
// reads the little it takes itself:
//   - the header block: at most maxHeaderBytes, else 431;
//   - any Content-Encoding: 415 before a byte of the body is read;
//   - the body, with a Content-Length or chunked (never both): at most maxBodyBytes of it
//     counted as read, else 413 at once; neither: 411;
//   - the whole request within deadline of its first byte, else 408.
// One request per connection: the answer says Connection: close and the connection ends.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace kh::reports {

struct HttpLimits {
  std::size_t maxHeaderBytes = 8192;
  std::size_t maxBodyBytes = 4096;
  std::chrono::milliseconds requestTimeout{10000};
};

struct HttpRequest {
  std::string method, path, contentType, body;  // path without the query
};

// Reads one request from the socket fd. Returns 0 with request filled when it came whole and
// within the limits, else the status to answer with (400, 404 for another path, 405, 408,
// 411, 413, 415, 431 or 501).
int readRequest(int fd, const HttpLimits& limits, HttpRequest& request);

// Writes a short answer with Connection: close, then ends the connection in order: the
// sending side closed first and what the client still sends drained (bounded), so an answer
// given before the body was read reaches the client rather than being lost in a reset.
void answerAndClose(int fd, int status, const std::string& body, std::chrono::milliseconds timeout);

const char* statusText(int status);

}  // namespace kh::reports
