/*
 * Sends many form uploads from several threads at once and records how each one ended. The threads
 * draw upload numbers from a shared counter, so no number is sent twice and a fast thread simply
 * takes more of them. Outcomes gather in one LoadResult behind a mutex, which is returned after
 * all threads have joined. Marks depend on the upload's number alone, so a caller can work them
 * out again and compare them with the store.
 */
#include "upload_load.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace kh::test {

namespace {

// Without a write callback libcurl prints the answer to stdout. Returning the full byte count
// matters, as a different count aborts the transfer.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

std::size_t LoadResult::acknowledged() const {
  return static_cast<std::size_t>(
      std::count_if(statusById.begin(), statusById.end(), [](const auto& e) { return e.second == 200; }));
}

std::string loadMarks(int n) {
  std::string list;
  // Upload 1 starts 1,3,0,2: (1+0)%5, (1+7)%5, (1+14)%5, (1+21)%5. Numbers five apart get the same
  // marks.
  for (int i = 0; i < 86; ++i) list += std::string(i ? "," : "") + static_cast<char>('0' + (n + i * 7) % 5);
  return list;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Rounds to the nearest rank: for 100 values and a share of 0.99, 98.01 + 0.5 is cut to index
  // 98, the second largest.
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

LoadResult runUploadLoad(const std::string& url, const std::string& caFile, int uploads, int clients,
                         const std::string& idPrefix, std::atomic<int>* done) {
  // Done before the threads start, since curl_easy_init would otherwise do this set-up itself,
  // possibly in several threads at once.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  LoadResult result;
  std::mutex mutex;
  std::atomic<int> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      CURL* curl = curl_easy_init();
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
      for (int n; (n = next++) < uploads;) {
        const std::string id = idPrefix + "-" + std::to_string(n);
        std::string body = "id1=" + id + "&kar1=" + loadMarks(n) + "&grade1=zir04";
        for (std::size_t at; (at = body.find(',')) != std::string::npos;) body.replace(at, 1, "%2C");
        // libcurl keeps the pointer and does not copy the text, so body has to outlive the
        // transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        const auto sent = std::chrono::steady_clock::now();
        long status = 0;
        if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        {
          std::lock_guard<std::mutex> lock(mutex);
          result.statusById[id] = status;
          if (status == 200) result.latencyMs.push_back(ms);
        }
        if (done) ++*done;
      }
      curl_easy_cleanup(curl);
    });
  }
  for (std::thread& t : threads) t.join();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace kh::test
