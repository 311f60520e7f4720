// The PostgreSQL store of the receivers, through libpq: a pool of connections (at most
// StoreSettings::poolSize) shared by the request threads without a lock held during a
// query; each upload is one INSERT, its own transaction. The source is a libpq address
// (postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE[?...]); libpq's environment
// (PGPASSWORD, PGPASSFILE, PGHOST, ...) or StoreSettings::password fills in what it leaves
// out. A password is never written to a message.
#pragma once
#include <memory>
#include <string>

#include "tools/reports/store/report_store.h"

namespace kh::reports {

std::unique_ptr<ReportStore> openPostgresReportStore(const StoreSettings& settings, StoreUse use, std::string& error);

// The address as it may be shown: scheme, user, host, port and database, no password.
std::string describePostgresSource(const std::string& source);

}  // namespace kh::reports
