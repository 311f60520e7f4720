// Setting transfers up: the checks of an address and a request, the easy handle with its
// TLS, proxy and time limits, and the public calls of the network. Taking a download's
// answer is in resume.cpp, the multi loop and the outcomes in transfer_loop.cpp.
#include "platform/net/network.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/net/transfer_job.h"

namespace kh {

namespace {

// Always reached directly, whatever the environment's proxy settings say.
constexpr const char* kLoopbackHosts = "127.0.0.1,localhost,::1";

// The hosts that bypass the proxy: the environment's no_proxy list and loopback.
std::string noProxyHosts() {
  const char* env = std::getenv("no_proxy");
  // The lower-case name wins; one that is set but empty counts as unset.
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
  // scheme is still null when the address did not parse; curl_free accepts that.
  curl_free(scheme);
  curl_url_cleanup(u);
  return why;
}

}  // namespace

// Sets what all three kinds of transfer share; the caller adds its own options before start. The
// handle keeps plain pointers to job and its errbuf, so the job must outlive it. A timeoutMs of 0
// sets no limit on the whole transfer, leaving the connect and stall limits.
CURL* Network::Impl::makeEasy(Job& job, long timeoutMs) {
  CURL* e = curl_easy_init();
  if (!e) return nullptr;
  curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errbuf);
  // Keeps curl from using signals for its timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // The proxy comes from the environment (curl reads it); this list replaces no_proxy.
  std::string noProxy = noProxyHosts();
  // curl copies string options, so this local text may go out of scope.
  curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate names the host; VERIFYPEER alone checks only who signed it.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!opts.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, opts.caFile.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opts.connectTimeoutMs));
  if (timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // curl counts whole seconds, and 0 would switch the stall check off: 30000 ms gives 30, 1500
  // gives 1, and 500 is raised from 0 to 1.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(opts.stallTimeoutMs / 1000)));
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, opts.receiveBufferBytes);
  return e;
}

Network::Network(EventLoop& loop, Worker& worker, Options options)
    : impl_(std::make_unique<Impl>(loop, &worker, std::move(options))) {}

Network::Network(EventLoop& loop, Options options) : impl_(std::make_unique<Impl>(loop, nullptr, std::move(options))) {}

Network::~Network() {
  // Unhooks only itself: the loop may hold another source by now.
  if (impl_->loop.ioSource() == this) impl_->loop.setIoSource(nullptr);
}

// Checks come first, then the file, then the handle, so a refused request creates no file. Each
// early failure goes through postFailure and still returns the job, so the caller never gets null.
std::shared_ptr<Transfer> Network::get(const std::string& url, const std::string& targetPath, StreamCallbacks callbacks,
                                       GetOptions options) {
  auto job = std::make_shared<Job>();
  job->kind = JobKind::Get;
  job->url = url;
  job->target = targetPath;
  job->stream = std::move(callbacks);
  job->options = std::move(options);
  if (!impl_->isOnline) {
    impl_->postFailure(job, "network is offline");
    return job;
  }
  std::string error = refusedAddress(url);
  // Both ends are inclusive, so 0-0 is a valid range of one byte, while 10-5 is refused.
  if (error.empty() && job->options.range &&
      (job->options.range->first < 0 || job->options.range->last < job->options.range->first))
    error = "bad byte range";
  if (error.empty() && job->options.range && !job->options.resumePath.empty()) error = "a byte range is not resumed";
  if (!error.empty()) {
    impl_->postFailure(job, error);
    return job;
  }
  impl_->openResumable(*job);
  // openResumable leaves file null when there is no resumePath, or when that part file is busy or
  // cannot be opened; a fresh file then takes its place.
  if (!job->file) job->file = DownloadFile::create(targetPath, error);
  if (!job->file) {
    impl_->postFailure(job, error);
    return job;
  }

  job->easy = impl_->makeEasy(*job, 0);
  if (!job->easy) {
    // The job will not reach start, so its claim on the part file ends here. dropPart is still
    // false, so dropFile keeps what a resumable file holds.
    impl_->releasePart(*job);
    job->dropFile();
    impl_->postFailure(job, "cannot start transfer");
    return job;
  }
  if (job->options.range) {
    std::string r = std::to_string(job->options.range->first) + "-" + std::to_string(job->options.range->last);
    curl_easy_setopt(job->easy, CURLOPT_RANGE, r.c_str());
  }
  // Needs both the file and the handle. A part file holding 1000 bytes with a usable validator
  // asks for "999-". This cannot overwrite the range set above, as range and resumePath together
  // were refused.
  Impl::askForRest(*job);
  curl_easy_setopt(job->easy, CURLOPT_WRITEFUNCTION, &Impl::onFileData);
  curl_easy_setopt(job->easy, CURLOPT_WRITEDATA, job.get());
  // curl calls the progress function only when NOPROGRESS is off, and it is on by default.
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
  job->kind = JobKind::Post;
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
    // The "=" added for each field makes body non-empty after the first, even for an empty name.
    // The fields ("a b", "1&2") and ("c", "") give "a%20b=1%262&c=".
    if (!body.empty()) body += '&';
    body += n ? n : "";
    body += '=';
    body += v ? v : "";
    curl_free(n);
    curl_free(v);
  }
  // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once. The copy is
  // needed because body is local and the transfer runs after this call returns.
  curl_easy_setopt(job->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(job->easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  curl_easy_setopt(job->easy, CURLOPT_WRITEFUNCTION, &Impl::onReplyData);
  curl_easy_setopt(job->easy, CURLOPT_WRITEDATA, job.get());
  impl_->start(job);
  return job;
}

std::shared_ptr<Transfer> Network::probe(const std::string& url, std::function<void(bool reachable)> onReport) {
  auto job = std::make_shared<Job>();
  job->kind = JobKind::Probe;
  job->url = url;
  job->onReport = std::move(onReport);
  // onReport takes only a bool, so being offline and having a bad address are not told apart.
  if (!impl_->isOnline || !refusedAddress(url).empty()) {
    impl_->postFailure(job, "unreachable");
    return job;
  }
  job->easy = impl_->makeEasy(*job, impl_->opts.probeTimeoutMs);
  if (!job->easy) {
    impl_->postFailure(job, "cannot start probe");
    return job;
  }
  // Replaces the connect limit from makeEasy, so connecting cannot be allowed longer than the
  // whole probe: with the defaults, min(10000, 3000) gives 3000.
  curl_easy_setopt(job->easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::min(impl_->opts.connectTimeoutMs, impl_->opts.probeTimeoutMs)));
  // Sends a HEAD request, as the probe needs no body.
  curl_easy_setopt(job->easy, CURLOPT_NOBODY, 1L);
  impl_->start(job);
  return job;
}

void Network::setOnline(bool online) {
  if (impl_->isOnline == online) return;
  // The flag changes before the running transfers are failed, so a request made from then on is
  // already refused.
  impl_->isOnline = online;
  if (!online) impl_->failAllInFlight("network is offline");
  Impl* impl = impl_.get();
  impl_->postEvent([impl] { impl->raiseChange(); });
}

bool Network::watchConnectivity(std::string& error) {
  // A failed open leaves watch null, so a later call tries again.
  if (impl_->watch) return true;
  impl_->watch = ConnectivityWatch::open(error);
  return impl_->watch != nullptr;
}

bool Network::discardPart(const std::string& resumePath) {
  // The key must be built just as openResumable builds it, or a busy part file would not be found:
  // "a/./b" and "a/b" are one key. Links are not resolved.
  if (impl_->partsInUse.count(std::filesystem::path(resumePath).lexically_normal().string())) return false;
  DownloadFile::removePart(resumePath);
  return true;
}

// makeEasy reads the value once per handle, so running transfers keep their old limit.
void Network::setStallTimeoutMs(int ms) { impl_->opts.stallTimeoutMs = ms; }

bool Network::online() const { return impl_->isOnline; }

void Network::addChangeListener(const std::string& name, std::function<void()> fn) {
  for (auto& [n, f] : impl_->listeners) {
    // The function already registered stays; to replace it, remove the name first.
    if (n == name) return;
  }
  impl_->listeners.emplace_back(name, std::move(fn));
}

void Network::removeChangeListener(const std::string& name) {
  auto& l = impl_->listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& e) { return e.first == name; }), l.end());
}

}  // namespace kh
