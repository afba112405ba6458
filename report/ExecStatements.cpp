/*
 * Holds the SQLite error exception and the helpers that run SQL text statement by statement.
 * CheckResult turns a failing result code into an ESQLite3 that carries the connection's message.
 * ExecStatements prepares one statement at a time, steps it to completion, and moves on from the
 * tail pointer that prepare returns.
 */
#include "report/ExecStatements.h"

#include "report/ESQLite3.h"
#include "report/SqliteHandles.h"

#include <QByteArray>
#include <cstring>

// The engine's message is read here, when the exception is built, before any further call on the
// connection can replace it.
ESQLite3::ESQLite3(int code, sqlite3 *db)
    : std::runtime_error(db ? QStringLiteral("SQLite3 Error %1 - %2")
                                  .arg(code)
                                  .arg(QString::fromUtf8(sqlite3_errmsg(db)))
                                  .toStdString()
                            : QStringLiteral("SQLite3 Error %1").arg(code).toStdString()),
      m_code(code), m_message(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString()) {}

void CheckResult(int code, sqlite3 *db) {
    // Comparing only the low byte lets extended success codes pass as well.
    const int low = code & 0xFF;
    if (low != SQLITE_OK && low != SQLITE_ROW && low != SQLITE_DONE)
        throw ESQLite3(code, db);
}

void ExecStatements(sqlite3 *db, const char *sql) {
    if (!db || !sql)
        return;
    const char *start = sql;
    int remaining = static_cast<int>(std::strlen(sql));
    while (remaining > 0) {
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        // The byte count includes the terminating nul of the remaining text.
        CheckResult(sqlite3_prepare_v2(db, start, remaining + 1, &raw, &tail), db);
        // Whitespace or a comment alone prepares to no statement; it is skipped without stepping.
        if (raw) {
            SqliteStatement st(raw);
            int rc;
            do {
                rc = sqlite3_step(st.get());
            } while (rc == SQLITE_ROW);
            if (rc != SQLITE_DONE) {
                // The finalize code carries the extended reason of a failed step.
                const int fin = sqlite3_finalize(st.release());
                CheckResult(fin != SQLITE_OK ? fin : rc, db);
            }
        }
        // Stops when prepare made no progress, which keeps the loop from spinning on text it
        // cannot advance past.
        if (!tail || tail <= start)
            break;
        remaining -= static_cast<int>(tail - start);
        start = tail;
    }
}

void ExecStatements(sqlite3 *db, const QByteArray &sql) { ExecStatements(db, sql.constData()); }
