// Where the receivers keep the uploads, in an SQLite file (the default) or a PostgreSQL
// database (a source that starts with postgresql:// or postgres://, reached through libpq).
// Schema version 1 (report_schema.h): one row per upload in `uploads` (received, pupil_id,
// grade1, body) and its 86 marks as typed values in the upload's order (a smallint[] column in
// PostgreSQL, the table `upload_marks` in SQLite). A store of the first layout (one table
// `reports` of texts) is migrated in place when opened to receive. Each upload is stored in
// one transaction; the stores are safe to use from several request threads.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tools/reports/store/report_form.h"

namespace kh::reports {

// One stored upload as listed: received is the UTC time of its arrival, ISO 8601
// ("2024-05-01T10:00:00Z"); kar1 the marks joined by ",".
struct StoredReport {
  std::string received, id1, grade1, kar1;
};

class ReportStore {
 public:
  virtual ~ReportStore() = default;
  // Stores one checked upload in its own transaction; false and why when nothing was stored.
  // rawBody, when given, is kept beside the decoded fields if it is plain printable ASCII (as
  // a URL-encoded form is): the development server keeps what the app sent for its tests;
  // the report service stores the decoded fields only.
  virtual bool insert(const ReportForm& form, const std::string* rawBody, std::string& error) = 0;
  // Every stored upload, oldest first.
  virtual bool list(std::vector<StoredReport>& out, std::string& error) = 0;
  // Waits for running inserts, then closes; later calls fail.
  virtual void close() = 0;
  // What the store is, for messages: never a password.
  virtual std::string describe() const = 0;
};

enum class StoreUse { Receive, List };

struct StoreSettings {
  std::string source;        // an SQLite file or a PostgreSQL address
  std::size_t poolSize = 8;  // PostgreSQL connections at most, shared by the request threads
  std::string password;      // for PostgreSQL when not in the address or libpq's environment
};

// Opens the store a source names. To receive, the schema is made or migrated (and the SQLite
// file created); to list, nothing is created and a store of the first layout is read as it
// is. Error texts never carry a password.
std::unique_ptr<ReportStore> openReportStore(const StoreSettings& settings, StoreUse use, std::string& error);
inline std::unique_ptr<ReportStore> openReportStore(const std::string& source, StoreUse use, std::string& error) {
  return openReportStore(StoreSettings{source, 8, {}}, use, error);
}

bool isPostgresSource(const std::string& source);

// The current UTC time as ISO 8601 ("2024-05-01T10:00:00Z").
std::string utcNow();

// The body to keep of an upload: rawBody when given and plain printable ASCII, else none.
const std::string* keptBody(const std::string* rawBody);

// kar1's text of typed marks (3,0,4 -> "3,0,4").
std::string joinMarks(const std::vector<std::int16_t>& marks);

}  // namespace kh::reports
