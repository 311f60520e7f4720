// kahkeshan-reports against both stores: what it takes and refuses (the form's rules as the
// development server has them, and the bounds of its own HTTP reader), that both stores
// keep the same decoded fields, and that both programs list a store alike.
#include <algorithm>
#include <fstream>
#include <regex>

#include "reports_fixture.h"
#include "support/dev_server.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

// Checks the status of each request and then the store itself, because a status alone would not
// show that a refused request had left a row behind.
TEST_P(ReportsTest, TakesAWellFormedUploadAndRefusesTheRest) {
  auto service = startService();
  ASSERT_TRUE(service->started());
  const std::string ok = formBody("7712", marksList('3'));
  // Chunk sizes are hexadecimal: 1388 is 5000, the exact length of the data that follows. With no
  // Content-Length, the reader can learn the size only from the chunk itself.
  const std::string chunked5000 =
      "POST /sendkarnameh.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n1388\r\n" +
      std::string(5000, 'a') + "\r\n0\r\n\r\n";
  std::string chunkedOk =
      "POST /sendkarnameh.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string chunkedBody = formBody("chunked", marksList('1'));
  // Cuts the body into pieces of 100 bytes (size line "64"), the last one shorter when the length
  // is no multiple of 100. The cuts ignore field borders, so the receiver has to join the pieces
  // before it decodes the form.
  for (std::size_t at = 0; at < chunkedBody.size(); at += 100) {
    const std::string part = chunkedBody.substr(at, 100);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", part.size());
    chunkedOk += std::string(size) + "\r\n" + part + "\r\n";
  }
  chunkedOk += "0\r\n\r\n";
  // formRequest writes a Content-Length of its own, so an extra Transfer-Encoding or
  // Content-Length line gives a request whose length is stated twice, which must be refused.
  // Requests that need other framing, or none, are spelled out by hand.
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"the upload", formRequest(ok), 200},
      {"an empty id1", formRequest(formBody("", marksList('2'))), 200},
      {"the upload chunked", chunkedOk, 200},
      {"no id1", formRequest("kar1=" + marksList() + "&grade1=zir04"), 400},
      {"86 marks with a 5", formRequest(formBody("1", marksList('5'))), 400},
      {"id1 twice", formRequest(ok + "&id1=8"), 400},
      {"id1 too long", formRequest(formBody(std::string(65, '7'), marksList())), 400},
      {"id1 not UTF-8", formRequest("id1=%FF&kar1=" + marksList() + "&grade1=zir04"), 400},
      {"not a form",
       "POST /sendkarnameh.php HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(ok.size()) +
           "\r\n\r\n" + ok,
       400},
      {"a Content-Length over the limit", formRequest(ok + "&pad=" + std::string(5000, 'x')), 413},
      {"a chunked body over the limit", chunked5000, 413},
      {"gzip", formRequest(ok, "Content-Encoding: gzip\r\n"), 415},
      {"br", formRequest(ok, "Content-Encoding: br\r\n"), 415},
      {"even identity", formRequest(ok, "Content-Encoding: identity\r\n"), 415},
      {"a header block over 8 KiB", formRequest(ok, "X-Pad: " + std::string(9000, 'p') + "\r\n"), 431},
      {"both a length and chunked", formRequest(ok, "Transfer-Encoding: chunked\r\n"), 400},
      {"a length given twice", formRequest(ok, "Content-Length: 3\r\n"), 400},
      {"neither length nor chunked", "POST /sendkarnameh.php HTTP/1.1\r\nHost: x\r\n\r\n", 411},
      {"another coding", formRequest(ok, "Transfer-Encoding: gzip, chunked\r\n"), 400},
      {"a GET", "GET /sendkarnameh.php HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"another path", "POST /other.php HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404},
      {"not HTTP", "hello\r\n\r\n", 400},
  };
  // Each case gets its own connection and is finished before the next starts, so the stored rows
  // follow the order of the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exchange(service->port(), c.request), c.status);
  }
  const auto lines = listed();
  // The three cases expected to get 200 make the three rows: the plain upload, the empty id1 and
  // the chunked one. Add a 200 case and this count and the indexes below change too.
  ASSERT_EQ(lines.size(), 3u) << "only the well-formed uploads are stored";
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\t7712\tzir04\t" + marksList('3'))))
      << lines[0];
  // Cutting at the first tab drops the time of receipt, which differs from run to run. An empty id
  // then shows as two tabs in a row.
  EXPECT_EQ(lines[1].substr(lines[1].find('\t')), "\t\tzir04\t" + marksList('2'));
  EXPECT_EQ(lines[2].substr(lines[2].find('\t')), "\tchunked\tzir04\t" + marksList('1'));
}

// A raw 0xC3 before %A9 decodes to a valid "é": both stores keep the decoded text, never the
// body as it came.
TEST_P(ReportsTest, BothStoresKeepTheDecodedFields) {
  auto service = startService();
  ASSERT_TRUE(service->started());
  // The hex escape ends at the percent sign, so the body holds one raw byte and then the three
  // characters %A9.
  const std::string body = "id1=\xC3%A9&kar1=" + marksList('4') + "&grade1=zir04";
  ASSERT_EQ(exchange(service->port(), formRequest(body)), 200);
  const auto lines = listed();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].find('\t')), "\t\xC3\xA9\tzir04\t" + marksList('4'));
  // Nor is the body kept beside them (the reports view shows the first layout's columns).
  const CommandResult kept =
      GetParam() == StoreKind::Sqlite
          ? runProgram({"/usr/bin/sqlite3", source(), "SELECT count(*) FROM reports WHERE body IS NULL"})
          : runProgram({"/usr/bin/psql", "-X", "-A", "-t", "-d", source(), "-c",
                        "SELECT count(*) FROM reports WHERE body IS NULL"});
  // The row count must equal the one upload made above. The psql flags strip headers and
  // alignment, so both tools print the bare number and a newline.
  EXPECT_EQ(kept.out, "1\n") << kept.err;
}

// The service and the development server list one store alike, plain and as CSV.
TEST_P(ReportsTest, BothProgramsListAStoreAlike) {
  {
    // The block ends this service's lifetime before the development server opens the same store.
    auto service = startService();
    ASSERT_TRUE(service->started());
    // The id with a tab, the one starting with "t", is expected to be refused: a tab inside an id
    // would split its field in the tab-separated listing. Three rows remain.
    for (const char* id : {"=1+2", "Ali;=1+1;@SUM(9*9)", "علی, \"م\"", "tab\there"})
      ASSERT_EQ(exchange(service->port(), formRequest(formBody(id, marksList('2')))), id[0] == 't' ? 400 : 200);
  }
  DevServer::Options o;
  o.root = tmp / "root";
  fs::create_directories(o.root);
  o.reportsFile = source();
  o.logFile = (tmp / "dev.log").string();
  DevServer dev(o);
  ASSERT_TRUE(dev.started()) << dev.error();
  // The unnamed service lives until the end of the expression that makes the upload, long enough
  // to answer it. This fourth row arrives while the development server has the store open.
  ASSERT_EQ(exchange(startService()->port(), formRequest(formBody("", marksList('1')))), 200);
  for (std::vector<std::string> flags : {std::vector<std::string>{}, std::vector<std::string>{"--csv"}}) {
    std::vector<std::string> a = {reportsBinary(), "--list-reports", source()},
                             b = {KAHKESHAN_SERVER_BIN, "--list-reports", source()};
    a.insert(a.end(), flags.begin(), flags.end());
    b.insert(b.end(), flags.begin(), flags.end());
    const CommandResult ours = runProgram(a), theirs = runProgram(b);
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
    // Four rows were stored, three before and one after the development server started; CSV adds a
    // header line, making five.
    EXPECT_EQ(std::count(ours.out.begin(), ours.out.end(), '\n'), flags.empty() ? 4 : 5);
  }
}

// Read back as a spreadsheet would, with "," or ";" (or a tab or "|") as the separator, no
// cell of a pupil's id starts a formula.
TEST_P(ReportsTest, NoCsvCellReadsAsAFormulaWhateverTheSeparator) {
  {
    auto service = startService();
    ASSERT_TRUE(service->started());
    // The ids hide a formula behind different separators. Read with ";", the first one splits into
    // "Ali", "=1+1" and "@SUM(9*9)", so guarding the start of the whole id would not be enough.
    // "x| -2" has a space before its minus, which the check below strips.
    for (const char* id : {"Ali;=1+1;@SUM(9*9)", "a,+1", "x| -2", "=HYPERLINK(\"http://x\")", "b;\"=1\""})
      ASSERT_EQ(exchange(service->port(), formRequest(formBody(id, marksList('2')))), 200) << id;
  }
  const CommandResult csv = runProgram({reportsBinary(), "--list-reports", source(), "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const fs::path file = tmp / "reports.csv";
  // The unnamed stream closes at the end of this statement, so the file is complete before Python
  // opens it.
  std::ofstream(file, std::ios::binary) << csv.out;
  // Parses the file once per separator and collects the cells whose first character after trimming
  // is a formula sign. The signs are in a tuple, not a string, because an empty cell yields '' and
  // that would count as found in any string.
  const std::string check =
      "import csv, sys\n"
      "bad = []\n"
      "for sep in [',', ';', '\\t', '|']:\n"
      "    for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=sep):\n"
      "        for cell in row:\n"
      "            if cell.strip()[:1] in ('=', '+', '-', '@'):\n"
      "                bad.append((sep, cell))\n"
      "print(len(bad)); [print(repr(b)) for b in bad[:5]]\n";
  const CommandResult read = runProgram({"/usr/bin/python3", "-c", check, file.string()});
  ASSERT_EQ(read.status, 0) << read.err;
  // The first printed line is the number of bad cells; up to five of them follow and appear in the
  // message on failure.
  EXPECT_EQ(read.out.substr(0, read.out.find('\n')), "0") << read.out;
}

// Runs every test above once per store, with storeName giving the suffix of the test's name.
// GoogleTest allows just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Stores, ReportsTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

}  // namespace
}  // namespace kh::test
