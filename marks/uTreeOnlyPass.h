#pragma once
// A whole mark's downward pass (TCheck_Helper::kDownwardUpdateText) follows
// the tree's folders and also every marks row whose item has a row or a
// folder hanging from it, so that a damaged report (a file with children, a
// row naming a parent the tree does not) still has every row below the item
// reached. That asks two index look-ups of each row the pass meets. Where no
// row of the marks table leads the pass anywhere the folders do not, the
// folders alone (kTreeDownwardUpdateText) reach exactly the same rows.
struct sqlite3;

// Rows of the marks table one call reads at most while the connection learns
// whether any row leads aside: the first whole marks after opening a report
// share the reading of a large table.
inline constexpr int kMarksRowsReadPerCall = 20'000;

// True when, on db as it is now, the pass from any item reaches through the
// folders alone every row it reaches through rows as well. The connection
// learns it a slice of rows per call and keeps what it learned in its
// temporary schema, so a rollback takes it back together with the rows;
// temporary triggers note any write of its own that makes a row lead aside,
// and a commit of another connection or a change of the schema starts the
// learning over. False while it is still learning, once a row leads aside,
// and when it cannot tell (a read-only connection, a database error): the
// pass then asks every row. Never raises.
bool TreeOnlyPassIsExact(sqlite3 *db);
