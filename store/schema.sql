-- The database shipped in the application directory as db/mirel.idf. The app copies it
-- into its storage on first start and then only inserts into TESTS and reads USERS.
PRAGMA user_version = 1;

-- One row per graded attempt, never updated or deleted. Seq is the row id, declared so
-- that a VACUUM keeps it: the latest attempt of a test id is its row with the highest Seq.
CREATE TABLE TESTS (
  Seq INTEGER PRIMARY KEY,
  TestID TEXT NOT NULL,
  ID TEXT,
  Score TEXT,
  Date TEXT
);
-- Carries (TestID, Seq), so the latest row of every test id is found from the index alone.
CREATE INDEX TESTS_TestID ON TESTS (TestID);

-- The stored user: only the first row is read (id and banner file name). None is shipped;
-- `kahkeshan-studio user` writes one into a working copy.
CREATE TABLE USERS (
  id TEXT,
  banner TEXT
);
