// The PostgreSQL store of the report receiver, through libpq. The source is a libpq
// address (postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE[?...]); libpq's environment
// (PGPASSWORD, PGPASSFILE, PGHOST, ...) fills in what it leaves out. A password is never
// written to a message.
#pragma once
#include <memory>
#include <string>

#include "tools/server/report_store.h"

namespace kh::server {

std::unique_ptr<ReportStore> openPostgresReportStore(const std::string& source, StoreUse use, std::string& error);

// The address as it may be shown: scheme, user, host, port and database, no password.
std::string describePostgresSource(const std::string& source);

}  // namespace kh::server
