// The network's multi loop. The event loop calls waitAndProcess between its scheduled
// items; curl_multi_poll waits there for the sockets, so data is taken as it arrives, and
// wake() (a post from another thread) ends the wait. Every callback of the caller is posted
// to the loop, never run inside a curl call. A download's bytes are written on the loop's
// thread; flushing them to the device, the check and the rename run on the worker. The
// connectivity watch's socket is polled with curl's sockets.
#include <algorithm>
#include <mutex>

#include "platform/net/transfer_job.h"

namespace kh {

namespace {

constexpr std::size_t kMaxReplyBytes = 1 << 20;  // form replies are short texts

void curlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Network::Impl::Impl(EventLoop& l, Worker* w, Options o) : loop(l), opts(std::move(o)) {
  curlGlobalInit();
  multi = curl_multi_init();
  if (!w) {
    ownWorker = std::make_unique<Worker>(l);
    w = ownWorker.get();
  }
  worker = w;
}

Network::Impl::~Impl() {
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

void Network::Impl::raiseChange() {
  auto copy = listeners;  // a listener may add or remove listeners
  for (auto& [name, fn] : copy)
    if (fn) fn();
}

void Network::Impl::noteConnectivityChange() {
  if (changeMergePending) return;
  changeMergePending = true;
  std::weak_ptr<int> token = alive;
  loop.delay(Network::kChangeMergeMs, [this, token] {
    if (token.expired()) return;
    changeMergePending = false;
    raiseChange();
  });
}

void Network::Impl::releasePart(Job& job) {
  if (job.partKey.empty()) return;
  partsInUse.erase(job.partKey);
  job.partKey.clear();
}

void Network::Impl::postEvent(std::function<void()> fn) {
  ++pendingPosts;
  std::weak_ptr<int> token = alive;
  loop.post([this, token, fn = std::move(fn)] {
    if (token.expired()) return;
    --pendingPosts;
    fn();
  });
}

void Network::Impl::postFailure(const std::shared_ptr<Job>& job, net::FailureKind kind, std::string error,
                                long status) {
  job->failureKind = kind;
  job->failureStatus = status;
  postFailure(job, std::move(error));
}

void Network::Impl::postFailure(const std::shared_ptr<Job>& job, std::string error) {
  job->prog.failed = true;
  postEvent([job, error = std::move(error)] {
    if (job->cancelled) return;
    switch (job->kind) {
      case JobKind::Get:
        if (job->stream.onFailure) job->stream.onFailure(error);
        break;
      case JobKind::Post:
        if (job->post.onFailure) job->post.onFailure(PostFailure{job->failureKind, error, job->failureStatus});
        break;
      case JobKind::Probe:
        if (job->onReport) job->onReport(false);
        break;
    }
  });
}

void Network::Impl::queueProgress(const std::shared_ptr<Job>& job) {
  if (job->progressQueued || !job->stream.onProgress) return;
  job->progressQueued = true;
  postEvent([job] {
    job->progressQueued = false;
    if (job->cancelled || job->prog.failed) return;
    job->stream.onProgress(job->prog);
  });
}

std::size_t Network::Impl::onReplyData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  std::size_t total = size * count;
  if (job->reply.size() + total > kMaxReplyBytes) {
    job->replyTooLong = true;
    return 0;
  }
  job->reply.append(data, total);
  return total;
}

int Network::Impl::onXfer(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
  auto* job = static_cast<Job*>(user);
  // The length of the answer that is written, not of one refused.
  if (dltotal > 0 && job->answerChecked && job->refusedAnswer.empty() && job->prog.bytesTotal != job->base + dltotal) {
    job->prog.bytesTotal = job->base + dltotal;
    if (job->owner) job->owner->queueProgressOf(job);
  }
  return 0;
}

std::shared_ptr<Job> Network::Impl::activeJob(Job* raw) {
  auto it = active.find(raw->easy);
  return it == active.end() ? nullptr : it->second;
}

void Network::Impl::queueProgressOf(Job* raw) {
  if (auto job = activeJob(raw)) queueProgress(job);
}

void Network::Impl::afterData(Job* raw) {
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

void Network::Impl::start(const std::shared_ptr<Job>& job) {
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

void Network::Impl::detach(const std::shared_ptr<Job>& job) {
  if (!job->easy) return;
  curl_multi_remove_handle(multi, job->easy);
  active.erase(job->easy);
  curl_easy_cleanup(job->easy);
  job->easy = nullptr;
  job->owner = nullptr;
  curl_slist_free_all(job->headers);
  job->headers = nullptr;
}

std::string Network::Impl::streamProblem(Job& job, CURLcode result, long status, const std::string& detail) {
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

void Network::Impl::finish(const std::shared_ptr<Job>& job, CURLcode result) {
  long status = 0;
  curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
  std::string detail = job->errbuf;

  if (job->kind == JobKind::Probe) {
    detach(job);
    bool reachable = result == CURLE_OK || status > 0;
    postEvent([job, reachable] {
      if (!job->cancelled && job->onReport) job->onReport(reachable);
    });
    return;
  }

  if (job->kind == JobKind::Post) {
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
  if (!error.empty() && job->fetchWholeAgain && !job->fetchedWholeAgain && fetchWhole(job, error)) return;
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

bool Network::Impl::fetchWhole(const std::shared_ptr<Job>& job, const std::string& why) {
  job->fetchWholeAgain = false;
  job->fetchedWholeAgain = true;
  const std::string part = job->file ? job->file->path() : std::string();
  if (!job->file || !job->file->startOver(std::string())) {
    if (opts.trace) opts.trace("LOG ERROR: cannot empty the part file " + part + " after " + why);
    job->dropPart = true;
    return false;
  }
  curl_multi_remove_handle(multi, job->easy);
  curl_easy_setopt(job->easy, CURLOPT_RANGE, nullptr);
  curl_easy_setopt(job->easy, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(job->headers);
  job->headers = nullptr;
  job->answerChecked = false;
  job->refusedAnswer.clear();
  job->writeError.clear();
  job->resumeFrom = -1;
  job->overlapPending = false;
  job->rangeTotal = -1;
  job->base = 0;
  job->received = 0;
  job->errbuf[0] = '\0';
  job->prog = TransferProgress{};
  if (opts.trace) opts.trace("discarded the part file " + part + " (" + why + "): fetching the whole file");
  // Nothing of the refused answer was reported as progress: the bar starts from zero.
  if (curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
    job->dropPart = true;
    return false;  // the caller detaches the handle and reports the failure
  }
  return true;
}

void Network::Impl::failAllInFlight(const std::string& error) {
  auto jobs = active;
  for (auto& [easy, job] : jobs) {
    detach(job);
    releasePart(*job);
    job->dropFile();
    postFailure(job, net::FailureKind::Connection, error);
  }
}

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
