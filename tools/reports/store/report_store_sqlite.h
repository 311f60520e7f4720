// The SQLite store of the receivers: one file, one connection, uploads written one at a
// time (SQLite has one writer anyway), each in its own transaction.
#pragma once
#include <memory>
#include <string>

#include "tools/reports/store/report_store.h"

namespace kh::reports {

std::unique_ptr<ReportStore> openSqliteReportStore(const std::string& path, StoreUse use, std::string& error);

}  // namespace kh::reports
