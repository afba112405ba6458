// Marks mean what the user sees. Sequences of user operations on small random
// trees are held against an explicit model: ticking or unticking an item gives
// that mark to everything below it, a folder is ticked when everything below
// it is, unticked when nothing is, partly otherwise, and a comment changes no
// mark. After every operation every item must read from the table (its row,
// or what its nearest ancestor with a row passes on) as the model says.
#include "MarksFixture.h"
#include "support/MarkModel.h"

#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

#include <QHash>
#include <random>

namespace {

constexpr qint64 kRoot = -1;


class MarkModelTest : public MarksTest {
protected:
    void Add(ModelTree &tree, qint64 id, qint64 parent, bool folder) {
        AddItem(id, parent, folder);
        tree.parent[id] = parent;
        tree.children[parent].append(id);
        tree.items.append(id);
    }

    // The mark the table gives the item, as the views read it.
    int TableMark(const ModelTree &tree, qint64 id) {
        CheckState mark, whole;
        if (ReadMark(db, id, mark, whole))
            return CheckStateToMark(mark);
        for (qint64 up = tree.parent.value(id, kRoot);; up = tree.parent.value(up, kRoot)) {
            if (ReadMark(db, up, mark, whole))
                return CheckStateToMark(whole);
            if (up == kRoot)
                return 0;
        }
    }

    void ExpectTableFollowsModel(const ModelTree &tree, const MarkModel &model, const std::string &where) {
        for (qint64 id : tree.items + QList<qint64>{kRoot}) {
            ASSERT_EQ(TableMark(tree, id), model.MarkOf(id)) << where << ", item " << id;
            // The effective mark the search results show agrees.
            ASSERT_EQ(CheckStateToMark(EffectiveMark(db, id)), model.MarkOf(id)) << where << ", item " << id;
        }
    }

    void Apply(qint64 id, bool ticked) {
        TInt64List changed;
        ApplyMark(db, ticked ? CheckState::Ticked : CheckState::Unticked, changed, id);
    }
};

// Root / W (Windows) / {A (Архив): a1..a5, S (Сканы): s1..s3, B: {b1}, E (empty)}, plus T at the top.
class UserStories : public MarkModelTest {
protected:
    void SetUp() override {
        MarkModelTest::SetUp();
        Add(tree, W, kRoot, true);
        Add(tree, T, kRoot, false);
        Add(tree, A, W, true);
        Add(tree, S, W, true);
        Add(tree, B, W, true);
        Add(tree, E, W, true);
        Add(tree, b1, B, false);
        for (qint64 f = 0; f < 5; ++f)
            Add(tree, a1 + f, A, false);
        for (qint64 f = 0; f < 3; ++f)
            Add(tree, s1 + f, S, false);
        Add(tree, D1, B, true);
        Add(tree, D2, D1, true);
        Add(tree, deep, D2, false);
    }

    static constexpr qint64 W = 1, T = 2, A = 3, S = 4, B = 5, E = 6, b1 = 7, D1 = 8, D2 = 9, deep = 10, a1 = 20,
                            s1 = 30;
    ModelTree tree;
};

TEST_F(UserStories, NoOperationChangesAnotherItemsMark) {
    struct Op {
        enum Kind { Tick, Untick, Comment } kind;
        qint64 id;
    };
    struct Story {
        const char *what;
        std::vector<Op> ops;
    };
    const Story stories[] = {
        {"a comment inside a ticked root changes no mark",
         {{Op::Tick, kRoot}, {Op::Comment, s1 + 1}, {Op::Comment, W}}},
        {"untick and tick again inside a ticked folder",
         {{Op::Tick, W}, {Op::Untick, a1 + 2}, {Op::Tick, a1 + 2}}},
        {"a folder with one unticked file is partly ticked in the table",
         {{Op::Tick, S}, {Op::Untick, s1}}},
        {"a whole mark reaches a row below items without rows",
         {{Op::Untick, deep}, {Op::Tick, B}}},
        {"siblings keep an inherited tick",
         {{Op::Tick, kRoot}, {Op::Untick, a1}, {Op::Comment, a1 + 1}}},
        {"empty folder and top-level file",
         {{Op::Tick, E}, {Op::Tick, T}, {Op::Untick, W}, {Op::Tick, E}}},
    };
    for (const Story &story : stories) {
        SCOPED_TRACE(story.what);
        ExecStatements(db, "DELETE FROM check_and_comment_map;");
        MarkModel model(tree);
        int step = 0;
        for (const Op &op : story.ops) {
            if (op.kind == Op::Comment) {
                WriteComment(db, QStringLiteral("заметка"), op.id);
            } else {
                Apply(op.id, op.kind == Op::Tick);
                model.Mark(op.id, op.kind == Op::Tick);
            }
            ASSERT_NO_FATAL_FAILURE(ExpectTableFollowsModel(tree, model, "step " + std::to_string(step++)));
        }
    }
}

TEST_F(MarkModelTest, RandomOperationSequencesFollowTheModel) {
    std::mt19937 random(20261213);
    for (int sequence = 0; sequence < 300; ++sequence) {
        FreeCheckHelper();
        ExecStatements(db, "DELETE FROM check_and_comment_map; DELETE FROM struct_drive_table;");
        // Ids beyond 32 bits on some trees.
        const qint64 base = sequence % 3 == 0 ? (qint64(1) << 33) : 1;
        ModelTree tree;
        QList<qint64> folders{kRoot};
        const int count = 5 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            const qint64 id = base + i;
            const bool folder = random() % 5 < 2;
            Add(tree, id, folders[static_cast<int>(random() % folders.size())], folder);
            if (folder)
                folders.append(id);
        }
        MarkModel model(tree);
        QList<qint64> all = tree.items + QList<qint64>{kRoot};
        for (int op = 0; op < 20; ++op) {
            const qint64 id = all[static_cast<int>(random() % all.size())];
            const unsigned kind = random() % 7;
            if (kind == 0) {
                WriteComment(db, QStringLiteral("c"), id);
            } else {
                Apply(id, kind % 2 == 1);
                model.Mark(id, kind % 2 == 1);
            }
            ASSERT_NO_FATAL_FAILURE(ExpectTableFollowsModel(
                tree, model, "sequence " + std::to_string(sequence) + ", op " + std::to_string(op)));
        }
    }
}

// The work SQLite does for one operation, counted in virtual machine steps:
// the same on any machine, unlike time.
class WorkCounter {
public:
    explicit WorkCounter(sqlite3 *db) : m_db(db) {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &WorkCounter::Profile, this);
    }
    ~WorkCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    qint64 steps = 0;

private:
    static int Profile(unsigned, void *self, void *stmt, void *) {
        static_cast<WorkCounter *>(self)->steps +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt *>(stmt), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    sqlite3 *m_db;
};

// A chain of nested folders with a file at the bottom: no marking operation
// may cost more than in proportion to the depth.
TEST_F(MarkModelTest, MarkingADeepChainGrowsWithTheDepthNotItsSquare) {
    // The indexes a prepared report has.
    for (const char *index : kIndexSql)
        ExecStatements(db, index);
    const auto work = [&](int depth) {
        FreeCheckHelper();
        ExecStatements(db, "DELETE FROM check_and_comment_map; DELETE FROM struct_drive_table; BEGIN;");
        for (int level = 1; level <= depth; ++level)
            AddItem(level, level == 1 ? kRoot : level - 1, true);
        const qint64 file = depth + 1;
        AddItem(file, depth, false);
        ExecStatements(db, "COMMIT;");
        WorkCounter counter(db);
        Apply(file, true);    // the whole chain becomes ticked
        Apply(file, false);   // and unticked
        Apply(depth / 2, true);
        Apply(1, false);
        return counter.steps;
    };
    const qint64 shallow = work(750);
    const qint64 deep = work(3000);
    EXPECT_LT(deep, shallow * 6) << "4x the depth: " << shallow << " steps, then " << deep;
}

} // namespace
