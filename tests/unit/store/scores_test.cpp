// Score slots and attempt rows on a real working copy.
#include <gtest/gtest.h>

#include <utility>

#include "store_fixture.h"

namespace kh::test {
namespace {

// Checks how attempts written as rows of TESTS turn into score slots, and which date and user id
// the rows carry. writeGrade() appends a row, and only a later readScore() or initdb() brings the
// slots up to date, taking the latest row of each test id. The tests start either from initdb(),
// which puts the working copy in place itself, or from placeWorkingCopy() when rows must exist
// before the store opens. They go round the store with exec() to plant or remove rows and with
// query() to see what was really written.
TEST_F(StoreTest, TwoAttemptsLeaveTheLaterScoreInTheSlotAndBothRows) {
  store_->initdb();
  store_->setDate("Thu Dec 31 04:18:31 GMT+0000 2026");
  EXPECT_TRUE(store_->writeGrade("o_f2_i1", Grade::Four)) << "the row was written";
  store_->readScore();
  EXPECT_EQ(slotOr("o_f2_i1v"), "4");
  store_->writeGrade("o_f2_i1", Grade::Two);
  EXPECT_EQ(slotOr("o_f2_i1v"), "4") << "a write alone does not refresh the slots";
  store_->readScore();
  EXPECT_EQ(slotOr("o_f2_i1v"), "2");
  EXPECT_EQ(logCount("row= 2  test id= o_f2_i1"), 1);

  Rows rows = query("SELECT TestID, ID, Score FROM TESTS ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][2], "4");
  EXPECT_EQ(rows[1][2], "2");
  EXPECT_EQ(rows[1][0], "o_f2_i1");
}

// The latest row wins whatever its score or position in the table: neither the first
// row of a group, nor the highest score, nor the lowest.
TEST_F(StoreTest, LatestRowByRowIdWinsForEveryTestId) {
  placeWorkingCopy();
  // d_f1_i1 gets 4, 2, 3 and r_f3_i2 gets 1, 4, 3, interleaved, so both must end at 3. Taking the
  // first row would give 4 and 1, the highest 4 and 4, the lowest 2 and 1.
  const std::vector<std::pair<std::string, std::string>> attempts = {
      {"d_f1_i1", "4"}, {"r_f3_i2", "1"}, {"d_f1_i1", "2"}, {"zz_i9", "3"},
      {"r_f3_i2", "4"}, {"r_f3_i2", "3"}, {"d_f1_i1", "3"}, {"q_f1_i1", "1"},
  };
  for (const auto& [id, score] : attempts)
    exec("INSERT INTO TESTS (TestID, ID, Score, Date) VALUES (?1, 'null', ?2, 'x')", {id, score});
  store_->initdb();
  const std::map<std::string, std::string> expected = {
      {"d_f1_i1v", "3"}, {"r_f3_i2v", "3"}, {"zz_i9v", "3"}, {"q_f1_i1v", "1"}};
  // Comparing the whole map also shows that no slot appears beyond the four test ids.
  EXPECT_EQ(store_->slots(), expected);
}

TEST_F(StoreTest, LatestRowHoldsAfterRowsOutOfInsertOrder) {
  // Row ids decide, not the order rows were inserted in.
  placeWorkingCopy();
  // The row with the higher Seq goes in first, so insertion order would pick 4 and row id order
  // picks 1.
  exec("INSERT INTO TESTS (Seq, TestID, Score) VALUES (50, 'o_f1_i1', '1')");
  exec("INSERT INTO TESTS (Seq, TestID, Score) VALUES (10, 'o_f1_i1', '4')");
  // Rebuilds the database file, so the result cannot depend on where the two inserts happened to
  // place their rows.
  exec("VACUUM");
  store_->initdb();
  EXPECT_EQ(slotOr("o_f1_i1v"), "1");
}

TEST_F(StoreTest, TestIdShownNowhereStillGetsItsSlot) {
  store_->initdb();
  store_->writeGrade("extra_exercise_x7", Grade::Three);
  // Slots come from the test ids found in the table, not from a list of known exercises.
  store_->readScore();
  EXPECT_EQ(slotOr("extra_exercise_x7v"), "3");
}

TEST_F(StoreTest, ReReadOverwritesSlotsAndNeverClearsThem) {
  store_->initdb();
  store_->writeGrade("o_f2_i1", Grade::Three);
  store_->writeGrade("o_f2_i2", Grade::Four);
  store_->readScore();

  // The slots now hold 3 and 4. After this delete and the new row, a re-read finds only o_f2_i1,
  // with 1 as its latest score.
  exec("DELETE FROM TESTS WHERE TestID = 'o_f2_i2'");
  exec("INSERT INTO TESTS (TestID, ID, Score, Date) VALUES ('o_f2_i1', 'null', '1', 'x')");
  store_->initdb();  // as on every entry to the main menu
  EXPECT_EQ(slotOr("o_f2_i1v"), "1");
  EXPECT_EQ(slotOr("o_f2_i2v"), "4") << "a slot is never cleared";

  exec("DELETE FROM TESTS");
  store_->initdb();
  EXPECT_EQ(store_->slots().size(), 2u) << "an empty result changes nothing";
}

TEST_F(StoreTest, EveryRowOfARunCarriesTheStartUpDateText) {
  store_->initdb();
  store_->setDate("Sat Jan 3 09:05:00 GMT+0330 2026");
  for (const char* id : {"o_f2_i1", "d_f1_i1", "o_f2_i1"}) store_->writeGrade(id, Grade::Two);
  // Opening again in the middle of the run must not replace the date that was set, so the fourth
  // row has to match the first three.
  store_->initdb();
  store_->writeGrade("ej_f19_i1", Grade::Four);

  // DISTINCT folds the four rows into one only if their dates are identical; a single differing or
  // NULL date would add a second row.
  Rows rows = query("SELECT DISTINCT Date FROM TESTS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Sat Jan 3 09:05:00 GMT+0330 2026");
}

TEST_F(StoreTest, WithoutADateSetTheFirstWriteFixesOneForTheRun) {
  store_->initdb();
  store_->writeGrade("o_f2_i1", Grade::Two);
  ASSERT_TRUE(store_->date().has_value());
  // Kept as a copy, so that the row written by the second call is compared with the date as it
  // stood after the first.
  const std::string first = *store_->date();
  store_->writeGrade("o_f2_i1", Grade::Three);
  Rows rows = query("SELECT DISTINCT Date FROM TESTS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], first);
}

TEST_F(StoreTest, UserIdIsTheTextNullWithoutAUsersRowAndTheIdWithOne) {
  store_->initdb();
  store_->writeGrade("o_f2_i1", Grade::Four);
  EXPECT_FALSE(store_->username().has_value());

  exec("INSERT INTO USERS (id, banner) VALUES ('4021', 'b.jpg')");
  exec("INSERT INTO USERS (id, banner) VALUES ('9999', 'c.jpg')");
  // The user is read when the store opens, so the new USERS rows reach username() and the next
  // write only through this call.
  store_->initdb();
  EXPECT_EQ(store_->username(), "4021") << "only the first row counts";
  store_->writeGrade("o_f2_i1", Grade::Three);

  // typeof tells the stored text apart from a real NULL. The first row keeps "null" after a user
  // appears: earlier attempts are not reassigned.
  Rows rows = query("SELECT ID, typeof(ID) FROM TESTS ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "null");
  EXPECT_EQ(rows[0][1], "text") << "the four letters, not an SQL NULL";
  EXPECT_EQ(rows[1][0], "4021");
}

TEST_F(StoreTest, UserIdStoredAsANumberIsReadAsText) {
  placeWorkingCopy();
  // The unquoted 123 is an SQL integer literal, yet username() must give the string "123".
  exec("INSERT INTO USERS (id, banner) VALUES (123, 'b.jpg')");
  store_->initdb();
  EXPECT_EQ(store_->username(), "123");
}

// Values travel as parameters: whatever a test id holds is stored verbatim, and whatever
// a damaged or hostile database holds as a score shows in the slot as it is.
TEST_F(StoreTest, SqlLookingValuesAreStoredVerbatim) {
  store_->initdb();
  // These would close a quoted literal, pass for a placeholder or carry non-ASCII bytes if they
  // were pasted into the statement text.
  const std::vector<std::string> ids = {"x'); DROP TABLE TESTS;--", "a\" OR 1=1 --", "?1", "o_f2_i1' , '4", "نام"};
  for (const auto& id : ids) EXPECT_TRUE(store_->writeGrade(id, Grade::One)) << id;
  // This text is no valid grade, so the check below shows that readScore() passes scores through
  // without filtering them.
  exec("UPDATE TESTS SET Score = ?1", {"1' OR '1'='1"});
  store_->readScore();

  // Five rows for five ids: the table survived and no id caused an extra insert.
  EXPECT_EQ(query("SELECT count(*) FROM TESTS")[0][0], std::to_string(ids.size()));
  for (const auto& id : ids) {
    EXPECT_EQ(slotOr(id + "v"), "1' OR '1'='1") << id;
    EXPECT_EQ(query("SELECT count(*) FROM TESTS WHERE TestID = ?1", {id})[0][0], "1") << id;
  }
}

}  // namespace
}  // namespace kh::test
