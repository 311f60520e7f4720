// Putting the working copy in place and opening it: first start, later starts, a missing
// shipped file, a corrupt working copy.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kh::test {
namespace {

constexpr const char* kCopying = "no DB file.. Start Coping";
constexpr const char* kExists = " DB file Exists";

TEST_F(StoreTest, FirstStartCopiesTheShippedFileThenOpensIt) {
  ASSERT_FALSE(std::filesystem::exists(working()));
  store_->initdb();

  EXPECT_EQ(logCount(kCopying), 1);
  EXPECT_EQ(logCount(kExists), 0);
  EXPECT_EQ(logCount(ScoreStore::kErrorLine), 0) << "the copy must be a database with tables";
  ASSERT_TRUE(std::filesystem::exists(working()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(working().parent_path()), {}), 1)
      << "no part file is left beside the working copy";
  EXPECT_EQ(readBytes(working()), readBytes(appDir() / "db/mirel.idf"));
  EXPECT_TRUE(store_->slots().empty());
  EXPECT_FALSE(store_->username().has_value());

  store_->initdb();
  EXPECT_EQ(logCount(kCopying), 1);
  EXPECT_EQ(logCount(kExists), 1);
}

TEST_F(StoreTest, AnExistingWorkingCopyIsNeverOverwritten) {
  placeWorkingCopy();
  exec("INSERT INTO TESTS (TestID, ID, Score, Date) VALUES ('o_f2_i1', 'null', '3', 'x')");
  const std::string before = readBytes(working());

  store_->initdb();
  store_->fetchBanner();

  EXPECT_EQ(logCount(kCopying), 0);
  EXPECT_EQ(logCount(kExists), 2);
  EXPECT_EQ(slotOr("o_f2_i1v"), "3");
  EXPECT_EQ(readBytes(working()), before);
}

TEST_F(StoreTest, MissingShippedFileIsLoggedAndLeavesNoWorkingCopy) {
  TempDir emptyAppDir("kh-appdir");
  ScoreStore store(log_, emptyAppDir.path(), storage_);
  store.fetchBanner();
  store.writeGrade("o_f2_i1", Grade::Four);
  store.readScore();

  EXPECT_EQ(logCount(kCopying), 1);
  EXPECT_TRUE(log_.contains("DB copy failed: "));
  EXPECT_GE(logCount(ScoreStore::kErrorLine), 1);
  EXPECT_TRUE(store.slots().empty());
  EXPECT_EQ(store.banner(), "default.jpg");
  // No empty file without tables is left behind to be taken for a working copy later.
  EXPECT_FALSE(std::filesystem::exists(working()));
  EXPECT_TRUE(!std::filesystem::exists(working().parent_path()) || std::filesystem::is_empty(working().parent_path()))
      << "no part file is left behind";

  // Once the shipped file is there, the next open copies it.
  store_->initdb();
  EXPECT_EQ(logCount(kCopying), 2);
  EXPECT_TRUE(std::filesystem::exists(working()));
}

// A working copy that became unreadable: every operation logs the one error line, the
// state read before stays, and the file is left exactly as it is.
TEST_F(StoreTest, CorruptWorkingCopyLogsAndKeepsTheStateAndTheFile) {
  placeWorkingCopy();
  exec("INSERT INTO TESTS (TestID, ID, Score, Date) VALUES ('d_f1_i1', 'null', '4', 'x')");
  exec("INSERT INTO USERS (id, banner) VALUES ('77', 'b7.jpg')");
  store_->fetchBanner();
  ASSERT_EQ(slotOr("d_f1_i1v"), "4");
  ASSERT_EQ(store_->username(), "77");
  ASSERT_EQ(store_->banner(), "b7.jpg");
  ASSERT_EQ(logCount(ScoreStore::kErrorLine), 0);

  const std::string garbage(8192, '\x5a');
  writeBytes(working(), garbage);

  store_->fetchBanner();  // open steps: journal set-up, score read, user read, then the banner read
  EXPECT_FALSE(store_->writeGrade("d_f1_i1", Grade::One)) << "a row that was not written is not reported stored";
  store_->readScore();

  EXPECT_EQ(logCount(ScoreStore::kErrorLine), 6);
  EXPECT_TRUE(log_.contains("SQLite: file is not a database")) << "the engine's own message is logged";
  EXPECT_EQ(slotOr("d_f1_i1v"), "4");
  EXPECT_EQ(store_->username(), "77");
  EXPECT_EQ(store_->banner(), "b7.jpg");
  EXPECT_EQ(readBytes(working()), garbage);
}

TEST_F(StoreTest, CorruptWorkingCopyAtFirstOpenGoesOnWithDefaults) {
  writeBytes(working(), "not a database at all, just some text that is long enough");
  store_->fetchBanner();
  EXPECT_EQ(logCount(kExists), 1);
  EXPECT_GE(logCount(ScoreStore::kErrorLine), 1);
  EXPECT_TRUE(store_->slots().empty());
  EXPECT_FALSE(store_->username().has_value());
  EXPECT_EQ(store_->banner(), "default.jpg");
  EXPECT_EQ(store_->imageFile(), storage_ / "banner/default.jpg");
}

// A failed read does not stop the operations that follow it in the same call.
TEST_F(StoreTest, FailedScoreReadStillReadsTheUser) {
  placeWorkingCopy();
  exec("DROP TABLE TESTS");
  exec("INSERT INTO USERS (id, banner) VALUES ('12', 'b.jpg')");
  store_->initdb();
  EXPECT_EQ(logCount(ScoreStore::kErrorLine), 1);
  EXPECT_TRUE(log_.contains("no such table: TESTS"));
  EXPECT_EQ(store_->username(), "12");
}

TEST_F(StoreTest, OperationsBeforeAnyOpenLogInsteadOfCrashing) {
  store_->readScore();
  store_->readUser();
  EXPECT_FALSE(store_->writeGrade("o_f2_i1", Grade::Four));
  EXPECT_EQ(logCount(ScoreStore::kErrorLine), 3);
  EXPECT_FALSE(std::filesystem::exists(working()));
}

}  // namespace
}  // namespace kh::test
