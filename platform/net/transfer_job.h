// Inside the network: one transfer in flight (Job) and the state the network keeps for all
// of them (Network::Impl). Three files share it: network.cpp sets transfers up,
// resume.cpp takes a download's answer (its status and range, continuing a part file),
// transfer_loop.cpp drives curl's multi handle and delivers the outcomes to the loop.
#pragma once
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/download_file.h"
#include "platform/loop/worker.h"
#include "platform/net/connectivity_watch.h"
#include "platform/net/net_errors.h"
#include "platform/net/network.h"

namespace kh {

enum class JobKind { Get, Post, Probe };

struct Job final : Transfer {
  Network::Impl* owner = nullptr;  // set while the network knows the transfer
  JobKind kind = JobKind::Get;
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
  // The answer to the range cannot continue the part file: it is emptied and the whole
  // file asked for again, once, in the same transfer.
  bool fetchWholeAgain = false;
  bool fetchedWholeAgain = false;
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
  Impl(EventLoop& l, Worker* w, Options o);
  ~Impl();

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

  // Events and outcomes (transfer_loop.cpp).
  void raiseChange();
  // A link or default route changed: one event after the merge window, for this change and
  // whatever else the kernel reports within it.
  void noteConnectivityChange();
  void releasePart(Job& job);
  // Posts fn to the loop; busy() stays true until it has run. Events still queued when
  // the network is destroyed do nothing.
  void postEvent(std::function<void()> fn);
  void postFailure(const std::shared_ptr<Job>& job, net::FailureKind kind, std::string error, long status = 0);
  void postFailure(const std::shared_ptr<Job>& job, std::string error);
  void queueProgress(const std::shared_ptr<Job>& job);

  // A download's answer (resume.cpp).
  // Why the answer to a request that continues a part file is not one to write (empty when
  // it is). A 200 is the whole file again, a new version of it.
  static std::string continuationProblem(Job& job, long status);
  // Why an answer is not the one asked for (empty when it is).
  static std::string answerProblem(Job& job, long status);
  // Takes the answer's head, once, before anything of its body is written: why it is not
  // written (empty when it is). A resumable file starts over for a whole answer, or is
  // readied to be continued by the range asked for.
  static std::string acceptAnswer(Job& job, long status);
  static std::size_t onFileData(char* data, std::size_t size, std::size_t count, void* user);
  // The resumable part file of job's resumePath, unless another transfer writes it or it
  // cannot be opened: then job gets no file here and starts fresh.
  void openResumable(Job& job);
  // A part file that holds bytes with a validator asks only for the rest, with If-Range.
  static void askForRest(Job& job);

  // curl's handles and the multi loop (transfer_loop.cpp).
  static std::size_t onReplyData(char* data, std::size_t size, std::size_t count, void* user);
  static int onXfer(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t);
  std::shared_ptr<Job> activeJob(Job* raw);
  void queueProgressOf(Job* raw);
  void afterData(Job* raw);
  void start(const std::shared_ptr<Job>& job);
  // Takes the job out of curl; its part file stays until the caller decides.
  void detach(const std::shared_ptr<Job>& job);
  // Why a finished stream is not a success (empty when it is).
  std::string streamProblem(Job& job, CURLcode result, long status, const std::string& detail);
  // The range's answer could not continue the part file (why): the part file is emptied
  // and the same handle asks for the whole file, with the same callbacks; its progress
  // starts again from zero. False when the request cannot be made again.
  bool fetchWhole(const std::shared_ptr<Job>& job, const std::string& why);
  void finish(const std::shared_ptr<Job>& job, CURLcode result);
  void failAllInFlight(const std::string& error);

  // Setting transfers up (network.cpp).
  CURL* makeEasy(Job& job, long timeoutMs);
};

}  // namespace kh
