// A load of report uploads for the load test and its benchmark (bench/bench_reports_load.sh): `uploads` form POSTs from
// `clients` threads at once (libcurl, one kept-alive handle a thread), upload n carrying the
// id PREFIX-n and the marks loadMarks(n), so what a store holds can be checked against what
// was acknowledged. Bounded: each request has a 30 s timeout.
#pragma once
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace kh::test {

struct LoadResult {
  std::map<std::string, long> statusById;  // every upload's answer (0: none came)
  std::vector<double> latencyMs;           // of the uploads answered 200
  double seconds = 0;                      // the whole run
  std::size_t acknowledged() const;        // answered 200
};

// url: ".../sendkarnameh.php"; caFile for https (empty for plain http). done counts the
// uploads answered so far, for a caller that acts mid-run.
LoadResult runUploadLoad(const std::string& url, const std::string& caFile, int uploads, int clients,
                         const std::string& idPrefix, std::atomic<int>* done = nullptr);

// The 86 marks of upload n, joined by ",".
std::string loadMarks(int n);

// The value at the given share (0.99: the 99th percentile) of the values; 0 when none.
double percentile(std::vector<double> values, double share);

}  // namespace kh::test
