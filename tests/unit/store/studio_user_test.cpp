// kahkeshan-studio user: replaces the USERS row of a working copy, and the store reads it.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kh::test {
namespace {

// The second id holds a quote and SQL text. Reading it back unchanged, in a table that still has
// exactly one row, shows that it was stored as plain data and replaced the first row.
TEST_F(StoreTest, StudioUserCommandReplacesTheUsersRow) {
  placeWorkingCopy();
  const std::string db = working().string();
  ASSERT_EQ(runStudio({"user", "--db", db, "--id", "4021", "--banner", "spring.jpg"}), 0);
  ASSERT_EQ(runStudio({"user", "--db", db, "--id", "x'); DROP TABLE USERS;--", "--banner", "../up.jpg"}), 0);

  Rows rows = query("SELECT id, banner FROM USERS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "x'); DROP TABLE USERS;--");
  EXPECT_EQ(rows[0][1], "../up.jpg");

  // The command stores "../up.jpg" as given; the store is what turns it into "default.jpg" when it
  // reads the row.
  store_->fetchBanner();
  EXPECT_EQ(store_->username(), "x'); DROP TABLE USERS;--");
  EXPECT_EQ(store_->banner(), "default.jpg") << "the app still checks the stored name";

  ASSERT_EQ(runStudio({"user", "--db", db, "--id", "7"}), 0);
  rows = query("SELECT id, banner FROM USERS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "7");
  EXPECT_FALSE(rows[0][1].has_value()) << "no --banner stores no name";
}

// Exit 2 means the command line was wrong, exit 1 that the file could not be used.
TEST_F(StoreTest, StudioUserCommandRefusesBadArgumentsAndMissingFiles) {
  placeWorkingCopy();
  const std::string db = working().string();
  EXPECT_EQ(runStudio({"user", "--id", "1"}), 2);
  EXPECT_EQ(runStudio({"user", "--db", db}), 2);
  EXPECT_EQ(runStudio({"user", "--db", db, "--id"}), 2);
  EXPECT_EQ(runStudio({"user", "--db", db, "--id", "1", "--colour", "red"}), 2);

  const auto missing = tmp_.path() / "nowhere.idf";
  EXPECT_EQ(runStudio({"user", "--db", missing.string(), "--id", "1"}), 1);
  EXPECT_FALSE(std::filesystem::exists(missing)) << "a mistyped path creates no database";

  const auto notDb = tmp_.path() / "notes.txt";
  // 4096 bytes of 'n' lack the SQLite header, and the file must come through byte for byte.
  writeBytes(notDb, std::string(4096, 'n'));
  EXPECT_EQ(runStudio({"user", "--db", notDb.string(), "--id", "1"}), 1);
  EXPECT_EQ(readBytes(notDb), std::string(4096, 'n'));

  // The shipped table starts empty, so one row here would mean that a refused run had written.
  EXPECT_TRUE(query("SELECT * FROM USERS").empty());
}

}  // namespace
}  // namespace kh::test
