// The report endpoint's store: every received form is one row of an SQLite file.
#pragma once
#include <mutex>
#include <string>

struct sqlite3;

namespace khs {

struct ReportRow {
  std::string id1, kar1, grade1, body;
};

class ReportStore {
 public:
  ReportStore() = default;
  ~ReportStore();
  ReportStore(const ReportStore&) = delete;
  ReportStore& operator=(const ReportStore&) = delete;

  // Opens (creating) the file and the table reports(id, received, id1, kar1, grade1, body).
  bool open(const std::string& path, std::string& error);
  // Safe to call from several request threads.
  bool insert(const ReportRow& row, std::string& error);
  // Waits for a running insert, then closes the file; later inserts fail.
  void close();

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace khs
