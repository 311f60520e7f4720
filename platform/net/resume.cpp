// A download's answer: whether it is the one asked for (its status, its range), and the
// continuation of a resumable part file. A part file that holds bytes with a validator asks
// for the bytes from its last one on, with If-Range; the answer is then checked (a 206 of
// exactly that range, carrying the part file's own validator: the same strong ETag, or the
// same Last-Modified where the part file holds a date; whose first byte matches the one
// held) before its body continues the file, and a 200 starts it over. A 206 without that
// validator or of another range (a server that ignores If-Range) is not written: the part
// file is emptied and the whole file asked for again in the same transfer.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "platform/net/transfer_job.h"

namespace kh {

namespace {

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

void Network::Impl::openResumable(Job& job) {
  if (job.options.resumePath.empty()) return;
  std::string key = std::filesystem::path(job.options.resumePath).lexically_normal().string();
  // A part file another transfer writes is left to it: this one starts fresh. One that
  // cannot be opened (a link planted at its name) is left alone.
  if (partsInUse.count(key)) return;
  std::string why;
  job.file = DownloadFile::openPart(job.target, job.options.resumePath, why);
  if (job.file) {
    job.partKey = key;
    partsInUse.insert(key);
  } else if (opts.trace) {
    // The transfer starts fresh in a file of its own; what the part file held is not used.
    opts.trace("cannot continue the part file " + job.options.resumePath + ": " + why);
  }
}

void Network::Impl::askForRest(Job& job) {
  DownloadFile& file = *job.file;
  // A weak ETag never shows that two answers hold the same bytes.
  if (!file.resumable() || file.held() <= 0 || file.validator().empty() || file.validator().rfind("W/", 0) == 0) return;
  // From the last byte held on: the range is never empty (a file held whole is answered
  // with its last byte), and that byte shows the part file is the start of this file.
  if (std::optional<char> last = file.lastHeldByte()) {
    job.resumeFrom = file.held() - 1;
    job.overlapByte = *last;
    curl_easy_setopt(job.easy, CURLOPT_RANGE, (std::to_string(job.resumeFrom) + "-").c_str());
    job.headers = curl_slist_append(nullptr, ("If-Range: " + file.validator()).c_str());
    curl_easy_setopt(job.easy, CURLOPT_HTTPHEADER, job.headers);
  }
}

std::string Network::Impl::continuationProblem(Job& job, long status) {
  if (status == 200) return std::string();
  if (status == 416) {
    job.dropPart = true;
    return "HTTP 416 to a range request";
  }
  if (status != 206) return "HTTP " + std::to_string(status) + " to a range request";
  const std::string got = headerOf(job.easy, "Content-Range");
  auto r = parseContentRange(got);
  if (!r || r->first != job.resumeFrom || r->total < 0 || r->last != r->total - 1) {
    job.fetchWholeAgain = true;
    return got.empty() ? "HTTP 206 without a range" : "HTTP 206 with another range (" + got + ")";
  }
  // A server that ignores If-Range sends the range of whatever version it holds: only the
  // part file's own validator in the answer shows the bytes continue it. A strong ETag is
  // compared whole (a weak one, W/"...", never equals it); a date only where the part file
  // holds a date.
  const std::string& held = job.file->validator();
  const bool heldETag = held.rfind('"', 0) == 0;
  const std::string now = headerOf(job.easy, heldETag ? "ETag" : "Last-Modified");
  if (now != held) {
    job.fetchWholeAgain = true;
    if (now.empty()) return heldETag ? "HTTP 206 without a strong ETag" : "HTTP 206 without a Last-Modified";
    if (now.rfind("W/", 0) == 0) return "HTTP 206 without a strong ETag (" + now + ")";
    return "HTTP 206 of another version of the file (" + now + ")";
  }
  job.rangeTotal = r->total;
  return std::string();
}

std::string Network::Impl::answerProblem(Job& job, long status) {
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

std::string Network::Impl::acceptAnswer(Job& job, long status) {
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

std::size_t Network::Impl::onFileData(char* data, std::size_t size, std::size_t count, void* user) {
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

}  // namespace kh
