// `--list-reports SOURCE [--csv]` of kahkeshan-reports and kahkeshan-server: what a report
// store holds, one upload a line, the same from both programs. Plain lines are tab-separated: the ISO time of arrival,
// id1, grade1 and the marks as sent (control characters shown as \xNN, so an upload stays on its line). The CSV form is
// a teacher's spreadsheet: a heading, then one row per upload with one column per average in the upload's order
// (k_ej_f1 ... k_r_f7). Every text cell is quoted (RFC 4180), and a formula start (=, +, -, @, a tab or a carriage
// return) at the start of a cell or after any character a spreadsheet may split on (, ; | tab, spaces between) gets an
// apostrophe before it, so a pupil's id never runs as a formula whichever separator the sheet reads with.
#pragma once
#include <string>
#include <vector>

#include "tools/reports/store/report_store.h"

namespace kh::reports {

std::string listingLine(const StoredReport& report);
std::string csvHeading();
std::string csvRow(const StoredReport& report);
// One text cell of the CSV, neutralised and quoted.
std::string csvCell(const std::string& text);

// Runs the command (program names the caller in messages); returns the exit status.
int listReports(const std::vector<std::string>& args, const char* program);

}  // namespace kh::reports
