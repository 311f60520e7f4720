// Network over libcurl's multi interface. The loop calls waitAndProcess between its
// scheduled items; curl_multi_poll waits there for the sockets, so data is taken as it
// arrives, and wake() (a post from another thread) ends the wait. Every callback of the
// caller is posted to the loop, never run inside a curl call. A download's bytes are written
// on the loop's thread; flushing them to the device, the check and the rename run on the
// worker. The connectivity watch's socket is polled with curl's sockets.
#include "platform/net/network.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/base/download_file.h"
#include "platform/loop/worker.h"
#include "platform/net/connectivity_watch.h"
#include "platform/net/net_errors.h"

namespace kh {

namespace {

constexpr std::size_t kMaxReplyBytes = 1 << 20;  // form replies are short texts
// Always reached directly, whatever the environment's proxy settings say.
constexpr const char* kLoopbackHosts = "127.0.0.1,localhost,::1";

void curlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Kind { Get, Post, Probe };

// The hosts that bypass the proxy: the environment's no_proxy list and loopback.
std::string noProxyHosts() {
  const char* env = std::getenv("no_proxy");
  if (!env || !*env) env = std::getenv("NO_PROXY");
  std::string list = env ? env : "";
  // "*" (every host) is only understood alone.
  std::string trimmed;
  for (char c : list)
    if (c != ' ' && c != '\t') trimmed += c;
  if (trimmed == "*") return "*";
  if (!trimmed.empty() && trimmed.back() != ',') trimmed += ',';
  return trimmed + kLoopbackHosts;
}

// The empty text when url is an https address, otherwise why it is not taken.
std::string refusedAddress(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return "out of memory";
  std::string why;
  char* scheme = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    why = "bad address: " + url;
  } else if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme || std::string(scheme) != "https") {
    why = "only https addresses are taken: " + url;
  }
  curl_free(scheme);
  curl_url_cleanup(u);
  return why;
}

// A header of the last answer, or the empty text.
std::string headerOf(CURL* easy, const char* name) {
  curl_header* h = nullptr;
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &h) != CURLHE_OK || !h || !h->value) return std::string();
  return h->value;
}

// The answer's validator, to be sent back with If-Range: a strong ETag, else Last-Modified.
std::string validatorOf(CURL* easy) {
  std::string etag = headerOf(easy, "ETag");
  if (etag.rfind("W/", 0) != 0 && DownloadFile::isSendableValidator(etag)) return etag;
  std::string date = headerOf(easy, "Last-Modified");
  return DownloadFile::isSendableValidator(date) ? date : std::string();
}

struct ContentRange {
  std::int64_t first = 0, last = 0, total = -1;  // total -1: "*"
};

// "bytes FIRST-LAST/TOTAL", nothing else.
std::optional<ContentRange> parseContentRange(const std::string& v) {
  const std::string prefix = "bytes ";
  if (v.rfind(prefix, 0) != 0) return std::nullopt;
  ContentRange r;
  const char* p = v.data() + prefix.size();
  const char* end = v.data() + v.size();
  auto num = [&](std::int64_t& out) {
    auto [q, ec] = std::from_chars(p, end, out);
    if (ec != std::errc() || q == p || out < 0) return false;
    p = q;
    return true;
  };
  if (!num(r.first) || p == end || *p++ != '-' || !num(r.last) || p == end || *p++ != '/') return std::nullopt;
  if (p != end && *p == '*' && p + 1 == end) return r;
  if (!num(r.total) || p != end || r.last < r.first || r.last >= r.total) return std::nullopt;
  return r;
}

}  // namespace

struct Job final : Transfer {
  Network::Impl* owner = nullptr;  // set while the network knows the transfer
  Kind kind = Kind::Get;
  CURL* easy = nullptr;
  std::string url;
  std::string target;
  std::shared_ptr<DownloadFile> file;
  GetOptions options;
  bool answerChecked = false;
  std::string refusedAnswer;  // why the answer was refused at its first body bytes
  std::string writeError;
  TransferProgress prog;
  StreamCallbacks stream;
  PostCallbacks post;
  std::function<void(bool)> onReport;
  std::string reply;
  bool replyTooLong = false;
  // A form POST's failure: its kind and the answer's status (0 when none came).
  net::FailureKind failureKind = net::FailureKind::Request;
  long failureStatus = 0;
  bool cancelled = false;
  bool progressQueued = false;
  char errbuf[CURL_ERROR_SIZE] = {};

  // Continuing a part file.
  std::string partKey;           // the resumable part file this transfer writes ("" none)
  std::int64_t resumeFrom = -1;  // the first byte asked for (the last one held), or -1
  char overlapByte = 0;          // that byte as the part file holds it
  bool overlapPending = false;   // the answer's first byte is still to be compared
  std::int64_t rangeTotal = -1;  // the whole file's length, from the 206's Content-Range
  std::int64_t base = 0;         // bytes of the file before this answer's body
  std::int64_t received = 0;     // bytes of this answer's body
  bool dropPart = false;         // what the part file holds cannot be continued
  curl_slist* headers = nullptr;

  ~Job() override {
    dropFile();
    curl_slist_free_all(headers);
  }
  const TransferProgress& progress() const override { return prog; }
  void cancel() override;

  // The download ends without placing its file: a fresh part file goes now; a resumable
  // one keeps what it holds, unless that cannot be continued.
  void dropFile() {
    if (file) {
      if (dropPart) file->discard();
      else file->keep();
    }
    file.reset();
  }
};

struct Network::Impl {
  Impl(EventLoop& l, Worker* w, Options o) : loop(l), opts(std::move(o)) {
    curlGlobalInit();
    multi = curl_multi_init();
    if (!w) {
      ownWorker = std::make_unique<Worker>(l);
      w = ownWorker.get();
    }
    worker = w;
  }
  ~Impl() {
    for (auto& [easy, job] : active) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      job->easy = nullptr;
      job->owner = nullptr;
      job->dropFile();
    }
    active.clear();
    // Files on the worker: let go, so nothing is renamed after this (a resumable part file
    // keeps what it holds, to be continued in the next run).
    for (auto& job : finishing) {
      job->owner = nullptr;
      job->dropFile();
    }
    finishing.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  EventLoop& loop;
  Options opts;
  std::unique_ptr<Worker> ownWorker;
  Worker* worker = nullptr;
  CURLM* multi = nullptr;
  bool isOnline = true;
  std::map<CURL*, std::shared_ptr<Job>> active;
  std::set<std::shared_ptr<Job>> finishing;  // downloads whose file is being placed
  std::vector<std::pair<std::string, std::function<void()>>> listeners;
  std::shared_ptr<int> alive = std::make_shared<int>(0);  // posted events check it
  int pendingPosts = 0;
  std::set<std::string> partsInUse;  // resumable part files a transfer writes
  std::unique_ptr<ConnectivityWatch> watch;
  bool changeMergePending = false;

  void raiseChange() {
    auto copy = listeners;  // a listener may add or remove listeners
    for (auto& [name, fn] : copy)
      if (fn) fn();
  }

  // A link or default route changed: one event after the merge window, for this change and
  // whatever else the kernel reports within it.
  void noteConnectivityChange() {
    if (changeMergePending) return;
    changeMergePending = true;
    std::weak_ptr<int> token = alive;
    loop.delay(Network::kChangeMergeMs, [this, token] {
      if (token.expired()) return;
      changeMergePending = false;
      raiseChange();
    });
  }

  void releasePart(Job& job) {
    if (job.partKey.empty()) return;
    partsInUse.erase(job.partKey);
    job.partKey.clear();
  }

  // Posts fn to the loop; busy() stays true until it has run. Events still queued when
  // the network is destroyed do nothing.
  void postEvent(std::function<void()> fn) {
    ++pendingPosts;
    std::weak_ptr<int> token = alive;
    loop.post([this, token, fn = std::move(fn)] {
      if (token.expired()) return;
      --pendingPosts;
      fn();
    });
  }

  void postFailure(const std::shared_ptr<Job>& job, net::FailureKind kind, std::string error, long status = 0) {
    job->failureKind = kind;
    job->failureStatus = status;
    postFailure(job, std::move(error));
  }

  void postFailure(const std::shared_ptr<Job>& job, std::string error) {
    job->prog.failed = true;
    postEvent([job, error = std::move(error)] {
      if (job->cancelled) return;
      switch (job->kind) {
        case Kind::Get:
          if (job->stream.onFailure) job->stream.onFailure(error);
          break;
        case Kind::Post:
          if (job->post.onFailure) job->post.onFailure(PostFailure{job->failureKind, error, job->failureStatus});
          break;
        case Kind::Probe:
          if (job->onReport) job->onReport(false);
          break;
      }
    });
  }

  void queueProgress(const std::shared_ptr<Job>& job) {
    if (job->progressQueued || !job->stream.onProgress) return;
    job->progressQueued = true;
    postEvent([job] {
      job->progressQueued = false;
      if (job->cancelled || job->prog.failed) return;
      job->stream.onProgress(job->prog);
    });
  }

  // Why the answer to a request that continues a part file is not one to write (empty when
  // it is). A 200 is the whole file again, a new version of it.
  static std::string continuationProblem(Job& job, long status) {
    if (status == 200) return std::string();
    if (status == 416) {
      job.dropPart = true;
      return "HTTP 416 to a range request";
    }
    if (status != 206) return "HTTP " + std::to_string(status) + " to a range request";
    const std::string got = headerOf(job.easy, "Content-Range");
    auto r = parseContentRange(got);
    if (!r || r->first != job.resumeFrom || r->total < 0 || r->last != r->total - 1) {
      job.dropPart = true;
      return got.empty() ? "HTTP 206 without a range" : "HTTP 206 with another range (" + got + ")";
    }
    // A server that ignored If-Range would send another version's bytes: its validator
    // tells.
    const std::string& held = job.file->validator();
    const std::string now = headerOf(job.easy, held.rfind('"', 0) == 0 ? "ETag" : "Last-Modified");
    if (!now.empty() && now != held) {
      job.dropPart = true;
      return "HTTP 206 of another version of the file";
    }
    job.rangeTotal = r->total;
    return std::string();
  }

  // Why an answer is not the one asked for (empty when it is).
  static std::string answerProblem(Job& job, long status) {
    if (job.resumeFrom >= 0) return continuationProblem(job, status);
    if (!job.options.range) {
      if (status == 200) return std::string();
      return "HTTP " + std::to_string(status);
    }
    if (status != 206) return "HTTP " + std::to_string(status) + " to a range request";
    const ByteRange& r = *job.options.range;
    std::string want = "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/";
    curl_header* h = nullptr;
    if (curl_easy_header(job.easy, "Content-Range", 0, CURLH_HEADER, -1, &h) != CURLHE_OK || !h || !h->value)
      return "HTTP 206 without a range";
    std::string got = h->value;
    if (got.rfind(want, 0) != 0) return "HTTP 206 with another range (" + got + ")";
    return std::string();
  }

  // Takes the answer's head, once, before anything of its body is written: why it is not
  // written (empty when it is). A resumable file starts over for a whole answer, or is
  // readied to be continued by the range asked for.
  static std::string acceptAnswer(Job& job, long status) {
    job.answerChecked = true;
    if (!job.file) return "no file";
    std::string problem = answerProblem(job, status);
    if (!problem.empty()) return problem;
    const bool continuing = job.resumeFrom >= 0 && status == 206;
    curl_off_t announced = -1;
    curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (job.options.beforeWriting && announced >= 0) {
      // The byte held already comes again and is not written.
      const std::int64_t coming = continuing ? std::max<curl_off_t>(0, announced - 1) : announced;
      std::string why;
      if (!job.options.beforeWriting(coming, why)) {
        // A whole answer would have replaced what the part file holds: it is of no use.
        if (!continuing) job.dropPart = true;
        return why.empty() ? "refused before writing" : why;
      }
    }
    if (!job.file->resumable()) return std::string();
    if (continuing) {
      job.base = job.resumeFrom;
      job.overlapPending = true;
      job.prog.resumedFrom = job.file->held();
      job.prog.bytesTotal = job.rangeTotal;
    } else if (!job.file->startOver(validatorOf(job.easy))) {
      return job.file->error();
    }
    return std::string();
  }

  static std::size_t onFileData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    std::size_t total = size * count;
    if (!job->answerChecked) {
      // Nothing of an answer that is not a success reaches the file.
      long status = 0;
      curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
      job->refusedAnswer = acceptAnswer(*job, status);
      if (!job->refusedAnswer.empty()) return 0;  // curl ends the transfer with a write error
    }
    std::size_t skip = 0;
    if (job->overlapPending && total > 0) {
      // The part file's last byte, asked for again: the same file goes on only if it matches.
      job->overlapPending = false;
      if (data[0] != job->overlapByte) {
        job->dropPart = true;
        job->refusedAnswer = "the part file does not match the server's file";
        return 0;
      }
      skip = 1;
    }
    if (!job->file || !job->file->append(data + skip, total - skip)) {
      job->writeError = job->file ? job->file->error() : "no file";
      return 0;
    }
    job->received += static_cast<std::int64_t>(total);
    job->prog.bytesLoaded = job->base + job->received;
    if (job->owner) job->owner->afterData(job);
    return total;
  }

  static std::size_t onReplyData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    std::size_t total = size * count;
    if (job->reply.size() + total > kMaxReplyBytes) {
      job->replyTooLong = true;
      return 0;
    }
    job->reply.append(data, total);
    return total;
  }

  static int onXfer(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
    auto* job = static_cast<Job*>(user);
    // The length of the answer that is written, not of one refused.
    if (dltotal > 0 && job->answerChecked && job->refusedAnswer.empty() &&
        job->prog.bytesTotal != job->base + dltotal) {
      job->prog.bytesTotal = job->base + dltotal;
      if (job->owner) job->owner->queueProgressOf(job);
    }
    return 0;
  }

  std::shared_ptr<Job> activeJob(Job* raw) {
    auto it = active.find(raw->easy);
    return it == active.end() ? nullptr : it->second;
  }

  void queueProgressOf(Job* raw) {
    if (auto job = activeJob(raw)) queueProgress(job);
  }

  void afterData(Job* raw) {
    auto job = activeJob(raw);
    if (!job) return;
    queueProgress(job);
    if (job->options.durable && job->file && job->file->needsEarlySync()) {
      std::shared_ptr<DownloadFile> file = job->file;
      worker->run([file]() -> std::function<void()> {
        file->syncSoFar();
        return nullptr;
      });
    }
  }

  CURL* makeEasy(Job& job, long timeoutMs) {
    CURL* e = curl_easy_init();
    if (!e) return nullptr;
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errbuf);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The proxy comes from the environment (curl reads it); this list replaces no_proxy.
    std::string noProxy = noProxyHosts();
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!opts.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, opts.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opts.connectTimeoutMs));
    if (timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(opts.stallTimeoutMs / 1000)));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, opts.receiveBufferBytes);
    return e;
  }

  void start(const std::shared_ptr<Job>& job) {
    CURLMcode rc = curl_multi_add_handle(multi, job->easy);
    if (rc != CURLM_OK) {
      curl_easy_cleanup(job->easy);
      job->easy = nullptr;
      releasePart(*job);
      job->dropFile();
      postFailure(job, std::string("cannot start transfer: ") + curl_multi_strerror(rc));
      return;
    }
    job->owner = this;
    active[job->easy] = job;
  }

  // Takes the job out of curl; its part file stays until the caller decides.
  void detach(const std::shared_ptr<Job>& job) {
    if (!job->easy) return;
    curl_multi_remove_handle(multi, job->easy);
    active.erase(job->easy);
    curl_easy_cleanup(job->easy);
    job->easy = nullptr;
    job->owner = nullptr;
    curl_slist_free_all(job->headers);
    job->headers = nullptr;
  }

  // Why a finished stream is not a success (empty when it is).
  std::string streamProblem(Job& job, CURLcode result, long status, const std::string& detail) {
    if (!job.refusedAnswer.empty()) return job.refusedAnswer;
    if (!job.writeError.empty()) return job.writeError;
    if (result == CURLE_OPERATION_TIMEDOUT) {
      // A stream has no time limit of its own: after the handshake, this is the stall limit.
      curl_off_t handshake = 0;
      curl_easy_getinfo(job.easy, CURLINFO_APPCONNECT_TIME_T, &handshake);
      if (handshake > 0)
        return "timed out: nothing received for " + std::to_string(std::max(1, opts.stallTimeoutMs / 1000)) + " s";
    }
    if (result != CURLE_OK) return net::describeFailure(result, status, detail);
    // Answers without a body (204, 304, an empty file) never reached the data callback.
    if (!job.answerChecked) {
      std::string refused = acceptAnswer(job, status);
      if (!refused.empty()) return refused;
    }
    curl_off_t announced = -1;
    curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    std::int64_t got = job.received;
    std::int64_t want = announced;
    if (job.options.range) want = job.options.range->last - job.options.range->first + 1;
    if (job.rangeTotal >= 0) want = job.rangeTotal - job.resumeFrom;
    if ((announced >= 0 && got != announced) || (want >= 0 && got != want))
      return "transfer cut short (" + std::to_string(got) + " of " + std::to_string(want) + " bytes)";
    if (!job.file->flush()) return job.file->error();
    if (job.rangeTotal >= 0 && job.file->size() != job.rangeTotal) {
      job.dropPart = true;
      return "part file holds " + std::to_string(job.file->size()) + " of " + std::to_string(job.rangeTotal) + " bytes";
    }
    return std::string();
  }

  void finish(const std::shared_ptr<Job>& job, CURLcode result) {
    long status = 0;
    curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
    std::string detail = job->errbuf;

    if (job->kind == Kind::Probe) {
      detach(job);
      bool reachable = result == CURLE_OK || status > 0;
      postEvent([job, reachable] {
        if (!job->cancelled && job->onReport) job->onReport(reachable);
      });
      return;
    }

    if (job->kind == Kind::Post) {
      curl_off_t announced = -1;
      curl_easy_getinfo(job->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      detach(job);
      // Only a 2xx whose body came as long as announced is a success; a redirect is an
      // answer of its own, never followed.
      if (job->replyTooLong) {
        postFailure(job, net::FailureKind::Answer, "reply too long", status);
      } else if (result != CURLE_OK) {
        postFailure(job, net::failureKindOf(result), net::describeFailure(result, status, detail), status);
      } else if (status < 200 || status > 299) {
        postFailure(job, net::FailureKind::Answer, "HTTP " + std::to_string(status), status);
      } else if (announced >= 0 && static_cast<curl_off_t>(job->reply.size()) != announced) {
        postFailure(job, net::FailureKind::Connection, "transfer cut short", status);
      } else {
        postEvent([job, status] {
          if (!job->cancelled && job->post.onComplete) job->post.onComplete(status, job->reply);
        });
      }
      return;
    }

    std::string error = streamProblem(*job, result, status, detail);
    detach(job);
    if (!error.empty()) {
      releasePart(*job);
      job->dropFile();
      postFailure(job, error);
      return;
    }
    // Every byte came: flushing, the check and the rename run on the worker.
    finishing.insert(job);
    job->owner = this;
    std::shared_ptr<DownloadFile> file = std::move(job->file);
    auto verify = job->options.verify;
    const bool durable = job->options.durable;
    std::weak_ptr<int> token = alive;
    worker->run([file, verify, durable] { return file->place(verify, durable); },
                [this, token, job](std::string placeError) {
                  if (token.expired()) return;
                  finishing.erase(job);
                  releasePart(*job);
                  job->owner = nullptr;
                  if (job->cancelled) return;
                  if (!placeError.empty()) {
                    job->prog.failed = true;
                    if (job->stream.onFailure) job->stream.onFailure(placeError);
                    return;
                  }
                  job->prog.finished = true;
                  if (job->prog.bytesTotal == 0) job->prog.bytesTotal = job->prog.bytesLoaded;
                  if (job->stream.onComplete) job->stream.onComplete(job->target);
                });
    job->file = file;  // kept, so that cancel() can still discard it
  }

  void failAllInFlight(const std::string& error) {
    auto jobs = active;
    for (auto& [easy, job] : jobs) {
      detach(job);
      releasePart(*job);
      job->dropFile();
      postFailure(job, net::FailureKind::Connection, error);
    }
  }
};

void Job::cancel() {
  if (cancelled) return;
  cancelled = true;
  if (owner) {
    Network::Impl* impl = owner;
    auto self = impl->activeJob(this);  // keeps this alive through detach
    if (self) impl->detach(self);
    impl->releasePart(*this);
  }
  dropFile();
}

Network::Network(EventLoop& loop, Worker& worker, Options options)
    : impl_(std::make_unique<Impl>(loop, &worker, std::move(options))) {}

Network::Network(EventLoop& loop, Options options) : impl_(std::make_unique<Impl>(loop, nullptr, std::move(options))) {}

Network::~Network() {
  if (impl_->loop.ioSource() == this) impl_->loop.setIoSource(nullptr);
}

std::shared_ptr<Transfer> Network::get(const std::string& url, const std::string& targetPath, StreamCallbacks callbacks,
                                       GetOptions options) {
  auto job = std::make_shared<Job>();
  job->kind = Kind::Get;
  job->url = url;
  job->target = targetPath;
  job->stream = std::move(callbacks);
  job->options = std::move(options);
  if (!impl_->isOnline) {
    impl_->postFailure(job, "network is offline");
    return job;
  }
  std::string error = refusedAddress(url);
  if (error.empty() && job->options.range &&
      (job->options.range->first < 0 || job->options.range->last < job->options.range->first))
    error = "bad byte range";
  if (error.empty() && job->options.range && !job->options.resumePath.empty()) error = "a byte range is not resumed";
  if (!error.empty()) {
    impl_->postFailure(job, error);
    return job;
  }
  if (!job->options.resumePath.empty()) {
    std::string key = std::filesystem::path(job->options.resumePath).lexically_normal().string();
    // A part file another transfer writes is left to it: this one starts fresh. One that
    // cannot be opened (a link planted at its name) is left alone.
    if (!impl_->partsInUse.count(key)) {
      std::string why;
      job->file = DownloadFile::openPart(targetPath, job->options.resumePath, why);
      if (job->file) {
        job->partKey = key;
        impl_->partsInUse.insert(key);
      }
    }
  }
  if (!job->file) job->file = DownloadFile::create(targetPath, error);
  if (!job->file) {
    impl_->postFailure(job, error);
    return job;
  }

  job->easy = impl_->makeEasy(*job, 0);
  if (!job->easy) {
    impl_->releasePart(*job);
    job->dropFile();
    impl_->postFailure(job, "cannot start transfer");
    return job;
  }
  if (job->options.range) {
    std::string r = std::to_string(job->options.range->first) + "-" + std::to_string(job->options.range->last);
    curl_easy_setopt(job->easy, CURLOPT_RANGE, r.c_str());
  }
  DownloadFile& file = *job->file;
  if (file.resumable() && file.held() > 0 && !file.validator().empty()) {
    // From the last byte held on: the range is never empty (a file held whole is answered
    // with its last byte), and that byte shows the part file is the start of this file.
    if (std::optional<char> last = file.lastHeldByte()) {
      job->resumeFrom = file.held() - 1;
      job->overlapByte = *last;
      curl_easy_setopt(job->easy, CURLOPT_RANGE, (std::to_string(job->resumeFrom) + "-").c_str());
      job->headers = curl_slist_append(nullptr, ("If-Range: " + file.validator()).c_str());
      curl_easy_setopt(job->easy, CURLOPT_HTTPHEADER, job->headers);
    }
  }
  curl_easy_setopt(job->easy, CURLOPT_WRITEFUNCTION, &Impl::onFileData);
  curl_easy_setopt(job->easy, CURLOPT_WRITEDATA, job.get());
  curl_easy_setopt(job->easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(job->easy, CURLOPT_XFERINFOFUNCTION, &Impl::onXfer);
  curl_easy_setopt(job->easy, CURLOPT_XFERINFODATA, job.get());
  impl_->start(job);
  return job;
}

std::shared_ptr<Transfer> Network::postForm(const std::string& url,
                                            const std::vector<std::pair<std::string, std::string>>& fields,
                                            PostCallbacks callbacks) {
  auto job = std::make_shared<Job>();
  job->kind = Kind::Post;
  job->url = url;
  job->post = std::move(callbacks);
  if (!impl_->isOnline) {
    impl_->postFailure(job, net::FailureKind::Connection, "network is offline");
    return job;
  }
  if (std::string error = refusedAddress(url); !error.empty()) {
    impl_->postFailure(job, net::FailureKind::Request, error);
    return job;
  }
  job->easy = impl_->makeEasy(*job, 0);
  if (!job->easy) {
    impl_->postFailure(job, net::FailureKind::Request, "cannot start transfer");
    return job;
  }
  std::string body;
  for (const auto& [name, value] : fields) {
    char* n = curl_easy_escape(job->easy, name.data(), static_cast<int>(name.size()));
    char* v = curl_easy_escape(job->easy, value.data(), static_cast<int>(value.size()));
    if (!body.empty()) body += '&';
    body += n ? n : "";
    body += '=';
    body += v ? v : "";
    curl_free(n);
    curl_free(v);
  }
  curl_easy_setopt(job->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(job->easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  curl_easy_setopt(job->easy, CURLOPT_WRITEFUNCTION, &Impl::onReplyData);
  curl_easy_setopt(job->easy, CURLOPT_WRITEDATA, job.get());
  impl_->start(job);
  return job;
}

std::shared_ptr<Transfer> Network::probe(const std::string& url, std::function<void(bool reachable)> onReport) {
  auto job = std::make_shared<Job>();
  job->kind = Kind::Probe;
  job->url = url;
  job->onReport = std::move(onReport);
  if (!impl_->isOnline || !refusedAddress(url).empty()) {
    impl_->postFailure(job, "unreachable");
    return job;
  }
  job->easy = impl_->makeEasy(*job, impl_->opts.probeTimeoutMs);
  if (!job->easy) {
    impl_->postFailure(job, "cannot start probe");
    return job;
  }
  curl_easy_setopt(job->easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::min(impl_->opts.connectTimeoutMs, impl_->opts.probeTimeoutMs)));
  curl_easy_setopt(job->easy, CURLOPT_NOBODY, 1L);
  impl_->start(job);
  return job;
}

void Network::setOnline(bool online) {
  if (impl_->isOnline == online) return;
  impl_->isOnline = online;
  if (!online) impl_->failAllInFlight("network is offline");
  Impl* impl = impl_.get();
  impl_->postEvent([impl] { impl->raiseChange(); });
}

bool Network::watchConnectivity(std::string& error) {
  if (impl_->watch) return true;
  impl_->watch = ConnectivityWatch::open(error);
  return impl_->watch != nullptr;
}

bool Network::discardPart(const std::string& resumePath) {
  if (impl_->partsInUse.count(std::filesystem::path(resumePath).lexically_normal().string())) return false;
  DownloadFile::removePart(resumePath);
  return true;
}

void Network::setStallTimeoutMs(int ms) { impl_->opts.stallTimeoutMs = ms; }

bool Network::online() const { return impl_->isOnline; }

void Network::addChangeListener(const std::string& name, std::function<void()> fn) {
  for (auto& [n, f] : impl_->listeners) {
    if (n == name) return;
  }
  impl_->listeners.emplace_back(name, std::move(fn));
}

void Network::removeChangeListener(const std::string& name) {
  auto& l = impl_->listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& e) { return e.first == name; }), l.end());
}

bool Network::busy() const { return !impl_->active.empty() || !impl_->finishing.empty() || impl_->pendingPosts > 0; }

void Network::wake() { curl_multi_wakeup(impl_->multi); }

void Network::waitAndProcess(int maxWaitMs) {
  Impl& d = *impl_;
  int running = 0;
  curl_multi_perform(d.multi, &running);
  if (maxWaitMs > 0) {
    curl_waitfd extra{};
    unsigned extras = 0;
    if (d.watch) {
      extra.fd = d.watch->fd();
      extra.events = CURL_WAIT_POLLIN;
      extras = 1;
    }
    curl_multi_poll(d.multi, extras ? &extra : nullptr, extras, maxWaitMs, nullptr);
    curl_multi_perform(d.multi, &running);
  }
  if (d.watch && d.watch->readChanges()) d.noteConnectivityChange();
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(d.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = d.active.find(msg->easy_handle);
    if (it == d.active.end()) continue;
    auto job = it->second;
    d.finish(job, msg->data.result);
  }
}

}  // namespace kh
