// The statements of the score store, kept in one place so the benchmark and the tests
// run exactly what the app runs. Every value goes in as a bound parameter.
#pragma once

namespace kh {

// The latest attempt of every test id is its row with the highest row id. A bare
// "GROUP BY TestID" would hand back whichever row of the group the engine meets first.
inline constexpr const char* kLatestScoresSql =
    "SELECT TestID, Score FROM TESTS"
    " WHERE rowid IN (SELECT max(rowid) FROM TESTS GROUP BY TestID)"
    " ORDER BY TestID";

inline constexpr const char* kFirstUserSql = "SELECT * FROM USERS ORDER BY rowid LIMIT 1";

inline constexpr const char* kBannerSql = "SELECT banner FROM USERS ORDER BY rowid LIMIT 1";

inline constexpr const char* kInsertAttemptSql =
    "INSERT INTO TESTS (TestID, ID, Score, Date) VALUES (?1, ?2, ?3, ?4)";

}  // namespace kh
