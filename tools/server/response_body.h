// Response bodies of the development server: files are streamed in chunks from disk (never
// read whole), small texts from memory, garbage made up as it is sent; a cut, drop or stall
// fault shapes what is sent.
#pragma once
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/server/fault.h"

namespace kh::server {

// Set when the server is stopping, so stalls and delays end early.
extern std::atomic<bool> gStopping;

// Streams the file with its full Content-Length. Returns false if it cannot be opened.
bool serveFile(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& file,
               const std::optional<Fault>& fault);
void serveText(const httplib::Request& req, httplib::Response& res, std::string text, const std::string& contentType,
               const std::optional<Fault>& fault);
// size pseudo-random bytes, the same on every request, with the given type: a garbage body.
void serveGarbage(const httplib::Request& req, httplib::Response& res, std::size_t size,
                  const std::string& contentType);
// The answer of a status fault, with the headers that status calls for: none and no body for
// 204 and 304, a Location (path itself, without the fault) for the other 3xx, and for 206 a
// Content-Range of the first half of a body twice as long, whatever range was asked for.
void serveStatus(httplib::Response& res, int status, const std::string& path);

// Sleeps up to ms, returning early when the server stops.
void sleepInterruptible(std::int64_t ms);
// Closes the request's connection at once, so the client gets no answer at all.
void dropConnection(const httplib::Request& req);

}  // namespace kh::server
