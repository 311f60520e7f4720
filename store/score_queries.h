// The statements of the score store, kept in one place so the benchmark and the tests
// run exactly what the app runs. Every value goes in as a bound parameter.
#pragma once

namespace kh {

// The latest attempt of every test id is its row with the highest row id; a bare
// "GROUP BY TestID" would hand back whichever row of the group the engine meets first.
// The statement hops through the TestID index from one test id to the next (min of the
// ids above the last one) and takes each id's last row from the same index, so it reads
// about two index entries per test id instead of every row of the table. Rows come out in
// TestID order. It relies on the TestID index that the shipped schema carries.
inline constexpr const char* kLatestScoresSql =
    "WITH RECURSIVE ids(t) AS ("
    " SELECT min(TestID) FROM TESTS"
    " UNION ALL SELECT (SELECT min(TestID) FROM TESTS WHERE TestID > t) FROM ids"
    " WHERE t IS NOT NULL)"
    " SELECT t AS TestID,"
    " (SELECT Score FROM TESTS WHERE TestID = ids.t ORDER BY rowid DESC LIMIT 1) AS Score"
    " FROM ids WHERE t IS NOT NULL";

inline constexpr const char* kFirstUserSql = "SELECT * FROM USERS ORDER BY rowid LIMIT 1";

inline constexpr const char* kBannerSql = "SELECT banner FROM USERS ORDER BY rowid LIMIT 1";

inline constexpr const char* kInsertAttemptSql = "INSERT INTO TESTS (TestID, ID, Score, Date) VALUES (?1, ?2, ?3, ?4)";

}  // namespace kh
