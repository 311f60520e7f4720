// The database file the build ships, and the plan of the latest-score statement on it.
#include <gtest/gtest.h>

#include "store/score_queries.h"
#include "store_fixture.h"

namespace kh::test {
namespace {

TEST_F(StoreTest, ShippedFileHasTheTablesIndexAndNoRows) {
  const auto shipped = appDir() / "db/mirel.idf";
  ASSERT_TRUE(std::filesystem::exists(shipped));
  EXPECT_EQ(queryFile(shipped, "SELECT count(*) FROM TESTS")[0][0], "0");
  EXPECT_EQ(queryFile(shipped, "SELECT count(*) FROM USERS")[0][0], "0");

  // TESTS: an INTEGER PRIMARY KEY (so row ids survive a VACUUM) and the written columns.
  Rows cols = queryFile(shipped, "SELECT name, type, pk FROM pragma_table_info('TESTS')");
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_EQ(cols[0][1], "INTEGER");
  EXPECT_EQ(cols[0][2], "1");
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(cols[i + 1][0], (std::vector<std::string>{"TestID", "ID", "Score", "Date"}[i]));

  Rows index = queryFile(shipped, "SELECT name FROM pragma_index_info('TESTS_TestID')");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0][0], "TestID");

  Rows users = queryFile(shipped, "SELECT name FROM pragma_table_info('USERS')");
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0][0], "id");
  EXPECT_EQ(users[1][0], "banner");
}

// The latest scores come from the TestID index alone; a full pass over TESTS would make
// every re-read grow with the whole history of attempts.
TEST_F(StoreTest, LatestScoresNeverScanTheWholeTable) {
  placeWorkingCopy();
  Rows plan = query(std::string("EXPLAIN QUERY PLAN ") + kLatestScoresSql);
  ASSERT_FALSE(plan.empty());
  for (const auto& step : plan) {
    const std::string detail = step.back().value_or("");
    EXPECT_EQ(detail.find("SCAN TESTS"), std::string::npos) << detail;
  }
}

}  // namespace
}  // namespace kh::test
