// The report receiver against both stores: it stores a well-formed upload and nothing else,
// takes many uploads at once, and lists what it holds.
#include <algorithm>
#include <regex>
#include <set>

#include "platform/base/clock.h"
#include "platform/loop/event_loop.h"
#include "platform/net/network.h"
#include "receiver_fixture.h"

namespace kh::test {
namespace {

TEST_P(ReceiverTest, StoresAWellFormedUploadAndNoBadForm) {
  serve();
  const std::string ok = formBody("7712", marksList('3'));
  // Dropping two characters removes the first mark and its comma, leaving 85 marks; appending ",0"
  // makes 87.
  std::string marks85 = marksList().substr(2), marks87 = marksList() + ",0";
  std::string withFive = marksList(), withLetter = marksList(), withSpace = marksList();
  // Marks are single digits at even offsets with commas between them, so offset 10 is the sixth
  // mark. Changing it keeps the count at 86 and leaves the value as the one thing wrong.
  withFive[10] = '5';
  withLetter[10] = 'x';
  withSpace[10] = ' ';
  // The two defaulted members let most rows give just a name, a body and a status; a row names
  // them when the content type or the query is what it tests.
  struct Case {
    const char* name;
    std::string body;
    long status;
    std::string contentType = "application/x-www-form-urlencoded";
    std::string path = "/sendkarnameh.php";
  } cases[] = {
      {"no id1", "kar1=" + marksList() + "&grade1=zir04", 400},
      {"no kar1", "id1=1&grade1=zir04", 400},
      {"no grade1", "id1=1&kar1=" + marksList(), 400},
      {"a field given in the query only", "kar1=" + marksList() + "&grade1=zir04", 400,
       "application/x-www-form-urlencoded", "/sendkarnameh.php?id1=1"},
      {"85 marks", formBody("1", marks85), 400},
      {"87 marks", formBody("1", marks87), 400},
      {"a 5", formBody("1", withFive), 400},
      {"a letter", formBody("1", withLetter), 400},
      {"a space", formBody("1", withSpace), 400},
      {"marks not joined by commas", formBody("1", std::string(86, '4')), 400},
      {"id1 twice", ok + "&id1=8", 400},
      {"an unknown field", ok + "&note=hi", 400},
      {"a field without a value", ok + "&id1", 400},
      {"a stray percent", "id1=%zz&kar1=" + marksList() + "&grade1=zir04", 400},
      {"id1 too long", formBody(std::string(65, '7'), marksList()), 400},
      {"id1 with a NUL byte", "id1=7%007&kar1=" + marksList() + "&grade1=zir04", 400},
      {"id1 not UTF-8", "id1=%FF&kar1=" + marksList() + "&grade1=zir04", 400},
      {"grade1 too long", formBody("1", marksList(), std::string(17, 'z')), 400},
      {"not a form", ok, 400, "text/plain"},
      {"a body over the limit", ok + "&pad=" + std::string(5000, 'x'), 413},
      {"the upload", ok, 200},
      // A device whose stored identifier is empty still delivers its report.
      {"id1 empty", formBody("", marksList('2')), 200},
  };
  // The posts run one after another, so the rows listed below come in the table's order: the
  // upload first, then the empty id1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(post(c.body, c.contentType, c.path), c.status);
  }
  const auto lines = listed();
  ASSERT_EQ(lines.size(), 2u) << "only the well-formed uploads are stored";
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\t7712\tzir04\t" + marksList('3'))))
      << lines[0];
  // The time of receipt is cut off at the first tab. What is left begins with two tabs, the empty
  // id1 between them.
  EXPECT_EQ(lines[1].substr(lines[1].find('\t')), "\t\tzir04\t" + marksList('2'));
}

TEST_P(ReceiverTest, FiftyUploadsAtOnceAreAllStored) {
  serve();
  VirtualClock clock;
  EventLoop loop{clock, 30};
  Network::Options o;
  o.caFile = server->caFile();
  Network net{loop, o};
  loop.setIoSource(&net);
  int completed = 0;
  std::vector<std::string> failures;
  std::set<std::string> sent;
  // Queues all fifty posts before the loop is run to completion, so they are under way together.
  // The callbacks refer to the counters and lists above, which have to outlive the transfers.
  for (int i = 0; i < 50; ++i) {
    const std::string id = "pupil-" + std::to_string(i);
    sent.insert(id);
    PostCallbacks cb;
    // Counts an answer whatever its status, so fifty completions do not prove fifty stored
    // reports; the comparison of ids at the end does that.
    cb.onComplete = [&](long, const std::string&) { ++completed; };
    cb.onFailure = [&](const PostFailure& f) { failures.push_back(f.text); };
    net.postForm(server->url("/sendkarnameh.php"), {{"id1", id}, {"kar1", marksList('4')}, {"grade1", "zir04"}},
                 std::move(cb));
  }
  ASSERT_TRUE(loop.settle(60000));
  // net is declared after loop and so destroyed before it; detaching it here keeps the loop from
  // holding a pointer to a destroyed object.
  loop.setIoSource(nullptr);
  EXPECT_EQ(completed, 50);
  // The message is built only when the check fails, so front() is not called on an empty vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
  std::set<std::string> stored;
  for (const std::string& line : listed()) {
    // The id lies between the first and second tab: in a line holding a time, "pupil-7" and
    // "zir04", the search starts just after the first tab and stops at the next.
    const std::size_t id = line.find('\t') + 1;
    stored.insert(line.substr(id, line.find('\t', id) - id));
  }
  // Compared as sets, because uploads made at once may be stored in any order.
  EXPECT_EQ(stored, sent);
}

TEST_P(ReceiverTest, ListsAsCsvWithOneColumnPerAverage) {
  serve();
  std::string kar1 = marksList('1');
  // Distinct marks at both ends make a shifted or reversed row of columns show up in the
  // comparison below.
  kar1[0] = '4';                // k_ej_f1
  kar1[kar1.size() - 1] = '2';  // k_r_f7
  ASSERT_EQ(post(formBody("=1+2", kar1)), 200);
  ASSERT_EQ(post(formBody("علی, \"م\"", marksList())), 200);
  CommandResult r = runServerCommand({"--list-reports", source(), "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  // CSV records end in CR LF, so the search steps over two characters, and a record ended by a
  // bare newline would not be counted.
  for (std::size_t at = 0, end; (end = r.out.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(r.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // 88 commas separate 89 columns: the time, the id and the grade, then the 86 marks.
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 88);
  EXPECT_EQ(lines[0].rfind("received,id1,grade1,k_ej_f1,k_ej_f2,", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(",k_ej_f22,k_q_f1,"), std::string::npos);
  // k_d_f12 stands before k_d_f11 in the expected order, so sorting the column names by number
  // would break this.
  EXPECT_NE(lines[0].find(",k_d_f10,k_d_f12,k_d_f11,k_d_f13,"), std::string::npos);
  EXPECT_TRUE(lines[0].ends_with(",k_r_f6,k_r_f7")) << lines[0];
  // Every text cell is quoted and a pupil's id that reads as a formula is neutralised; the
  // marks fill one column each.
  EXPECT_EQ(lines[1].substr(lines[1].find(',')), ",\"'=1+2\",\"zir04\"," + kar1);
  // The comma inside the id stays in its quoted cell, and each quotation mark within it is
  // doubled.
  EXPECT_EQ(lines[2].substr(lines[2].find(',')), ",\"علی, \"\"م\"\"\",\"zir04\"," + marksList());
}

INSTANTIATE_TEST_SUITE_P(Stores, ReceiverTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

}  // namespace
}  // namespace kh::test
