// Where the receiver keeps the uploads: one row per upload in the table
//   reports(id, received, id1, kar1, grade1, body)
// of an SQLite file (the default) or of a PostgreSQL database (a source that starts with
// postgresql:// or postgres://, reached through libpq). Each upload is stored in one
// transaction; the stores are safe to use from several request threads.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace kh::server {

struct ReportRow {
  std::string id1, kar1, grade1, body;
};

// One stored upload as listed: received is the UTC time of its arrival, ISO 8601.
struct StoredReport {
  std::string received, id1, grade1, kar1;
};

class ReportStore {
 public:
  virtual ~ReportStore() = default;
  // Stores one upload in its own transaction; false and why when nothing was stored.
  virtual bool insert(const ReportRow& row, std::string& error) = 0;
  // Every stored upload, oldest first.
  virtual bool list(std::vector<StoredReport>& out, std::string& error) = 0;
  // Waits for a running insert, then closes; later calls fail.
  virtual void close() = 0;
  // What the store is, for messages: never a password.
  virtual std::string describe() const = 0;
};

enum class StoreUse { Receive, List };

// Opens the store a source names: a PostgreSQL address, or else an SQLite file. To
// receive, the table is created when missing (and the SQLite file with it); to list,
// nothing is created. Error texts never carry a password.
std::unique_ptr<ReportStore> openReportStore(const std::string& source, StoreUse use, std::string& error);

bool isPostgresSource(const std::string& source);

// The current UTC time as ISO 8601 ("2024-05-01T10:00:00Z").
std::string utcNow();

}  // namespace kh::server
