#include "report/SeenWholeKeeper.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"

namespace {

// The connection's data_version, read under a shared lock that the caller
// keeps until it has read the file's stamp: no writer comes in between.
long long DataVersion(sqlite3 *db) {
    SqliteStatement st = Prepare(db, "PRAGMA data_version;");
    return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

// Runs read inside a transaction: the main connection's own when it has one
// open, else one of its own for the time of the read.
template <class Read>
void UnderSharedLock(sqlite3 *db, Read &&read) {
    const bool own = sqlite3_get_autocommit(db) != 0;
    try {
        if (own)
            ExecStatements(db, kBeginTransactionSql);
        read();
        if (own)
            ExecStatements(db, kCommitSql);
    } catch (...) {
        // Nothing kept then; the next opening checks the file.
    }
}

} // namespace

SeenWholeKeeper::SeenWholeKeeper(sqlite3 *db, const QString &path, const ReportStamp &seen, const QString &store)
    : m_db(db), m_path(path), m_store(store) {
    if (!db)
        return;
    UnderSharedLock(db, [&] {
        m_dataVersion = DataVersion(db);
        m_trusted = m_dataVersion >= 0 && ReadReportStamp(path) == seen;
    });
}

void SeenWholeKeeper::Committed() {
    if (!m_trusted)
        return;
    UnderSharedLock(m_db, [&] {
        if (DataVersion(m_db) != m_dataVersion) {
            m_trusted = false; // another connection wrote the file meanwhile
            return;
        }
        if (const std::optional<ReportStamp> now = ReadReportStamp(m_path))
            RememberSeenWhole(m_path, *now, m_store);
        else
            m_trusted = false;
    });
}
