#pragma once
// Rows handed from C++ to one statement: kiln_name_feed(feed), a table of
// the columns id and name whose rows the bound TNameFeed gives as the
// statement asks for them. The name index puts all its names into the
// trigram table with one INSERT ... SELECT from it, so SQLite sets up one
// statement for the build instead of one per name.
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

class TNameFeed {
public:
    virtual ~TNameFeed() = default;
    // The next row: its id and its name, UTF-8 ending in its first NUL,
    // which stays valid until the next call. False at the end, or when the
    // feed failed.
    virtual bool Next(qint64 &id, const char *&name) = 0;
    // True when the last Next ended the rows by a failure: the statement
    // then fails too.
    virtual bool Failed() const = 0;
};

// Registers kiln_name_feed on db once; true when it is available.
bool EnsureNameFeed(sqlite3 *db);

// Binds feed (kept by the caller while st runs) as kiln_name_feed's
// argument at parameter index of st. SQLite's result code.
int BindNameFeed(sqlite3_stmt *st, int index, TNameFeed *feed);
