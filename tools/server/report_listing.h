// `kahkeshan-server --list-reports SOURCE [--csv]`: what a report store holds, one upload a
// line. Plain lines are tab-separated: the ISO time of arrival, id1, grade1 and the marks as
// sent (control characters shown as \xNN, so an upload stays on its line). The CSV form is a
// teacher's spreadsheet: a heading, then one row per upload with one column per average in
// the upload's order (k_ej_f1 ... k_r_f7), quoted as RFC 4180 says; a cell that starts like
// a formula (=, +, -, @, a tab or a carriage return) gets a leading apostrophe, so a pupil's
// id can never run as one.
#pragma once
#include <string>
#include <vector>

#include "tools/server/report_store.h"

namespace kh::server {

std::string listingLine(const StoredReport& report);
std::string csvHeading();
std::string csvRow(const StoredReport& report);
// One CSV cell, neutralised and quoted as needed.
std::string csvCell(const std::string& text);

// Runs the command; returns the process's exit status.
int listReports(const std::vector<std::string>& args);

}  // namespace kh::server
