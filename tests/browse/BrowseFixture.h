/*
 * Gives each browse test a fresh in-memory report database: SetUp frees the check helper, opens
 * the connection, creates the tree table and then the marks table. Row adds one tree row, MakeRoot
 * creates the report's root record and its node in folderTree, and StoredMark, ChildNames and
 * ChildNamed read the results back. TearDown clears folderTree before releasing the root record
 * given to AddReportRootNode, then frees the check helper again so the next test starts without
 * it.
 */
#pragma once
// A report database in memory with the producer's tree table and the
// viewer's marks table, and a directory list over it.
#include "browse/uDirectoryList.h"
#include "platform/CheckTree.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "report/uCheckHelper.h"
#include "support/MarkRows.h"
#include "support/ReportBuilder.h"
#include "report/uSQLiteFunc.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeCheckHelper();
        db = OpenConnection(QStringLiteral(":memory:"));
        // A temporary built only for its effect on the connection; it is discarded at once.
        ReportBuilder{db.get()}; // the tree table
        ExecStatements(db.get(), kCreateMarksTableSql);
    }
    void TearDown() override {
        folderTree.Clear();
        root.reset();
        FreeCheckHelper();
    }

    // One time string fills all three date fields; size, deletion and children's size default to
    // zero, false and zero.
    void Row(qint64 id, qint64 parent, bool folder, const QString &name, qint64 size = 0,
             const char *time = "2013-10-21 14:05:09", bool deleted = false, qint64 childrenSize = 0) {
        const QString date = QString::fromUtf8(time);
        ReportBuilder::Existing(db.get())
            .Add({id, parent, folder, name, size, deleted, childrenSize, date, date, date});
    }

    // checked of the item's marks row, -1 without a row.
    int StoredMark(qint64 id) {
        SqliteStatement st = Prepare(db.get(), "SELECT checked FROM check_and_comment_map WHERE fileID = ?");
        sqlite3_bind_int64(st.get(), 1, id);
        // Without a row for the id the step yields no row and the result is -1; only the first
        // matching row is read.
        return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : -1;
    }

    CheckNode *MakeRoot(const QString &path = QStringLiteral("/tmp/demo.veskrep")) {
        root = MakeReportRoot(db.get(), path);
        return AddReportRootNode(db.get(), folderTree, *root);
    }

    // Names of the node's children in the folder tree, hidden ones marked "~".
    QStringList ChildNames(CheckNode *parent) {
        QStringList names;
        for (CheckNode *n = folderTree.FirstChild(parent); n; n = folderTree.NextSibling(n))
            names << (folderTree.IsHidden(n) ? QStringLiteral("~") : QString()) +
                         RecordOfNode(folderTree, n)->Name().toString();
        return names;
    }

    CheckNode *ChildNamed(CheckNode *parent, const QString &name) {
        for (CheckNode *n = folderTree.FirstChild(parent); n; n = folderTree.NextSibling(n))
            if (RecordOfNode(folderTree, n)->Name().toString() == name)
                return n;
        return nullptr;
    }

    SqliteConnection db;
    CheckTree folderTree;
    std::unique_ptr<TDirectoryList> root;
};
