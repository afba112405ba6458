// The transaction of unsaved work: whatever ends it early, the table comes
// back to exactly what the user did, and a failed operation leaves nothing.
#include "marks/uWorkTransaction.h"
#include "report/ESQLite3.h"
#include "support/MarkModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WorkTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("r.veskrep"));
        conn = OpenConnection(path);
        db = conn.get();
        tree.Write(db);
        work = std::make_unique<WorkTransaction>(db);
        work->Begin();
    }
    void TearDown() override {
        work.reset();
        conn.reset();
    }
    // What another program reading the file sees.
    QString CommittedDifferences(const MarkModel &model) {
        SqliteConnection reader = OpenConnection(path);
        return Differences(reader.get(), tree, model);
    }

    QTemporaryDir dir;
    QString path;
    ModelTree tree = ModelTree::Make(3, 2);
    SqliteConnection conn;
    sqlite3 *db = nullptr;
    std::unique_ptr<WorkTransaction> work;
};

TEST_F(WorkTransactionTest, ARollbackBySqliteIsNoticedAndTheWorkReplayed) {
    const MarkOperations ops = SeededOperations(tree, 7, 30);
    MarkModel model(tree);
    // Ways the transaction ends behind the viewer's back: a bare rollback,
    // and a rollback after which someone began a new transaction at once.
    const char *endings[] = {"ROLLBACK;", "ROLLBACK; BEGIN TRANSACTION;"};
    int done = 0;
    for (const char *ending : endings) {
        SCOPED_TRACE(ending);
        for (int i = 0; i < 10; ++i, ++done) {
            work->Apply(ops[done]);
            model.Apply(ops[done]);
        }
        ASSERT_FALSE(work->Lost());
        ExecStatements(db, ending);
        EXPECT_TRUE(work->Lost());
        bool rolledBack = false;
        work->Apply(ops[done], nullptr, &rolledBack);
        model.Apply(ops[done++]);
        EXPECT_TRUE(rolledBack);
        EXPECT_FALSE(work->Lost());
        EXPECT_EQ(Differences(db, tree, model), QString());
    }
    EXPECT_EQ(work->Operations(), ops.mid(0, done));

    const CommitOutcome saved = work->Commit();
    EXPECT_TRUE(saved.committed) << saved.error.toStdString();
    EXPECT_TRUE(work->Operations().isEmpty());
    EXPECT_FALSE(sqlite3_get_autocommit(db)) << "the next work waits for the next save";
    EXPECT_EQ(CommittedDifferences(model), QString());
}

TEST_F(WorkTransactionTest, AnOperationThatFailsLeavesNothingAndIsNotKept) {
    MarkModel model(tree);
    const MarkOperation first = MarkOperation::Mark(tree.items[0], CheckState::Ticked);
    work->Apply(first);
    model.Apply(first);
    const int pages = [&] {
        SqliteStatement st = Prepare(db, "PRAGMA page_count;");
        sqlite3_step(st.get());
        return sqlite3_column_int(st.get(), 0);
    }();
    // A full disk, as the engine sees it: no page may be added.
    ExecStatements(db, QByteArray("PRAGMA max_page_count = ") + QByteArray::number(pages) + ";");
    QList<qint64> changed;
    bool failed = false;
    try {
        for (qint64 id : tree.items) // enough rows to need a new page
            work->Apply(MarkOperation::Comment(id, QString(200, QLatin1Char('x'))), &changed);
    } catch (const ESQLite3 &e) {
        failed = true;
        EXPECT_EQ(e.code() & 0xff, SQLITE_FULL) << e.what();
    }
    ASSERT_TRUE(failed) << "the table never filled up";
    // Whatever the transaction still holds is exactly the kept operations.
    for (const MarkOperation &op : work->Operations())
        if (op.kind == MarkOperation::Kind::Comment)
            model.Apply(op);
    EXPECT_EQ(Differences(db, tree, model), QString());
    EXPECT_FALSE(work->Lost());

    ExecStatements(db, "PRAGMA max_page_count = 1000000;");
    const MarkOperation after = MarkOperation::Mark(tree.items[1], CheckState::Ticked);
    work->Apply(after);
    model.Apply(after);
    EXPECT_TRUE(work->Commit().committed);
    EXPECT_EQ(CommittedDifferences(model), QString());
}

TEST_F(WorkTransactionTest, ACommitThatFailsKeepsTheWorkForTheNextSave) {
    const MarkOperations ops = SeededOperations(tree, 11, 20);
    MarkModel model(tree);
    for (const MarkOperation &op : ops) {
        work->Apply(op);
        model.Apply(op);
    }
    // A reader in the middle of a statement keeps the commit from writing.
    SqliteConnection other = OpenConnection(path);
    ExecStatements(other.get(), kBeginTransactionSql);
    SqliteStatement reading = Prepare(other.get(), "SELECT fileID FROM check_and_comment_map;");
    sqlite3_step(reading.get());
    sqlite3_busy_timeout(db, 0);

    const CommitOutcome failed = work->Commit();
    EXPECT_FALSE(failed.committed);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(work->Operations(), ops);
    EXPECT_EQ(Differences(db, tree, model), QString());

    // Whether SQLite kept the transaction or not, it is whole again.
    ExecStatements(db, "ROLLBACK;");
    reading.reset();
    ExecStatements(other.get(), kCommitSql);
    const CommitOutcome saved = work->Commit();
    EXPECT_TRUE(saved.committed) << saved.error.toStdString();
    EXPECT_EQ(CommittedDifferences(model), QString());
}

} // namespace
