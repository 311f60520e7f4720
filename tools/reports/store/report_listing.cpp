#include "tools/reports/store/report_listing.h"

#include <cstdio>

#include "catalogue/report_table.h"

namespace kh::reports {

namespace {

std::string visible(const std::string& text) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<std::string> splitMarks(const std::string& kar1) {
  std::vector<std::string> marks;
  std::size_t start = 0;
  while (start <= kar1.size()) {
    std::size_t end = kar1.find(',', start);
    if (end == std::string::npos) end = kar1.size();
    marks.push_back(kar1.substr(start, end - start));
    start = end + 1;
  }
  return marks;
}

}  // namespace

std::string listingLine(const StoredReport& r) {
  return visible(r.received) + "\t" + visible(r.id1) + "\t" + visible(r.grade1) + "\t" + visible(r.kar1);
}

std::string csvCell(const std::string& text) {
  auto formulaStart = [](char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; };
  auto separator = [](char c) { return c == ',' || c == ';' || c == '|' || c == '\t'; };
  std::string quoted = "\"";
  bool cellStart = true;  // at the start of a cell as some spreadsheet may split the text
  for (char c : text) {
    if (cellStart && formulaStart(c)) quoted += '\'';
    if (c == '"') quoted += '"';
    quoted += c;
    cellStart = separator(c) || (cellStart && (c == ' ' || c == '"'));
  }
  return quoted + "\"";
}

std::string csvHeading() {
  // The heading's names are our own plain words, never quoted.
  std::string line = "received,id1,grade1";
  for (const kh::ReportLesson& lesson : kh::uploadOrder()) line += "," + lesson.averageName();
  return line + "\r\n";
}

std::string csvRow(const StoredReport& r) {
  std::string line = csvCell(r.received) + "," + csvCell(r.id1) + "," + csvCell(r.grade1);
  // One column per average; a stored list of another length fills what it has.
  std::vector<std::string> marks = splitMarks(r.kar1);
  marks.resize(kh::uploadOrder().size());
  for (const std::string& m : marks) line += "," + m;
  return line + "\r\n";
}

int listReports(const std::vector<std::string>& args, const char* program) {
  std::string source;
  bool csv = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--csv") {
      csv = true;
    } else if (args[i] == "--list-reports" && i + 1 < args.size() && source.empty()) {
      source = args[++i];
    } else {
      std::fprintf(stderr, "usage: %s --list-reports SOURCE [--csv]\n", program);
      return 2;
    }
  }
  if (source.empty()) {
    std::fprintf(stderr, "usage: %s --list-reports SOURCE [--csv]\n", program);
    return 2;
  }
  std::string error;
  auto store = openReportStore(source, StoreUse::List, error);
  std::vector<StoredReport> reports;
  if (!store || !store->list(reports, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  if (csv) std::fputs(csvHeading().c_str(), stdout);
  for (const StoredReport& r : reports) {
    const std::string line = csv ? csvRow(r) : listingLine(r) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace kh::reports
