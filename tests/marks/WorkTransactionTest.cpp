// The transaction of unsaved work: whatever ends it early, the table comes
// back to exactly what the user did, and a failed operation leaves nothing.
// Undo and redo: after any sequence of operations, undos and redos the table
// holds exactly the rows it held at that point of the user's history, also
// after SQLite rolled the transaction back and the list was replayed, and a
// save starts the history afresh.
#include "marks/uWorkTransaction.h"
#include "report/ESQLite3.h"
#include "report/uCheckHelper.h"
#include "support/MarkModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exception>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

// Every row of the marks table, ordered by item; the rowid is left out, as a
// redo may insert a row under another one.
QStringList TableRows(sqlite3 *db) {
    QStringList rows;
    SqliteStatement st = Prepare(db, "SELECT fileID, id_parent, checked, checkForFolder, quote(comment), flag"
                                     " FROM check_and_comment_map ORDER BY fileID;");
    while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << ColumnText(st.get(), c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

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
    MarkModel beforeLast(tree);
    for (const MarkOperation &op : ops) {
        beforeLast = model;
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
    // The failure left no lock that keeps a new reader out.
    SqliteConnection newcomer = OpenConnection(path);
    sqlite3_busy_timeout(newcomer.get(), 0);
    int rc = SQLITE_OK;
    SqliteStatement count = Prepare(newcomer.get(), "SELECT count(*) FROM check_and_comment_map;", &rc);
    ASSERT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(newcomer.get());
    EXPECT_EQ(sqlite3_step(count.get()), SQLITE_ROW) << sqlite3_errmsg(newcomer.get());
    count.reset();
    // The undo history came back with the work.
    ASSERT_TRUE(work->CanUndo());
    work->Apply(MarkOperation::Undo());
    EXPECT_EQ(Differences(db, tree, beforeLast), QString());
    work->Apply(MarkOperation::Redo());
    EXPECT_EQ(Differences(db, tree, model), QString());

    // Whether SQLite kept the transaction or not, it is whole again.
    ExecStatements(db, "ROLLBACK;");
    reading.reset();
    ExecStatements(other.get(), kCommitSql);
    const CommitOutcome saved = work->Commit();
    EXPECT_TRUE(saved.committed) << saved.error.toStdString();
    EXPECT_EQ(CommittedDifferences(model), QString());
}

TEST_F(WorkTransactionTest, AnySequenceWithUndoAndRedoHoldsTheRowsOfItsPointInHistory) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const MarkOperations pool = SeededOperations(tree, seed, 400);
        int next = 0;
        // The user's history: the model and the exact rows after each
        // operation; the first `done` are done.
        std::vector<MarkModel> models{MarkModel(tree)};
        std::vector<QStringList> rows{TableRows(db)};
        size_t done = 0;
        for (int step = 0; step < 90; ++step) {
            const unsigned roll = rng() % 100;
            if (roll < 25) {
                EXPECT_EQ(work->CanUndo(), done > 0);
                if (done == 0)
                    continue;
                work->Apply(MarkOperation::Undo());
                --done;
            } else if (roll < 40) {
                EXPECT_EQ(work->CanRedo(), done + 1 < models.size());
                if (done + 1 == models.size())
                    continue;
                work->Apply(MarkOperation::Redo());
                ++done;
            } else {
                MarkModel model = models[done];
                if (roll < 50) {
                    // A select-all: marks the worker stores, kept as one operation.
                    const CheckState state = rng() % 2 ? CheckState::Ticked : CheckState::Unticked;
                    work->OpenGroup();
                    for (int i = 0; i < 3; ++i) {
                        const qint64 id = tree.items[static_cast<int>(rng() % tree.items.size())];
                        TInt64List changed;
                        ApplyMark(db, state, changed, id);
                        work->Record(MarkOperation::Mark(id, state, i > 0));
                        model.Mark(id, IsTicked(state));
                    }
                    work->CloseGroup();
                } else {
                    work->Apply(pool[next]);
                    model.Apply(pool[next++]);
                }
                models.erase(models.begin() + static_cast<std::ptrdiff_t>(done) + 1, models.end());
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(done) + 1, rows.end());
                models.push_back(model);
                rows.push_back(TableRows(db));
                ++done;
            }
            ASSERT_EQ(Differences(db, tree, models[done]), QString()) << "step " << step;
            ASSERT_EQ(TableRows(db), rows[done]) << "step " << step;
            if (step % 20 == 19) {
                // SQLite ends the transaction behind the viewer's back: the
                // replay of the list, undos and redos with it, gives the same
                // rows and the same history.
                ExecStatements(db, "ROLLBACK;");
                work->Restore();
                ASSERT_EQ(TableRows(db), rows[done]) << "after the replay at step " << step;
                EXPECT_EQ(work->CanUndo(), done > 0);
                EXPECT_EQ(work->CanRedo(), done + 1 < models.size());
            }
        }
        const CommitOutcome saved = work->Commit();
        ASSERT_TRUE(saved.committed) << saved.error.toStdString();
        EXPECT_FALSE(work->CanUndo());
        EXPECT_FALSE(work->CanRedo());
        work->Apply(MarkOperation::Undo());
        EXPECT_EQ(TableRows(db), rows[done]) << "an undo after a save takes back nothing saved";
        ExecStatements(db, "DELETE FROM check_and_comment_map;");
        ASSERT_TRUE(work->Commit().committed);
    }
}

// An undo or redo given a runner writes through it (here on another
// thread) the rows StepReach counted; one whose writes fail leaves the table
// and the history as they were.
TEST_F(WorkTransactionTest, AnUndoOrRedoWritesThroughItsRunnerAndFailsWhole) {
    for (qint64 id : tree.items)
        work->Apply(MarkOperation::Mark(id, CheckState::Ticked));
    const QStringList ticked = TableRows(db);
    work->Apply(MarkOperation::Mark(-1, CheckState::Unticked));
    const QStringList unticked = TableRows(db);
    ASSERT_EQ(unticked.size(), tree.items.size() + 1);
    EXPECT_EQ(work->StepReach(false, 1000), unticked.size()) << "every row changed";
    EXPECT_EQ(work->StepReach(false, 5), 5);
    EXPECT_EQ(work->StepReach(true, 1000), 0);

    const MarkHistory::StatementRunner onAnotherThread = [](const std::function<void()> &statements) {
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                statements();
            } catch (...) {
                error = std::current_exception();
            }
        });
        worker.join();
        if (error)
            std::rethrow_exception(error);
    };
    const MarkHistory::StatementRunner failing = [](const std::function<void()> &statements) {
        statements();
        throw std::runtime_error("stopped");
    };
    const qsizetype kept = work->Operations().size();
    EXPECT_THROW(work->Apply(MarkOperation::Undo(), nullptr, nullptr, failing), std::runtime_error);
    EXPECT_EQ(TableRows(db), unticked);
    EXPECT_TRUE(work->CanUndo());
    EXPECT_FALSE(work->CanRedo());
    EXPECT_EQ(work->Operations().size(), kept);

    work->Apply(MarkOperation::Undo(), nullptr, nullptr, onAnotherThread);
    EXPECT_EQ(TableRows(db), ticked);
    EXPECT_EQ(work->StepReach(true, 1000), unticked.size());
    work->Apply(MarkOperation::Redo(), nullptr, nullptr, onAnotherThread);
    EXPECT_EQ(TableRows(db), unticked);
    work->Apply(MarkOperation::Undo());
    EXPECT_EQ(TableRows(db), ticked) << "the redo's copies hold the rows as they were";
}

// The busy window's "Записано отметок" counts each row a mark writes once,
// also while the undo history copies the same rows first.
TEST_F(WorkTransactionTest, AMarkCountsEachRowItWritesOnce) {
    for (qint64 id : tree.items)
        work->Apply(MarkOperation::Mark(id, CheckState::Ticked));
    const qint64 folder = tree.children[-1].first();
    ASSERT_TRUE(tree.IsFolder(folder));
    qsizetype below = 0;
    QList<qint64> pending{folder};
    while (!pending.isEmpty())
        for (qint64 child : tree.children.value(pending.takeLast())) {
            ++below;
            pending.append(child);
        }
    ASSERT_GT(below, 2);
    const qint64 before = MarkRowsWritten();
    work->Apply(MarkOperation::Mark(folder, CheckState::Unticked));
    EXPECT_EQ(MarkRowsWritten() - before, below);
}

TEST_F(WorkTransactionTest, TheCopiesStayOutOfTheReport) {
    work->Apply(MarkOperation::Mark(-1, CheckState::Ticked));
    work->Apply(MarkOperation::Comment(tree.items[3], QStringLiteral("заметка")));
    work->Apply(MarkOperation::Undo());
    ASSERT_TRUE(work->Commit().committed);
    SqliteConnection reader = OpenConnection(path);
    SqliteStatement st = Prepare(reader.get(), "SELECT group_concat(name) FROM sqlite_master WHERE name LIKE 'kiln%';");
    ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
    EXPECT_EQ(ColumnText(st.get(), 0), QString()) << "nothing of the undo history is in the report";
    MarkModel model(tree);
    model.Mark(-1, true);
    EXPECT_EQ(Differences(reader.get(), tree, model), QString());
}

} // namespace
