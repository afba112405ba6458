#pragma once
// Keeps the stamp of a report's whole state current while the viewer writes
// it: after each commit of the main connection the new state is known whole
// too, as long as no other connection committed since the connection began
// (SQLite's data_version tells) and the file was then in the state seen
// whole. Otherwise the stamp kept stays the old one, and the next opening
// checks the file.
#include "report/ReportStamp.h"

#include <QString>

struct sqlite3;

class SeenWholeKeeper {
public:
    // db: the main connection just opened on path, last seen whole under seen.
    SeenWholeKeeper(sqlite3 *db, const QString &path, const ReportStamp &seen,
                    const QString &store = SeenWholeStore());

    // Whether the file was still in the state seen whole when db began.
    bool Trusted() const { return m_trusted; }

    // After a commit on db: keeps the stamp the commit left.
    void Committed();

private:
    sqlite3 *m_db;
    QString m_path;
    QString m_store;
    long long m_dataVersion = -1;
    bool m_trusted = false;
};
