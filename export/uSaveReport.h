#pragma once
// Saving: the marks and comments held in the main connection's open
// transaction become durable, and a new transaction begins.
struct sqlite3;

// Runs "COMMIT;" then "BEGIN TRANSACTION;"; raises ESQLite3. A failed commit
// that ended the transaction still leaves the connection inside a new one,
// so later marks wait for the next save as before. Without a connection it
// does nothing.
void SaveReport(sqlite3 *db);
