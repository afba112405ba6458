#pragma once
// Saving: the marks and comments held in the main connection's open
// transaction become durable, and a new transaction begins.
#include <functional>

struct sqlite3;

// Runs "COMMIT;" then "BEGIN TRANSACTION;"; raises ESQLite3. A failed commit
// that ended the transaction still leaves the connection inside a new one,
// so later marks wait for the next save as before. Without a connection it
// does nothing. When the connection's owner has set a save handler, the
// handler saves instead (and raises what it cannot store).
void SaveReport(sqlite3 *db);

// The owner of a connection's unsaved work decides what saving it means
// (replaying work that SQLite rolled back, dropping its recovery log), also
// when another command (the export) saves. An empty handler removes it.
// Main thread only.
using SaveHandler = std::function<void()>;
void SetSaveHandler(sqlite3 *db, SaveHandler handler);
