#pragma once
// A report database in memory: the producer's tree table, the viewer's marks
// table and its index, and helpers to fill and read them.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uCheckHelper.h"
#include "marks/uMarkStates.h"
#include "support/ProducerSchema.h"
#include "report/uSQLiteFunc.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

struct MarkRow {
    qint64 fileID;
    int checked;
    int checkForFolder;
    qint64 idParent;
    bool operator==(const MarkRow &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const MarkRow &r) {
    return os << "{" << r.fileID << ", checked " << r.checked << ", whole " << r.checkForFolder << ", parent "
              << r.idParent << "}";
}

class MarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test has its own database; the shared helper must not outlive it.
        FreeCheckHelper();
        conn = OpenConnection(QStringLiteral(":memory:"));
        db = conn.get();
        ExecStatements(db, kProducerTreeTableSql);
        ExecStatements(db, kCreateMarksTableSql);
        ExecStatements(db, kIndexSql[8]); // id_parAndCheckIndex
    }

    void TearDown() override {
        FreeCheckHelper();
        conn.reset();
    }

    void AddItem(qint64 id, qint64 parent, bool folder, qint64 childrenSize = 0) {
        SqliteStatement st = Prepare(db, "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, "
                                         "F_NAME, F_SIZE, F_CHILDREN_SIZE) VALUES (?, ?, ?, 0, ?, 10, ?);");
        sqlite3_bind_int64(st.get(), 1, id);
        sqlite3_bind_int64(st.get(), 2, parent);
        sqlite3_bind_int(st.get(), 3, folder ? 1 : 0);
        const QByteArray name = QByteArray::number(id);
        sqlite3_bind_text(st.get(), 4, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st.get(), 5, childrenSize);
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_DONE);
    }
    void AddFolder(qint64 id, qint64 parent) { AddItem(id, parent, true); }
    void AddFile(qint64 id, qint64 parent) { AddItem(id, parent, false); }

    // A marks row written directly, as an earlier session would have left it.
    void PutRow(qint64 fileID, int checked, int checkForFolder, qint64 idParent) {
        SqliteStatement st = Prepare(db, "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, "
                                         "id_parent) VALUES (?, ?, ?, ?);");
        sqlite3_bind_int64(st.get(), 1, fileID);
        sqlite3_bind_int(st.get(), 2, checked);
        sqlite3_bind_int(st.get(), 3, checkForFolder);
        sqlite3_bind_int64(st.get(), 4, idParent);
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_DONE);
    }

    // Every marks row, ordered by fileID.
    std::vector<MarkRow> Rows() const {
        std::vector<MarkRow> rows;
        SqliteStatement st =
            Prepare(db, "SELECT fileID, checked, checkForFolder, id_parent FROM check_and_comment_map ORDER BY "
                        "fileID, id;");
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(st.get(), 0), sqlite3_column_int(st.get(), 1),
                            sqlite3_column_int(st.get(), 2), sqlite3_column_int64(st.get(), 3)});
        return rows;
    }

    SqliteConnection conn;
    sqlite3 *db = nullptr;
};
