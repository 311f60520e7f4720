// Network through libcurl's multi interface, driven by the event loop: HTTPS GET streams
// to a file with progress, form POSTs, a reachability probe of one URL and the device's
// network-change event. Every TLS peer is verified against the configured CA file.
// Completions and failures arrive as loop events, never inside the call that started them.
//
// A download may be resumable: its bytes go to a part file under a stable name, which a
// cut transfer leaves behind with the server's validator, and the next download to that
// part file (in this run or a later one) asks only for the rest, with If-Range, so a server
// whose file changed answers with the whole new file instead.
//
// A transfer that receives nothing for stallTimeoutMs fails ("timed out"): without it a
// link that stops sending but never closes would leave a download running for ever, a
// failure never reported.
//
// Only https addresses are taken. The proxy of the environment (https_proxy, HTTPS_PROXY,
// all_proxy, ALL_PROXY, with no_proxy / NO_PROXY) is used, except for loopback
// (127.0.0.1, localhost, ::1), which is always reached directly. Redirects are not
// followed.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "platform/base/transfer_progress.h"
#include "platform/loop/event_loop.h"
#include "platform/net/net_errors.h"

namespace kh {

class Worker;

struct StreamCallbacks {
  std::function<void(const TransferProgress&)> onProgress;  // optional
  std::function<void(const std::string& path)> onComplete;  // the file is in place
  std::function<void(const std::string& error)> onFailure;  // nothing was written
};

// Bytes first..last of a file (inclusive), for a GET of part of it.
struct ByteRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

struct GetOptions {
  // Runs on the worker thread on the complete part file, before it replaces the target:
  // false and why when it must not (the transfer then fails with why and the target is
  // untouched). It must be safe off the loop's thread and touch no app state.
  std::function<bool(const std::string& partPath, std::string& why)> verify;
  // Asks for these bytes only: then only a 206 that answers exactly this range counts.
  std::optional<ByteRange> range;
  // Resumable: the bytes go to this part file (its validator beside it) instead of a fresh
  // one. What it holds with a validator is continued: the request asks for the bytes from
  // the last one held on (that byte must match), with If-Range. A 206 of exactly that range
  // with the part file's validator (the same strong ETag, or the same Last-Modified where
  // the part file holds a date) continues the file; a 200 (the file changed) starts it over
  // from zero; a 206 without that validator or of another range (a server that ignores
  // If-Range) empties the part file and the same transfer asks for the whole file (one trace
  // line says why; progress starts again from zero); a 416 or a byte that does not match
  // drop the part file (the next try starts over). A transfer that fails or is cancelled keeps the part file and its
  // validator, when the answer had a validator (a strong ETag, else Last-Modified). While one transfer writes a part
  // file, another one to the same part file starts fresh in a file of its own. Not with range.
  std::string resumePath;
  // Runs on the loop's thread when the answer is the one asked for, before its first byte
  // is written, with the bytes that are still to come, when the answer announces its
  // length: false and why refuse them (the transfer fails with why; nothing is written).
  std::function<bool(std::int64_t bytes, std::string& why)> beforeWriting;
  // False: the complete file is renamed into place without being flushed to the device
  // first, nor the folder after. For a copy that may be lost, such as the banner, which is
  // fetched again at the next start: the flushes would keep the transfer from completing
  // for tens of milliseconds, far more when the disk is busy. A power cut soon after may
  // leave the old file in place, none, or a new one cut short, so whatever reads it checks
  // that it is whole (a picture decodes, or it is not shown).
  bool durable = true;
};

// Why a form POST failed: its kind, a short text ("connection refused", "HTTP 302") and the
// answer's status when one came (0 otherwise).
struct PostFailure {
  using Kind = net::FailureKind;
  Kind kind = Kind::Request;
  std::string text;
  long status = 0;
};

struct PostCallbacks {
  // A 2xx answer whose body came whole.
  std::function<void(long status, const std::string& body)> onComplete;
  std::function<void(const PostFailure& failure)> onFailure;
};

class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual const TransferProgress& progress() const = 0;
  virtual void cancel() = 0;  // no callback runs after cancel; the part file is removed
};

class Network : public IoSource {
 public:
  struct Options {
    std::string caFile;
    int connectTimeoutMs = 10000;
    int probeTimeoutMs = 3000;
    long receiveBufferBytes = 512 * 1024;
    // A transfer that receives nothing for this long fails ("timed out").
    int stallTimeoutMs = 30000;
    // Optional, on the loop's thread: a trace line of what a transfer did that its
    // callbacks do not tell (a part file discarded for an answer that could not continue it).
    std::function<void(const std::string& line)> trace;
  };

  // Makes durable and renames downloads on the given worker, which must outlive it.
  Network(EventLoop& loop, Worker& worker, Options options);
  // The same with a worker of its own.
  Network(EventLoop& loop, Options options);
  ~Network() override;

  // Streams url to a part file of its own beside targetPath (<target>.part-XXXXXX; parents
  // are created). Success is only a 200 (or, for a range, a 206 of exactly that range)
  // whose body came whole (as long as announced) and passed options.verify; the part file
  // is then flushed to disk (unless options.durable is false), renamed to targetPath and
  // the folder flushed, on the worker.
  // Anything else is a failure: the part file is removed and the target is untouched.
  std::shared_ptr<Transfer> get(const std::string& url, const std::string& targetPath, StreamCallbacks callbacks,
                                GetOptions options = {});
  // URL-encoded form POST, the fields in the given order. Only a 2xx answer whose body came
  // as long as announced completes it; any other status (a redirect included: it is never
  // followed) or a cut, refused or unverified connection is a failure.
  std::shared_ptr<Transfer> postForm(const std::string& url,
                                     const std::vector<std::pair<std::string, std::string>>& fields,
                                     PostCallbacks callbacks);
  // One report: reachable when the server answers HTTP at all (any status).
  std::shared_ptr<Transfer> probe(const std::string& url, std::function<void(bool reachable)> onReport);

  // Headless control of the device's network: while off, every request fails and every
  // probe reports unreachable. Each change raises the network-change event.
  void setOnline(bool online);
  bool online() const;
  // Network-change event listeners, keyed by name: adding the same name twice has no effect.
  void addChangeListener(const std::string& name, std::function<void()> fn);
  void removeChangeListener(const std::string& name);
  // Watches the machine's connectivity: each change of a link (up and running, or not) or of
  // a default route raises the network-change event, the kernel's burst of messages for one
  // change merged into one event (kChangeMergeMs on the loop's clock). False and why when
  // the kernel's messages cannot be read; no effect when already watching.
  bool watchConnectivity(std::string& error);
  static constexpr int kChangeMergeMs = 1000;

  // Removes a resumable part file and its validator, unless a transfer writes it (false).
  bool discardPart(const std::string& resumePath);
  // For transfers started after the call.
  void setStallTimeoutMs(int ms);

  bool busy() const override;
  void waitAndProcess(int maxWaitMs) override;
  void wake() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kh
