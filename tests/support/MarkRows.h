#pragma once
// Rows written straight into check_and_comment_map, as an earlier session or
// another program left them. A failing statement throws (ESQLite3), which
// fails and ends the test that wrote it.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"

#include <QtGlobal>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

// One marks row; an unset field is stored as NULL (an unset id is assigned
// by SQLite), the comment as UTF-8 text.
struct MarkRowValues {
    std::optional<qint64> fileID;
    std::optional<qint64> checked;
    std::optional<qint64> checkForFolder;
    std::optional<qint64> idParent;
    std::optional<std::string> comment;
    std::optional<qint64> flag;
    std::optional<qint64> id;
};

// Writes the rows in order, all or none; inside the connection's open
// transaction when it has one.
inline void PutMarks(sqlite3 *db, const std::vector<MarkRowValues> &rows) {
    SqliteStatement st = Prepare(db, "INSERT INTO check_and_comment_map(id, comment, checked, fileID, id_parent, "
                                     "flag, checkForFolder) VALUES (?, ?, ?, ?, ?, ?, ?);");
    CheckResult(st ? SQLITE_OK : sqlite3_errcode(db), db);
    const auto bind = [&st](int index, const std::optional<qint64> &value) {
        if (value)
            sqlite3_bind_int64(st.get(), index, *value);
        else
            sqlite3_bind_null(st.get(), index);
    };
    // One savepoint: thousands of rows on a connection without a
    // transaction would otherwise commit one by one.
    ExecStatements(db, "SAVEPOINT put_marks;");
    try {
        for (const MarkRowValues &row : rows) {
            sqlite3_reset(st.get());
            bind(1, row.id);
            if (row.comment)
                sqlite3_bind_text(st.get(), 2, row.comment->c_str(), int(row.comment->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st.get(), 2);
            bind(3, row.checked);
            bind(4, row.fileID);
            bind(5, row.idParent);
            bind(6, row.flag);
            bind(7, row.checkForFolder);
            CheckResult(sqlite3_step(st.get()), db);
        }
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK TO put_marks; RELEASE put_marks;", nullptr, nullptr, nullptr);
        throw;
    }
    ExecStatements(db, "RELEASE put_marks;");
}
