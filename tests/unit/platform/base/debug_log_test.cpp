// The debug log's bounded store: the most recent lines are kept, the oldest dropped, and
// reading the log back (lines, contains, count) sees only what is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/debug_log.h"

namespace kh {
namespace {

std::vector<std::string> kept(const DebugLog& log) { return {log.lines().begin(), log.lines().end()}; }

TEST(DebugLog, KeepsTheMostRecentLinesUpToItsBound) {
  struct Case {
    std::size_t bound;
    int traced;  // lines "line 1" .. "line N"
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {3, 2, {"line 1", "line 2"}},
      {3, 3, {"line 1", "line 2", "line 3"}},
      {3, 5, {"line 3", "line 4", "line 5"}},
      {1, 4, {"line 4"}},
      {0, 2, {"line 2"}},  // a bound of nothing still keeps the latest line
  };
  for (const Case& c : cases) {
    DebugLog log(c.bound);
    for (int i = 1; i <= c.traced; ++i) log.trace("line " + std::to_string(i));
    EXPECT_EQ(kept(log), c.kept) << "bound " << c.bound << ", " << c.traced << " lines";
  }
}

TEST(DebugLog, ContainsAndCountSeeOnlyTheKeptLines) {
  DebugLog log(3);
  for (const char* line : {"FILE ---> a", "FILE ---> b", "DIR  ---> c", "FILE ---> d", "DIR  ---> e"}) log.trace(line);
  EXPECT_FALSE(log.contains("---> a")) << "dropped";
  EXPECT_FALSE(log.contains("---> b")) << "dropped";
  EXPECT_TRUE(log.contains("---> c"));
  EXPECT_EQ(log.count("FILE"), 1u) << "of three FILE lines, only the latest is kept";
  EXPECT_EQ(log.count("DIR"), 2u);
  EXPECT_EQ(log.count("--->"), 3u);
}

// Scenarios and tests read the whole run back: the default bound must hold far more than
// the app's short history.
TEST(DebugLog, TheDefaultBoundOutlastsTheAppsHistory) {
  DebugLog readBack;
  DebugLog app(DebugLog::kAppLines);
  const std::size_t lines = DebugLog::kAppLines + 10;
  for (std::size_t i = 0; i < lines; ++i) {
    readBack.trace("line <" + std::to_string(i) + ">");
    app.trace("line <" + std::to_string(i) + ">");
  }
  EXPECT_EQ(readBack.lines().size(), lines);
  EXPECT_EQ(readBack.lines().front(), "line <0>");
  EXPECT_EQ(app.lines().size(), DebugLog::kAppLines);
  EXPECT_EQ(app.lines().front(), "line <10>");
  EXPECT_FALSE(app.contains("<9>"));
  EXPECT_TRUE(app.contains("<10>"));
}

}  // namespace
}  // namespace kh
