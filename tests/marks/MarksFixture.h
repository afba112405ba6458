#pragma once
// A report database in memory: the producer's tree table, the viewer's marks
// table and its index, and helpers to fill and read them.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uCheckHelper.h"
#include "marks/uMarkStates.h"
#include "support/MarkRows.h"
#include "support/ReportBuilder.h"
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
        ReportBuilder{db}; // the tree table
        ExecStatements(db, kCreateMarksTableSql);
        ExecStatements(db, kIndexSql[8]); // id_parAndCheckIndex
    }

    void TearDown() override {
        FreeCheckHelper();
        conn.reset();
    }

    void AddItem(qint64 id, qint64 parent, bool folder, qint64 childrenSize = 0) {
        ReportBuilder::Existing(db).Add({.id = id, .parent = parent, .folder = folder, .name = QString::number(id),
                                         .size = 10, .childrenSize = childrenSize});
    }
    void AddFolder(qint64 id, qint64 parent) { AddItem(id, parent, true); }
    void AddFile(qint64 id, qint64 parent) { AddItem(id, parent, false); }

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
