// The layout of a report store, shared by both kinds of store. Version 1:
//   report_schema(version)                      one row: the layout's version
//   uploads(id, received, pupil_id, grade1, body[, marks])
//   upload_marks(upload_id, position, mark)     SQLite only; PostgreSQL keeps marks smallint[]
//   reports                                     a view in the first layout's shape, for its readers
// Version 0 is the first layout, one table reports(id, received, id1, kar1, grade1, body) of
// texts; its rows are copied into version 1 with their ids, times and bodies, and the table
// is kept under the name reports_v0, so nothing it held is lost.
#pragma once

namespace kh::reports {

inline constexpr int kSchemaVersion = 1;
// The key of PostgreSQL's advisory lock under which a receiver makes or migrates the layout.
inline constexpr long long kSchemaLockKey = 0x6b61726e616d6568LL;  // "karnameh"

}  // namespace kh::reports
