// Network over libcurl's multi interface. The loop calls waitAndProcess between its
// scheduled items; curl_multi_poll waits there for the sockets, so data is taken as it
// arrives. Every callback of the caller is posted to the loop, never run inside a curl call.
#include "platform/network.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/net_errors.h"

namespace kh {

namespace {

// The limit is inclusive: a reply of exactly 1,048,576 bytes is kept, and the chunk that would go
// past it makes onReplyData refuse the data.
constexpr std::size_t kMaxReplyBytes = 1 << 20;  // form replies are short texts

// Several Network objects share this one global set-up; call_once also covers two of them being
// constructed on different threads.
void curlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Kind { Get, Post, Probe };

}  // namespace

// One transfer, shared between the caller, who holds it as a Transfer, and Impl::active. Curl
// holds raw pointers into it (errbuf, the callbacks' user pointer), so the Job must outlive its
// easy handle; the entry in active guarantees that even when the caller drops its own pointer.
struct Job final : Transfer {
  Network::Impl* owner = nullptr;  // set while the transfer is in flight
  Kind kind = Kind::Get;
  CURL* easy = nullptr;
  std::string url;
  std::string target;
  // Non-empty means this job has a part file on disk that it must still rename or delete.
  std::string part;
  int fd = -1;
  // The errno of a failed write to the part file; finish() uses it to tell a disk error from a
  // network one.
  int writeErrno = 0;
  TransferProgress prog;
  StreamCallbacks stream;
  PostCallbacks post;
  std::function<void(bool)> onReport;
  std::string reply;
  bool cancelled = false;
  bool progressQueued = false;
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Job() override { closeAndRemovePart(); }
  const TransferProgress& progress() const override { return prog; }
  void cancel() override;

  // Can be called repeatedly: fd goes back to -1 and part is emptied, so a second call, such as
  // the one from the destructor, does nothing.
  void closeAndRemovePart() {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
    if (!part.empty()) {
      // The error_code form does not throw on a failed removal, which matters because the
      // destructor runs this.
      std::error_code ec;
      std::filesystem::remove(part, ec);
      part.clear();
    }
  }
};

struct Network::Impl {
  Impl(EventLoop& l, Options o) : loop(l), opts(std::move(o)) {
    curlGlobalInit();
    multi = curl_multi_init();
  }
  ~Impl() {
    for (auto& [easy, job] : active) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      // The caller may still hold the job after the network is gone. With owner null, a later
      // cancel() does not reach into the destroyed Impl.
      job->easy = nullptr;
      job->owner = nullptr;
      job->closeAndRemovePart();
    }
    active.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  EventLoop& loop;
  Options opts;
  CURLM* multi = nullptr;
  bool isOnline = true;
  std::map<CURL*, std::shared_ptr<Job>> active;
  std::vector<std::pair<std::string, std::function<void()>>> listeners;
  std::shared_ptr<int> alive = std::make_shared<int>(0);  // posted events check it
  // Events posted but not yet run; they keep busy() true after the transfer itself has left
  // active.
  int pendingPosts = 0;

  // Posts fn to the loop; busy() stays true until it has run. Events still queued when
  // the network is destroyed do nothing.
  void postEvent(std::function<void()> fn) {
    ++pendingPosts;
    // The token expires together with Impl, so the lambda must test it before it touches this.
    std::weak_ptr<int> token = alive;
    loop.post([this, token, fn = std::move(fn)] {
      if (token.expired()) return;
      --pendingPosts;
      fn();
    });
  }

  // Marks the job failed at once but tells the caller later, from the loop. A progress event
  // already queued sees the flag and stays silent, and a cancel() made before the event runs
  // suppresses the failure callback too.
  void postFailure(const std::shared_ptr<Job>& job, std::string error) {
    job->prog.failed = true;
    postEvent([job, error = std::move(error)] {
      if (job->cancelled) return;
      switch (job->kind) {
        case Kind::Get:
          if (job->stream.onFailure) job->stream.onFailure(error);
          break;
        case Kind::Post:
          if (job->post.onFailure) job->post.onFailure(error);
          break;
        case Kind::Probe:
          if (job->onReport) job->onReport(false);
          break;
      }
    });
  }

  void queueProgress(const std::shared_ptr<Job>& job) {
    // Merges progress reports: while one event is queued, further data only updates prog. Three
    // chunks of 1,000 bytes arriving before the loop runs the event give one onProgress call
    // showing 3,000 more bytes.
    if (job->progressQueued || !job->stream.onProgress) return;
    job->progressQueued = true;
    postEvent([job] {
      // Cleared before the callback and before the early return, so that the next data can queue a
      // new event.
      job->progressQueued = false;
      if (job->cancelled || job->prog.failed) return;
      job->stream.onProgress(job->prog);
    });
  }

  static std::size_t onFileData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    std::size_t total = size * count;
    std::size_t done = 0;
    // write() may take less than it was given. Of 16,384 bytes it might take 10,000; the next
    // round then writes the other 6,384 from offset 10,000. EINTR repeats the same piece.
    while (done < total) {
      ssize_t n = ::write(job->fd, data + done, total - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        job->writeErrno = errno;
        return 0;  // curl fails the transfer with a write error
      }
      done += static_cast<std::size_t>(n);
    }
    job->prog.bytesLoaded += static_cast<std::int64_t>(total);
    if (job->owner) job->owner->queueProgressOf(job);
    return total;
  }

  static std::size_t onReplyData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    std::size_t total = size * count;
    // Returning a count other than total makes curl end the transfer with a write error, so an
    // oversized reply ends in onFailure and not in a truncated onComplete.
    if (job->reply.size() + total > kMaxReplyBytes) return 0;
    job->reply.append(data, total);
    return total;
  }

  static int onXfer(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
    auto* job = static_cast<Job*>(user);
    // dltotal is 0 while the length is unknown, so bytesTotal stays as it was. Comparing with the
    // stored value avoids queueing an event on each of curl's frequent calls.
    if (dltotal > 0 && job->prog.bytesTotal != dltotal) {
      job->prog.bytesTotal = dltotal;
      if (job->owner) job->owner->queueProgressOf(job);
    }
    // Any other value than 0 could make curl abort the transfer.
    return 0;
  }

  // Curl's callbacks have just a raw pointer; the lookup gives the shared_ptr that the posted
  // event needs to keep the job alive.
  void queueProgressOf(Job* raw) {
    auto it = active.find(raw->easy);
    if (it != active.end()) queueProgress(it->second);
  }

  // Sets the options common to all three kinds of transfer. A timeoutMs of 0 sets no limit on the
  // total time, leaving the connect timeout and the stall limit. Returns null if curl cannot
  // create a handle.
  CURL* makeEasy(Job& job, long timeoutMs) {
    CURL* e = curl_easy_init();
    if (!e) return nullptr;
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errbuf);
    // Keeps curl from using signals for its timeouts, which would interfere with a program that
    // has several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http");
    // The asterisk matches every host, so proxies named in environment variables are not used
    // either.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate was issued for the host in the URL.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!opts.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, opts.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opts.connectTimeoutMs));
    if (timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of 1 byte per second this ends a stalled transfer. The division
    // drops fractions: 2,500 ms gives 2 s, and 500 ms would give 0, which turns the check off,
    // hence the minimum of 1.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(opts.stallTimeoutMs / 1000)));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, opts.receiveBufferBytes);
    return e;
  }

  void start(const std::shared_ptr<Job>& job) {
    CURLMcode rc = curl_multi_add_handle(multi, job->easy);
    if (rc != CURLM_OK) {
      // The multi handle did not take the easy handle, so it is freed here directly; detach() is
      // for handles that were added.
      curl_easy_cleanup(job->easy);
      job->easy = nullptr;
      job->closeAndRemovePart();
      postFailure(job, std::string("cannot start transfer: ") + curl_multi_strerror(rc));
      return;
    }
    job->owner = this;
    active[job->easy] = job;
  }

  // Takes the job out of curl; its part file stays until the caller decides.
  void detach(const std::shared_ptr<Job>& job) {
    // Callers must pass their own shared_ptr, not a reference to the map's entry: the erase below
    // destroys that entry while job is still in use. The handle leaves the multi before it is
    // freed, as curl requires.
    if (!job->easy) return;
    curl_multi_remove_handle(multi, job->easy);
    active.erase(job->easy);
    curl_easy_cleanup(job->easy);
    job->easy = nullptr;
    job->owner = nullptr;
  }

  void finish(const std::shared_ptr<Job>& job, CURLcode result) {
    long status = 0;
    // Status and error text are read before detach(), which frees the easy handle.
    curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
    std::string detail = job->errbuf;
    detach(job);

    if (job->kind == Kind::Probe) {
      // Any HTTP answer proves the server can be reached, so a 404 or 500 counts as true even
      // though it is an error for the other kinds.
      bool reachable = result == CURLE_OK || status > 0;
      postEvent([job, reachable] {
        if (!job->cancelled && job->onReport) job->onReport(reachable);
      });
      return;
    }

    if (job->kind == Kind::Post) {
      if (result != CURLE_OK || status >= 400) {
        postFailure(job, net::describeFailure(result, status, detail));
        return;
      }
      postEvent([job, status] {
        if (!job->cancelled && job->post.onComplete) job->post.onComplete(status, job->reply);
      });
      return;
    }

    // A stream: success only when every byte is on disk and the name is in place.
    std::string error;
    // CURLE_WRITE_ERROR alone says little; the saved errno gives the real cause, such as a full
    // disk.
    if (result == CURLE_WRITE_ERROR && job->writeErrno != 0) {
      error = "cannot write " + job->part + ": " + std::strerror(job->writeErrno);
    } else if (result != CURLE_OK || status >= 400) {
      error = net::describeFailure(result, status, detail);
    } else {
      int fd = job->fd;
      job->fd = -1;
      if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot write " + job->part + ": " + std::strerror(errno);
      } else {
        std::error_code ec;
        // The part file lies in the target's own folder, so this is a plain rename that replaces
        // an older target in one step. Until then the older file stays untouched.
        std::filesystem::rename(job->part, job->target, ec);
        if (ec) error = "cannot move " + job->part + " into place: " + ec.message();
        else job->part.clear();
      }
    }
    if (!error.empty()) {
      job->closeAndRemovePart();
      postFailure(job, error);
      return;
    }
    job->prog.finished = true;
    // If no length was announced the total is still 0; the final count fills it in, so a finished
    // job shows 5,000 of 5,000 and not 5,000 of 0.
    if (job->prog.bytesTotal == 0) job->prog.bytesTotal = job->prog.bytesLoaded;
    std::string path = job->target;
    postEvent([job, path] {
      if (!job->cancelled && job->stream.onComplete) job->stream.onComplete(path);
    });
  }

  void failAllInFlight(const std::string& error) {
    // Works on a copy, because detach() erases from active during the loop.
    auto jobs = active;
    for (auto& [easy, job] : jobs) {
      detach(job);
      job->closeAndRemovePart();
      postFailure(job, error);
    }
  }
};

void Job::cancel() {
  if (cancelled) return;
  // Set first: events already posted for this job check the flag when they run and then call
  // nothing.
  cancelled = true;
  if (owner) {
    Network::Impl* impl = owner;
    auto it = impl->active.find(easy);
    if (it != impl->active.end()) {
      auto self = it->second;  // keeps this alive through detach
      impl->detach(self);
    }
  }
  // Also reached when the job is no longer in flight. After a completed download part is empty, so
  // the finished target file is kept.
  closeAndRemovePart();
}

Network::Network(EventLoop& loop, Options options) : impl_(std::make_unique<Impl>(loop, std::move(options))) {}

Network::~Network() = default;

// Returns a job in every case. Failures found here are posted too, so the caller holds the handle
// before any callback runs.
std::shared_ptr<Transfer> Network::get(const std::string& url, const std::string& targetPath,
                                       StreamCallbacks callbacks) {
  auto job = std::make_shared<Job>();
  job->kind = Kind::Get;
  job->url = url;
  job->target = targetPath;
  job->stream = std::move(callbacks);
  if (!impl_->isOnline) {
    impl_->postFailure(job, "network is offline");
    return job;
  }

  std::filesystem::path target(targetPath);
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) {
    impl_->postFailure(job, "cannot create folder " + target.parent_path().string() + ": " + ec.message());
    return job;
  }
  std::string part = targetPath + ".part";
  // O_TRUNC discards what an earlier run left in the part file: a download starts from the first
  // byte.
  job->fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (job->fd < 0) {
    impl_->postFailure(job, "cannot write " + part + ": " + std::strerror(errno));
    return job;
  }
  // Set only once the open succeeded, so a failed open does not lead to deleting a file this job
  // did not create.
  job->part = part;

  job->easy = impl_->makeEasy(*job, 0);
  if (!job->easy) {
    job->closeAndRemovePart();
    impl_->postFailure(job, "cannot start transfer");
    return job;
  }
  // With a status of 400 or more curl fails the transfer, so the server's error page is not
  // written to the part file.
  curl_easy_setopt(job->easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(job->easy, CURLOPT_WRITEFUNCTION, &Impl::onFileData);
  curl_easy_setopt(job->easy, CURLOPT_WRITEDATA, job.get());
  // Curl calls the transfer-info function only when its progress meter is not switched off.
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
    impl_->postFailure(job, "network is offline");
    return job;
  }
  job->easy = impl_->makeEasy(*job, 0);
  if (!job->easy) {
    impl_->postFailure(job, "cannot start transfer");
    return job;
  }
  std::string body;
  for (const auto& [name, value] : fields) {
    // Escaping keeps separators inside a value from splitting the form: the field q with the value
    // "a b&c" becomes q=a%20b%26c.
    char* n = curl_easy_escape(job->easy, name.data(), static_cast<int>(name.size()));
    char* v = curl_easy_escape(job->easy, value.data(), static_cast<int>(value.size()));
    if (!body.empty()) body += '&';
    body += n ? n : "";
    body += '=';
    body += v ? v : "";
    curl_free(n);
    curl_free(v);
  }
  // The size must be set before COPYPOSTFIELDS, which copies that many bytes. The copy is needed
  // because body is gone when this method returns, long before the transfer ends.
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
  if (!impl_->isOnline) {
    impl_->postFailure(job, "network is offline");
    return job;
  }
  job->easy = impl_->makeEasy(*job, impl_->opts.probeTimeoutMs);
  if (!job->easy) {
    impl_->postFailure(job, "cannot start probe");
    return job;
  }
  // Overrides the value from makeEasy(), so that connecting cannot outlast the probe: with 10,000
  // ms for connecting and 3,000 ms for the probe, 3,000 is used.
  curl_easy_setopt(job->easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::min(impl_->opts.connectTimeoutMs, impl_->opts.probeTimeoutMs)));
  // Asks for the headers alone; that is why no write function is set.
  curl_easy_setopt(job->easy, CURLOPT_NOBODY, 1L);
  impl_->start(job);
  return job;
}

void Network::setOnline(bool online) {
  if (impl_->isOnline == online) return;
  impl_->isOnline = online;
  // The flag is already false here, so a new request is refused from now on. The failures are
  // posted ahead of the listeners' event below.
  if (!online) impl_->failAllInFlight("network is offline");
  Impl* impl = impl_.get();
  impl_->postEvent([impl] {
    auto listeners = impl->listeners;  // a listener may add or remove listeners
    for (auto& [name, fn] : listeners) {
      if (fn) fn();
    }
  });
}

bool Network::online() const { return impl_->isOnline; }

void Network::addChangeListener(const std::string& name, std::function<void()> fn) {
  // The first registration of a name wins; a second one is ignored, and its fn is dropped.
  for (auto& [n, f] : impl_->listeners) {
    if (n == name) return;
  }
  impl_->listeners.emplace_back(name, std::move(fn));
}

void Network::removeChangeListener(const std::string& name) {
  auto& l = impl_->listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& e) { return e.first == name; }), l.end());
}

// Stays true while callbacks are still waiting in the loop, even with no transfer left.
bool Network::busy() const { return !impl_->active.empty() || impl_->pendingPosts > 0; }

void Network::waitAndProcess(int maxWaitMs) {
  Impl& d = *impl_;
  int running = 0;
  // Starts newly added transfers, so that the poll below has their sockets to wait for. With
  // maxWaitMs of 0 this is the only pass, and nothing blocks.
  curl_multi_perform(d.multi, &running);
  if (maxWaitMs > 0) {
    curl_multi_poll(d.multi, nullptr, 0, maxWaitMs, nullptr);
    curl_multi_perform(d.multi, &running);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(d.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = d.active.find(msg->easy_handle);
    if (it == d.active.end()) continue;
    // A copy, because finish() detaches the job and so erases the map entry. The result is
    // likewise passed by value: msg is no longer valid once its handle is removed.
    auto job = it->second;
    d.finish(job, msg->data.result);
  }
}

}  // namespace kh
