// The choice between the SQLite and the PostgreSQL store by the source's form.
#include "tools/reports/store/report_store.h"

#include <ctime>

#include "tools/reports/store/report_store_postgres.h"
#include "tools/reports/store/report_store_sqlite.h"

namespace kh::reports {

std::string utcNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

bool isPostgresSource(const std::string& source) {
  return source.rfind("postgresql://", 0) == 0 || source.rfind("postgres://", 0) == 0;
}

const std::string* keptBody(const std::string* rawBody) {
  if (!rawBody) return nullptr;
  for (char c : *rawBody)
    if (c < 0x20 || c > 0x7e) return nullptr;
  return rawBody;
}

std::string joinMarks(const std::vector<std::int16_t>& marks) {
  std::string out;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(marks[i]);
  }
  return out;
}

std::unique_ptr<ReportStore> openReportStore(const StoreSettings& settings, StoreUse use, std::string& error) {
  if (isPostgresSource(settings.source)) return openPostgresReportStore(settings, use, error);
  return openSqliteReportStore(settings.source, use, error);
}

}  // namespace kh::reports
