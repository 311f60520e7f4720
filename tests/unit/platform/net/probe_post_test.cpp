// Reachability probe, form POST to the report endpoint, and the device's online switch.
#include <sqlite3.h>

#include <filesystem>

#include "network_fixture.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

// The server choice comes last and defaults to Normal, so the plain cases give only name, path and
// result.
struct ProbeCase {
  const char* name;
  const char* path;
  bool reachable;
  enum Server { Normal, ClosedPort, OtherCertificate, PlainHttp } server = Normal;
};

class Probe : public NetworkTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probe, ReportsOnce) {
  const ProbeCase& c = GetParam();
  std::vector<std::string> args;
  if (c.server == ProbeCase::OtherCertificate) {
    args = {"--cert", std::string(KAHKESHAN_CERT_DIR) + "/other-server.pem", "--key",
            std::string(KAHKESHAN_CERT_DIR) + "/other-server.key"};
  }
  // The server runs in every case, even where the URL is replaced below, because the plain http
  // case needs its port.
  serve(args);
  std::string url = server->url(c.path);
  if (c.server == ProbeCase::ClosedPort) url = "https://127.0.0.1:" + std::to_string(closedPort()) + "/";
  // This port does have a listener, so a false result here cannot come from a refused connection,
  // as it does in the closed port case.
  if (c.server == ProbeCase::PlainHttp) url = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
  Outcome o;
  net.probe(url, o.report());
  EXPECT_EQ(o.reports, 0) << "the report is an event, not part of the call";
  // The callback writes into the local o, so the probe has to be finished before the test returns.
  settle();
  EXPECT_EQ(o.reports, 1);
  // An empty optional equals neither true nor false, so a probe that never reported fails here
  // even where false is expected.
  EXPECT_EQ(o.reachable, c.reachable);
}

// Any HTTP answer counts as reachable, also a 500 or an unknown path. The slow case waits 4000 ms
// against the 2000 ms probe timeout set in options().
INSTANTIATE_TEST_SUITE_P(Cases, Probe,
                         ::testing::Values(ProbeCase{"root", "/", true},
                                           ProbeCase{"error_status_is_an_answer", "/?fault=status:500", true},
                                           ProbeCase{"missing_path_is_an_answer", "/nothing", true},
                                           ProbeCase{"no_answer", "/?fault=refuse", false},
                                           ProbeCase{"slower_than_the_timeout", "/?fault=delay:4000", false},
                                           ProbeCase{"closed_port", "/", false, ProbeCase::ClosedPort},
                                           ProbeCase{"other_certificate", "/", false, ProbeCase::OtherCertificate},
                                           ProbeCase{"plain_http_is_not_taken", "/", false, ProbeCase::PlainHttp}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ReportRow {
  std::string id1, kar1, grade1, body;
};

// Reads the stored forms in id order. A file that cannot be opened gives no rows, just like an
// empty table, so callers that expect rows must check the count.
std::vector<ReportRow> readReports(const fs::path& file) {
  std::vector<ReportRow> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, so it is closed on this path too.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT id1, kar1, grade1, body FROM reports ORDER BY id", -1, &st, nullptr);
  // If the query cannot be prepared, for instance because the table is missing, st stays null and
  // the loop is skipped; finalizing null does nothing.
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    auto col = [&](int i) {
      auto* t = sqlite3_column_text(st, i);
      // An SQL NULL comes back as a null pointer, which must not reach the string constructor; it
      // is read as an empty string.
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    rows.push_back({col(0), col(1), col(2), col(3)});
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A form the report endpoint takes: 86 marks.
std::string marks(char mark = '0') {
  std::string list;
  // The comma goes before every mark but the first: 86 marks and 85 commas, 171 characters in all.
  for (int i = 0; i < 86; ++i) list += std::string(i ? "," : "") + mark;
  return list;
}

TEST_F(NetworkTest, FormPostLandsInTheReportStoreWithEveryCharacterKept) {
  serve();
  Outcome first, second;
  // Values that would break a naive body or query: separators, spaces, plus, percent, non-ASCII.
  std::string tricky = "a&b=c d+e%20f'; DROP TABLE reports;--\xd8\xb3";
  // Both posts are started before the loop runs, each with its own Outcome so that their results
  // cannot mix.
  net.postForm(server->url("/sendkarnameh.php"), {{"id1", "17"}, {"kar1", marks('4')}, {"grade1", "zir04"}},
               first.post());
  net.postForm(server->url("/sendkarnameh.php"), {{"id1", tricky}, {"kar1", marks()}, {"grade1", "zir04"}},
               second.post());
  settle();
  ASSERT_EQ(first.completions, 1) << first.error;
  ASSERT_EQ(second.completions, 1) << second.error;
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "status=ok");

  auto rows = readReports(tmp / "reports.sqlite");
  // The rows are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(rows.size(), 2u);
  // The two posts run at the same time, so they may reach the server in either order.
  if (rows[0].id1 != "17") std::swap(rows[0], rows[1]);
  EXPECT_EQ(rows[0].id1, "17");
  EXPECT_EQ(rows[0].kar1, marks('4'));
  EXPECT_EQ(rows[0].grade1, "zir04");
  std::string encoded = marks('4');
  // The search resumes at the replaced spot, and "%2C" holds no comma, so the loop moves on to the
  // next one and ends: "4,4" becomes "4%2C4", and the 171 characters grow to 341.
  for (std::size_t at = 0; (at = encoded.find(',', at)) != std::string::npos;) encoded.replace(at, 1, "%2C");
  // The body column is compared in its encoded form, with the fields in the order they were
  // passed, while the other columns are compared decoded.
  EXPECT_EQ(rows[0].body, "id1=17&kar1=" + encoded + "&grade1=zir04");
  EXPECT_EQ(rows[1].id1, tricky);
  EXPECT_EQ(rows[1].kar1, marks());
}

// Only a 2xx whose body came whole completes a post; every other end is a failure of its
// kind: the connection, TLS, the answer (an error status or a redirect, never followed) or
// the request itself.
TEST_F(NetworkTest, FormPostFailuresByKind) {
  using Kind = PostFailure::Kind;
  // An empty url means the served path is used, and empty fields mean the common form below, so a
  // case spells out only what differs.
  struct Case {
    const char* name;
    std::string path;  // on the served report endpoint, unless url is set
    Kind kind;
    const char* expected;
    bool stored = false;  // the server stored the form before its answer went wrong
    std::string url = {};
    std::vector<std::pair<std::string, std::string>> fields = {};
  };
  serve();
  // A server whose certificate the development CA did not sign.
  DevServer::Options other;
  other.root = root();
  other.certFile = std::string(KAHKESHAN_CERT_DIR) + "/other-server.pem";
  other.keyFile = std::string(KAHKESHAN_CERT_DIR) + "/other-server.key";
  // This server gets a report file of its own, so a form that got past the failed certificate
  // check would show up there.
  other.reportsFile = (tmp / "other.sqlite").string();
  DevServer otherCert(other);
  ASSERT_TRUE(otherCert.started()) << otherCert.error();
  const std::vector<std::pair<std::string, std::string>> form = {{"id1", "1"}, {"kar1", marks()}, {"grade1", "zir04"}};
  // The oversized case passes an empty url only to reach the fields after it; its body is "kar1="
  // and 9000 marks, 9005 bytes.
  Case cases[] = {
      {"error status", "/sendkarnameh.php?fault=status:503", Kind::Answer, "HTTP 503"},
      {"redirect", "/sendkarnameh.php?fault=status:302", Kind::Answer, "HTTP 302"},
      {"moved for good", "/sendkarnameh.php?fault=status:301", Kind::Answer, "HTTP 301"},
      {"no such endpoint", "/elsewhere.php", Kind::Answer, "HTTP 404"},
      {"body over the limit",
       "/sendkarnameh.php",
       Kind::Answer,
       "HTTP 413",
       false,
       "",
       {{"kar1", std::string(9000, '4')}}},
      {"answer cut short", "/sendkarnameh.php?fault=cut:4", Kind::Connection, "cut short", true},
      {"connection reset", "/sendkarnameh.php?fault=drop:4", Kind::Connection, "connection lost", true},
      {"no answer", "/sendkarnameh.php?fault=refuse", Kind::Connection, "no answer"},
      {"nothing listening", "", Kind::Connection, "connection refused", false,
       "https://127.0.0.1:" + std::to_string(closedPort()) + "/sendkarnameh.php"},
      {"unverified peer", "", Kind::Security, "TLS peer verification failed", false,
       otherCert.url("/sendkarnameh.php")},
      {"plain http", "", Kind::Request, "only https", false,
       "http://127.0.0.1:" + std::to_string(server->port()) + "/sendkarnameh.php"},
      {"no address", "", Kind::Request, "bad address", false, "https://"},
  };
  std::size_t stored = 0;
  // Each case settles before the next one starts, so a failure belongs to the case named in the
  // trace. The report file is shared, and its rows add up over the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o;
    net.postForm(c.url.empty() ? server->url(c.path) : c.url, c.fields.empty() ? form : c.fields, o.post());
    settle();
    EXPECT_EQ(o.completions, 0);
    ASSERT_EQ(o.failures, 1);
    EXPECT_EQ(o.failureKind, c.kind);
    EXPECT_NE(o.error.find(c.expected), std::string::npos) << "error was: " << o.error;
    // The flag adds 0 or 1. Two cases set it, the cut answer and the reset connection, so two rows
    // are expected at the end.
    stored += c.stored;
  }
  EXPECT_EQ(readReports(tmp / "reports.sqlite").size(), stored);
  EXPECT_TRUE(readReports(tmp / "other.sqlite").empty());
}

// Covers both sides of the switch: a transfer already running when the network goes offline, and a
// download, a post and a probe started while it is off.
TEST_F(NetworkTest, OfflineFailsEverythingUntilBackOnline) {
  writePatternFile(root() / "slow.zip", 256 * 1024);
  writeFile(root() / "a.txt", "hello");
  serve();
  int changes = 0, otherChanges = 0;
  net.addChangeListener("shell", [&] { ++changes; });
  net.addChangeListener("shell", [&] { changes += 100; });  // same name: ignored
  net.addChangeListener("other", [&] { ++otherChanges; });

  Outcome stalled;
  auto t = net.get(server->url("/slow.zip?fault=stall"), out("slow.zip").string(), stalled.stream());
  // settle() would wait for the stalled download to end, while this returns once bytes have
  // arrived. The transfer is then truly under way, which gives the later check for leftover part
  // files something to catch.
  ASSERT_TRUE(pumpUntil([&] { return t->progress().bytesLoaded > 0; }));

  net.setOnline(false);
  EXPECT_FALSE(net.online());
  net.setOnline(false);  // no change, no event
  Outcome get, post, probe;
  net.get(server->url("/a.txt"), out("a.txt").string(), get.stream());
  net.postForm(server->url("/sendkarnameh.php"), {{"id1", "1"}}, post.post());
  net.probe(server->url("/"), probe.report());
  // Going offline and starting requests while offline must not call back from inside the call; the
  // failures arrive when the loop runs.
  EXPECT_EQ(get.callbacks() + post.callbacks() + probe.callbacks() + stalled.callbacks(), 0);
  settle();
  EXPECT_EQ(stalled.failures, 1);
  EXPECT_EQ(stalled.error, "network is offline");
  EXPECT_TRUE(partFilesOf(out("slow.zip")).empty());
  EXPECT_EQ(get.error, "network is offline");
  EXPECT_FALSE(fs::exists(out("a.txt")));
  EXPECT_EQ(post.error, "network is offline");
  EXPECT_EQ(post.failureKind, PostFailure::Kind::Connection);
  EXPECT_EQ(probe.reachable, false);
  // The second listener named "shell" would have made this 101, and an event for the repeated
  // setOnline(false) would have made it 2.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(otherChanges, 1);

  // Removed before the switch goes back on, so otherChanges stays at 1 while changes rises to 2.
  net.removeChangeListener("other");
  net.setOnline(true);
  Outcome again;
  // Same address and target as the download that failed offline, so only the switch can account
  // for the different result.
  net.get(server->url("/a.txt"), out("a.txt").string(), again.stream());
  settle();
  EXPECT_EQ(again.completions, 1) << again.error;
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(otherChanges, 1);
}

TEST_F(NetworkTest, DestroyingTheNetworkMidTransferRemovesThePartFile) {
  writePatternFile(root() / "slow.zip", 256 * 1024);
  serve();
  // The Outcome and the target are declared outside the block because both are checked after local
  // is gone.
  Outcome o;
  fs::path target = out("slow.zip");
  {
    Network local(loop, options());
    // The fixture made net the loop's source; local takes its place while its transfer runs.
    loop.setIoSource(&local);
    auto t = local.get(server->url("/slow.zip?fault=stall"), target.string(), o.stream());
    ASSERT_TRUE(pumpUntil([&] { return t->progress().bytesLoaded > 0; }));
    // The loop holds a plain pointer, so it must be turned away from local before the closing
    // brace destroys it with the download still unfinished.
    loop.setIoSource(&net);
  }
  // Gives an event left behind by the destroyed network time to run, so that a late callback would
  // be counted below. callbacks() leaves out progress events, which did occur.
  loop.advance(100);
  EXPECT_EQ(o.callbacks(), 0);
  // Neither the target nor a part file may remain. A folder that does not exist also passes, since
  // folderNames returns an empty list for it.
  EXPECT_TRUE(folderNames(target.parent_path()).empty());
}

}  // namespace
}  // namespace kh::test
