// Figures of what is ticked, held against a direct count over the tree: the
// user's model of marks decides what is ticked, the rows of the report give
// sizes, names and deleted flags. Damaged reports and stopping are checked
// on small tables made with SQL.
#include "support/CoreApp.h"
#include "MarksFixture.h"
#include "support/MarkModel.h"

#include "marks/uMarkPropagation.h"
#include "marks/uMarkRule.h"
#include "marks/uMarkStatistics.h"
#include "marks/uPendingOperations.h"
#include "marks/utStatisticsThread.h"
#include "report/utLoadThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>

namespace {

using Result = StatisticsOutcome::Result;


bool HasVisibleText(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20; });
}

struct Item {
    bool folder = false;
    bool deleted = false;
    qint64 size = 0;
    QString name;
};

// A generated report, prepared, open inside one transaction as in the window,
// with its tree read back for the model.
class GeneratedReport {
public:
    testing::AssertionResult Make(int rows, int seed) {
        if (!m_dir.isValid())
            return testing::AssertionFailure() << "no temporary folder";
        m_path = m_dir.filePath(QStringLiteral("r%1.veskrep").arg(seed));
        QProcess tool;
        tool.start(qEnvironmentVariable("KILN_MAKE_REPORT"),
                   {QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--seed"), QString::number(seed),
                    QStringLiteral("--out"), m_path});
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return testing::AssertionFailure() << "kiln-make-report failed: " << tool.readAllStandardError().toStdString();
        if (!PrepareReport(m_path, {}))
            return testing::AssertionFailure() << "the report did not prepare";
        conn = OpenExistingConnection(m_path);
        db = conn.get();
        ExecStatements(db, "BEGIN TRANSACTION;");
        SqliteStatement st =
            Prepare(db, "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_SIZE, F_NAME FROM struct_drive_table;");
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(st.get(), 0);
            const qint64 parent = sqlite3_column_int64(st.get(), 1);
            tree.parent[id] = parent;
            tree.children[parent].append(id);
            tree.items.append(id);
            items[id] = {sqlite3_column_int(st.get(), 2) == 1, sqlite3_column_int(st.get(), 3) == 1,
                         sqlite3_column_int64(st.get(), 4), ColumnText(st.get(), 5)};
        }
        return testing::AssertionSuccess();
    }

    QTemporaryDir m_dir;
    QString m_path;
    SqliteConnection conn;
    sqlite3 *db = nullptr;
    ModelTree tree;
    QHash<qint64, Item> items;
};

// The figures counted item by item below top, the top not counted; every
// type's total, to judge the ten the engine picked.
MarkStatistics Direct(const GeneratedReport &r, const MarkModel &model, qint64 top, QHash<QString, TypeTotal> &types) {
    MarkStatistics f;
    const QHash<qint64, QString> comments = model.Comments();
    QList<qint64> pending = r.tree.children.value(top);
    while (!pending.isEmpty()) {
        const qint64 id = pending.takeLast();
        pending += r.tree.children.value(id);
        const Item &item = r.items[id];
        f.comments += HasVisibleText(comments.value(id)) ? 1 : 0;
        if (model.MarkOf(id) != 1)
            continue;
        f.tickedDeleted += item.deleted ? 1 : 0;
        if (item.folder) {
            ++f.tickedFolders;
            continue;
        }
        ++f.tickedFiles;
        f.tickedBytes += item.size;
        const qsizetype dot = item.name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : item.name.mid(dot + 1).toCaseFolded();
        TypeTotal &t = types[extension];
        t.extension = extension;
        ++t.files;
        t.bytes += item.size;
    }
    return f;
}

void ExpectFigures(const StatisticsOutcome &got, const MarkStatistics &want, const QHash<QString, TypeTotal> &types,
                   const std::string &where) {
    ASSERT_EQ(got.result, Result::Done) << where << ": " << got.error.toStdString();
    const MarkStatistics &f = got.figures;
    EXPECT_EQ(f.tickedFiles, want.tickedFiles) << where;
    EXPECT_EQ(f.tickedFolders, want.tickedFolders) << where;
    EXPECT_EQ(f.tickedBytes, want.tickedBytes) << where;
    EXPECT_EQ(f.tickedDeleted, want.tickedDeleted) << where;
    EXPECT_EQ(f.comments, want.comments) << where;
    // The largest ten, each with its true totals, largest first; no type left
    // out is larger than the last one shown.
    ASSERT_EQ(f.largestTypes.size(), std::min<qsizetype>(kLargestTypeCount, types.size())) << where;
    for (int i = 0; i < f.largestTypes.size(); ++i) {
        const TypeTotal &t = f.largestTypes[i];
        EXPECT_EQ(t, types.value(t.extension)) << where << ", type \"" << t.extension.toStdString() << "\"";
        if (i > 0)
            EXPECT_GE(f.largestTypes[i - 1].bytes, t.bytes) << where;
    }
    if (!f.largestTypes.isEmpty())
        for (const TypeTotal &t : types)
            if (!f.largestTypes.contains(t))
                EXPECT_LE(t.bytes, f.largestTypes.last().bytes) << where << ", left out \"" << t.extension.toStdString() << "\"";
}

class StatisticsOnGenerated : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { FreeCheckHelper(); }
    void TearDown() override { FreeCheckHelper(); }
};

TEST_P(StatisticsOnGenerated, FollowTheUsersMarks) {
    const int seed = GetParam();
    GeneratedReport r;
    ASSERT_TRUE(r.Make(400 + 150 * seed, seed));
    MarkModel model(r.tree);
    // Folders with contents, nearest the top first: the deepest few too.
    QList<qint64> folders;
    for (qint64 id : r.tree.items)
        if (r.tree.children.contains(id))
            folders.append(id);
    ASSERT_GE(folders.size(), 4);
    const QList<qint64> probes{folders.first(), folders[folders.size() / 3], folders[folders.size() / 2], folders.last()};

    const MarkOperations ops = SeededOperations(r.tree, static_cast<unsigned>(seed), 40);
    for (int i = 0; i < ops.size(); ++i) {
        ApplyOperation(r.db, ops[i]);
        model.Apply(ops[i]);
        if (i % 8 != 7 && i + 1 != ops.size())
            continue;
        const std::string where = "seed " + std::to_string(seed) + " after " + std::to_string(i + 1) + " operations";
        QHash<QString, TypeTotal> types;
        const MarkStatistics whole = Direct(r, model, -1, types);
        ExpectFigures(ReportStatistics(r.db), whole, types, where + ", whole report");
        for (qint64 folder : probes) {
            types.clear();
            const MarkStatistics contents = Direct(r, model, folder, types);
            ExpectFigures(FolderStatistics(r.db, folder), contents, types,
                          where + ", folder " + std::to_string(folder));
        }
    }
}

// A folder that holds a large part of the report is read in one pass like
// the whole report; the whole report's pass measures how large it is.
TEST_P(StatisticsOnGenerated, LargeFoldersInOnePassFollowTheUsersMarks) {
    const int seed = GetParam();
    GeneratedReport r;
    ASSERT_TRUE(r.Make(400 + 150 * seed, seed));
    MarkModel model(r.tree);
    const MarkOperations ops = SeededOperations(r.tree, static_cast<unsigned>(seed), 40);
    for (const auto &op : ops) {
        ApplyOperation(r.db, op);
        model.Apply(op);
    }
    const ScopeSize large{1, 1};
    for (qint64 folder : r.tree.children.value(-1)) {
        if (!r.items[folder].folder)
            continue;
        const std::string where = "seed " + std::to_string(seed) + ", folder " + std::to_string(folder);
        qint64 below = 0;
        for (QList<qint64> pending = r.tree.children.value(folder); !pending.isEmpty(); ++below)
            pending += r.tree.children.value(pending.takeLast());
        ScopeSize size;
        ASSERT_EQ(ReportStatistics(r.db, -1, nullptr, folder, &size).result, Result::Done);
        EXPECT_EQ(size.rows, r.tree.items.size()) << where;
        EXPECT_EQ(size.below, below) << where;

        QHash<QString, TypeTotal> types;
        const MarkStatistics contents = Direct(r, model, folder, types);
        ExpectFigures(FolderStatistics(r.db, folder, nullptr, &large), contents, types, where);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StatisticsOnGenerated, ::testing::Values(1, 2, 3));

class StatisticsTest : public MarksTest {
protected:
    void Tick(qint64 id) {
        TInt64List changed;
        ApplyMark(db, CheckState::Ticked, changed, id);
    }
    void Exec(const char *sql) { ExecStatements(db, sql); }
    std::vector<qint64> IntegerIdsWithoutRows() {
        std::vector<qint64> ids;
        SqliteStatement st = Prepare(db, "SELECT DISTINCT ID_FILE FROM struct_drive_table WHERE typeof(ID_FILE) = 'integer'"
                                         " AND ID_FILE NOT IN (SELECT fileID FROM check_and_comment_map WHERE fileID IS NOT NULL);");
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(st.get(), 0));
        return ids;
    }
    MarkStatistics Done(const StatisticsOutcome &outcome) {
        EXPECT_EQ(outcome.result, Result::Done) << outcome.error.toStdString();
        return outcome.figures;
    }
};

// A damaged report: no size, a negative one, ids beyond 32 bits, names with
// and without an extension in either case, outside ASCII too, where two
// letters may share one case-folded form.
TEST_F(StatisticsTest, DamagedSizesHugeIdsAndExtensionCase) {
    constexpr qint64 top = 9'000'000'000'000'000'001;
    AddFolder(top, -1);
    struct File {
        qint64 id;
        const char *name;
        const char *size; // SQL
        int deleted;
    } files[] = {{top + 1, "a.JPG", "100", 0},  {top + 2, "b.jpg", "50", 1},       {top + 3, "README", "7", 0},
                 {top + 4, "c.txt", "NULL", 0}, {top + 5, "Фото.ДОК", "1000", 0}, {top + 6, "x.док", "-5", 1},
                 {top + 7, "end.", "3", 0},     {top + 8, "a.\u00b5", "4", 0},     {top + 9, "b.\u039c", "4", 0}};
    for (const File &f : files) {
        SqliteStatement st = Prepare(db, QStringLiteral("INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, "
                                                         "IS_DELETED, F_NAME, F_SIZE) VALUES (?, ?, 0, ?, ?, %1);")
                                             .arg(QLatin1String(f.size))
                                             .toUtf8()
                                             .constData());
        sqlite3_bind_int64(st.get(), 1, f.id);
        sqlite3_bind_int64(st.get(), 2, top);
        sqlite3_bind_int(st.get(), 3, f.deleted);
        sqlite3_bind_text(st.get(), 4, f.name, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_DONE);
    }
    Tick(top);

    const MarkStatistics whole = Done(ReportStatistics(db));
    EXPECT_EQ(whole.tickedFiles, 9);
    EXPECT_EQ(whole.tickedFolders, 1);
    EXPECT_EQ(whole.tickedBytes, 100 + 50 + 7 + 1000 + 3 + 4 + 4);
    EXPECT_EQ(whole.tickedDeleted, 2);
    const QList<TypeTotal> types{{QStringLiteral("док"), 2, 1000},
                                 {QStringLiteral("jpg"), 2, 150},
                                 {QString(), 2, 10}, // "README" and "end."
                                 {QStringLiteral("\u03bc"), 2, 8}, // micro sign and capital Mu: one type
                                 {QStringLiteral("txt"), 1, 0}};
    EXPECT_EQ(whole.largestTypes, types);

    // The folder's contents leave the folder out.
    const MarkStatistics contents = Done(FolderStatistics(db, top));
    EXPECT_EQ(contents.tickedFolders, 0);
    EXPECT_EQ(contents.tickedFiles, 9);
    EXPECT_EQ(contents.largestTypes, types);
}

// Rows an earlier session left: an item without a row counts by its nearest
// ancestor with a row, however far up, also when that ancestor is not its
// parent and the parent has no row either.
TEST_F(StatisticsTest, ItemsWithoutRowsInheritFromTheNearestRow) {
    AddFolder(1, -1);
    AddFolder(2, 1);
    AddFile(3, 2);
    AddFolder(4, 2);
    AddFile(5, 4);
    AddFile(6, 4);
    AddFile(7, -1);
    PutMarks(db, {{-1, 2, 0, -1},
                  {1, 1, 1, -1},
                  {4, 2, 0, 2},
                  {6, 1, 1, 4}});
    const MarkStatistics whole = Done(ReportStatistics(db));
    EXPECT_EQ(whole.tickedFiles, 2);   // 3 by 1's row, 6 by its own
    EXPECT_EQ(whole.tickedFolders, 2); // 1, and 2 by 1's row
    const MarkStatistics inside = Done(FolderStatistics(db, 4));
    EXPECT_EQ(inside.tickedFiles, 1);
    const MarkStatistics below = Done(FolderStatistics(db, 2)); // inherits from 1 two levels up
    EXPECT_EQ(below.tickedFiles, 2);
    EXPECT_EQ(below.tickedFolders, 0);
}

// Parent links that form a cycle are followed once: every row is counted at
// most once and the walk ends.
TEST_F(StatisticsTest, CyclesEndAndCountEachRowOnce) {
    AddFolder(1, -1);
    AddFile(2, 1);
    AddFolder(3, 1);
    AddFolder(1, 3); // a second row for folder 1, below its own child
    AddFolder(5, 6); // 5 and 6 hold each other, out of the root's reach
    AddFolder(6, 5);
    AddFile(7, 6);
    AddFile(8, 5);
    PutMarks(db, {{-1, 1, 1, -1},
                  {6, 1, 1, 5}});
    const MarkStatistics whole = Done(ReportStatistics(db));
    EXPECT_EQ(whole.tickedFiles, 1);
    EXPECT_EQ(whole.tickedFolders, 3); // three folder rows in the root's reach
    // 5 inherits from 6 above it; its contents are 6, 7 and 8, not 5 itself.
    const MarkStatistics ring = Done(FolderStatistics(db, 5));
    EXPECT_EQ(ring.tickedFiles, 2);
    EXPECT_EQ(ring.tickedFolders, 1);
}

// Ticked rows the root does not reach are told, not silently left out: an
// orphan (its parent is no item), a ring of parent links, an item under a
// file, a row whose fileID names nothing. Both ways of counting agree.
TEST_F(StatisticsTest, TickedRowsOutOfTheRootsReachAreTold) {
    AddFolder(1, -1);
    AddFile(2, 1);
    AddFile(3, 2);     // under a file
    AddFile(4, 999);   // orphan
    AddFolder(5, 999); // orphan folder; its row passes the tick on to 6
    AddFile(6, 5);
    AddFolder(7, 8);   // ring
    AddFolder(8, 7);
    PutMarks(db, {{-1, 2, 0, -1},
                  {2, 1, 1, 1},
                  {3, 1, 1, 2},
                  {4, 1, 1, 999},
                  {5, 1, 1, 999},
                  {7, 1, 1, 8},
                  {8, 0, 0, 7}});
    PutMarks(db, {{std::nullopt, 1, 1, 1}});
    for (const char *how : {"one pass", "statements"}) {
        SCOPED_TRACE(how);
        const MarkStatistics whole = Done(ReportStatistics(db));
        EXPECT_EQ(whole.tickedFiles, 1); // 2
        EXPECT_EQ(whole.tickedFolders, 0);
        EXPECT_EQ(whole.tickedOutOfReach, 5); // 3, 4, 5, 7 and the row without an item
        // Inside a folder nothing is out of reach.
        EXPECT_EQ(Done(FolderStatistics(db, 5)).tickedOutOfReach, 0);
        // An id that is no integer leaves the counting to the statements.
        Exec("INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER) VALUES (0.5, 999, 0);");
    }
}

// Comments count in the scope whether ticked or not; blanks and control
// characters alone are no comment.
TEST_F(StatisticsTest, CommentsWithTextCountInTheirScope) {
    AddFolder(1, -1);
    AddFile(2, 1);
    AddFile(3, 1);
    AddFile(4, 1);
    AddFile(5, -1);
    for (const auto &[id, text] : {std::pair{2, "заметка"}, {3, " \t\r\n"}, {4, ""}, {5, "x"}, {1, "папка"}}) {
        PutMarks(db, {{id, 0, 0, id == 5 || id == 1 ? -1 : 1, text}});
    }
    EXPECT_EQ(Done(ReportStatistics(db)).comments, 3);
    EXPECT_EQ(Done(FolderStatistics(db, 1)).comments, 1);
}

// What the views show, item by item from the top down as the loaders read
// it (ReadShownMark from what the parent's node passes on), summed as the
// figures count: each tree row once, ticked when some way down to it shows
// it ticked; a folder is walked into when its flag equals 1. Where every item
// has one tree row, each item reached by one way must show, read on its own
// (GetEffectiveMark), what the way down showed.
MarkStatistics ShownFromAbove(sqlite3 *db, qint64 top, const std::string &where) {
    SqliteStatement rows = Prepare(db, "SELECT count(*) = count(DISTINCT ID_FILE) FROM struct_drive_table;");
    const bool oneWayUp = sqlite3_step(rows.get()) == SQLITE_ROW && sqlite3_column_int(rows.get(), 0) == 1;
    SqliteStatement children = Prepare(db, "SELECT rowid, ID_FILE, CAST(IS_FOLDER AS INTEGER) = 1, IS_FOLDER = 1,"
                                           " max(0, CAST(F_SIZE AS INTEGER)) FROM struct_drive_table"
                                           " WHERE ID_PARENT = ? AND ID_FILE IS NOT ?;");
    std::map<qint64, bool> tickedRows; // by rowid
    std::map<qint64, int> ways;        // by id
    std::map<qint64, CheckState> shownOnTheWay;
    std::map<qint64, std::pair<bool, qint64>> counted; // rowid: folder, size
    std::set<std::pair<qint64, CheckState>> walked;
    DisplayMarkReader reader(db);
    std::vector<std::pair<qint64, CheckState>> pending{{top, ShownMarkOf(reader, top).passedOn}};
    while (!pending.empty()) {
        const auto [folder, passes] = pending.back();
        pending.pop_back();
        if (!walked.insert({folder, passes}).second)
            continue;
        sqlite3_bind_int64(children.get(), 1, folder);
        sqlite3_bind_int64(children.get(), 2, top);
        std::vector<std::pair<qint64, CheckState>> below;
        while (sqlite3_step(children.get()) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(children.get(), 0);
            const qint64 id = sqlite3_column_int64(children.get(), 1);
            const ShownMark mark = ReadShownMark(db, id, passes);
            tickedRows[rowid] = tickedRows[rowid] || IsTicked(mark.shown);
            counted[rowid] = {sqlite3_column_int(children.get(), 2) == 1, sqlite3_column_int64(children.get(), 4)};
            ++ways[id];
            shownOnTheWay[id] = mark.shown;
            if (sqlite3_column_int(children.get(), 3) == 1)
                below.push_back({id, mark.passedOn});
        }
        sqlite3_reset(children.get());
        pending.insert(pending.end(), below.begin(), below.end());
    }
    for (const auto &[id, shown] : shownOnTheWay)
        if (oneWayUp && ways[id] == 1)
            EXPECT_EQ(EffectiveMark(db, id), shown) << where << ", item " << id;
    MarkStatistics f;
    for (const auto &[rowid, ticked] : tickedRows) {
        if (!ticked)
            continue;
        const auto [folder, size] = counted[rowid];
        (folder ? f.tickedFolders : f.tickedFiles) += 1;
        f.tickedBytes += folder ? 0 : size;
    }
    return f;
}

// The table of mark cases, run through every reader of the rule: the
// statistics' one pass and their statements, the loaders' reads from the
// top down and a single item's walk up. The tables are stored the way a
// damaged or unusual report may be: items before their folders, a folder in
// two places, ids that are no integers or no values, stray mark values. The
// loaders and the walk up take integer ids only, so cases with others run
// through the statistics' two ways.
TEST_F(StatisticsTest, MarkCasesAgreeInEveryReader) {
    struct Case {
        const char *what;
        const char *rows;  // ID_FILE, ID_PARENT, IS_FOLDER, F_NAME, F_SIZE
        const char *marks; // fileID, checked, checkForFolder as SQL values: text ids too
        qint64 files, folders, bytes;
        bool integerIds = true;
    } cases[] = {
        {"items before their folders, a folder below passing no tick",
         "(10, 3, 0, 'a.txt', 1), (3, 2, 1, 'c', 0), (2, 1, 1, 'b', 0), (11, 2, 0, 'b.txt', 2), (1, -1, 1, 'a', 0)",
         "(1, 1, 1), (3, 0, 0)", 1, 2, 2},
        {"a folder in two places, the second passing a tick after its items were counted",
         "(1, -1, 1, 'a', 0), (2, -1, 1, 'b', 0), (5, 2, 1, 'e', 0), (6, 5, 0, 'f.txt', 4), (5, 1, 1, 'e', 0)",
         "(1, 1, 1), (2, 0, 0)", 1, 2, 4},
        {"a folder in two places before anything below it is read",
         "(1, -1, 1, 'a', 0), (2, -1, 1, 'b', 0), (5, 1, 1, 'e', 0), (5, 2, 1, 'e', 0), (6, 5, 0, 'f.txt', 4)",
         "(1, 1, 1), (2, 0, 0)", 1, 2, 4},
        {"ids that are text or fractions",
         "(1, -1, 1, 'a', 0), ('x', 1, 1, 'x', 0), (3, 'x', 0, 'c.txt', 5), (4, 2.5, 0, 'd.txt', 6), (2.5, 1, 1, 'y', 0)",
         "(1, 1, 1)", 2, 3, 11, false},
        {"a marks row naming a text id",
         "(1, -1, 1, 'a', 0), ('x', 1, 1, 'x', 0), (3, 'x', 0, 'c.txt', 5)", "(1, 1, 1), ('x', 0, 0)", 0, 1, 0, false},
        {"ids and parents that are no values",
         "(1, -1, 1, 'a', 0), (NULL, 1, 1, 'n', 0), (7, NULL, 0, 'g.txt', 8), (NULL, 1, 0, 'h.txt', 9)",
         "(1, 1, 1), (NULL, 0, 0)", 1, 2, 9, false},
        {"negative and huge ids, the item first",
         "(9000000000000000001, -7, 0, 'z.bin', 3), (-7, -1, 1, 'm', 0), (-8, -1, 0, 'y.bin', 1)", "(-7, 1, 1)", 1, 1,
         3},
        {"a folder flag that is text",
         "(1, -1, 1, 'a', 0), (2, 1, 'yes', 'b', 0), (3, 2, 0, 'c.txt', 5), (4, 1, 0, 'd.txt', 6)", "(1, 1, 1)", 2, 1,
         6}, // 2 counts as a file and is not walked into
        {"a ring out of the root's reach", "(1, -1, 1, 'a', 0), (5, 6, 1, 'e', 0), (6, 5, 1, 'f', 0), (7, 6, 0, 'g', 1)",
         "(-1, 1, 1)", 0, 1, 0},
        {"a folder ticked, not as a whole, over items without rows",
         "(1, -1, 1, 'a', 0), (2, 1, 0, 'b.txt', 5), (3, 1, 1, 'c', 0), (4, 3, 0, 'd.txt', 6)", "(1, 1, 0)", 0, 1, 0},
        {"the nearest row decides, not the root's",
         "(1, -1, 1, 'a', 0), (2, 1, 1, 'b', 0), (3, 2, 0, 'c.txt', 5), (4, 1, 0, 'd.txt', 6)",
         "(-1, 1, 1), (1, 2, 0), (2, 2, 1)", 1, 0, 5},
        {"several rows of one item: the first counts",
         "(1, -1, 1, 'a', 0), (2, 1, 0, 'b.txt', 5), (3, 1, 0, 'c.txt', 6)", "(1, 1, 1), (2, 0, 0), (2, 1, 1)", 1, 1,
         6},
        {"marks stored as numbers other than 0, 1 and 2",
         "(1, -1, 1, 'a', 0), (2, 1, 0, 'b.txt', 5), (3, 1, 0, 'c.txt', 6), (4, -1, 1, 'd', 0), (5, 4, 0, 'e.txt', 7)",
         "(2, 1.5, 0), (3, 4294967297, 0), (4, 1, 1.5)", 0, 1, 0},
        {"an orphan folder without a row, the root ticked as a whole",
         "(1, -1, 1, 'a', 0), (5, 999, 1, 'o', 0), (6, 5, 0, 'g.txt', 4)", "(-1, 1, 1)", 0, 1, 0},
    };
    for (const Case &c : cases) {
        Exec("DELETE FROM struct_drive_table; DELETE FROM check_and_comment_map;");
        Exec(("INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, F_NAME, F_SIZE) VALUES " +
              std::string(c.rows) + ";")
                 .c_str());
        Exec(("INSERT INTO check_and_comment_map(fileID, checked, checkForFolder) VALUES " + std::string(c.marks) + ";")
                 .c_str());
        const MarkStatistics whole = Done(ReportStatistics(db));
        EXPECT_EQ(whole.tickedFiles, c.files) << c.what;
        EXPECT_EQ(whole.tickedFolders, c.folders) << c.what;
        EXPECT_EQ(whole.tickedBytes, c.bytes) << c.what;
        EXPECT_EQ(whole, Done(FolderStatistics(db, -1))) << c.what;
        // The same pass for a folder's contents, against the parent index.
        const ScopeSize large{1, 1};
        for (qint64 folder : {qint64(1), qint64(-7), qint64(5)})
            EXPECT_EQ(Done(FolderStatistics(db, folder, nullptr, &large)), Done(FolderStatistics(db, folder)))
                << c.what << ", folder " << folder;
        if (!c.integerIds)
            continue;
        for (qint64 top : {qint64(-1), qint64(1), qint64(-7), qint64(5)}) {
            const std::string where = std::string(c.what) + ", below " + std::to_string(top);
            const MarkStatistics shown = ShownFromAbove(db, top, where);
            const MarkStatistics counted = Done(FolderStatistics(db, top));
            EXPECT_EQ(shown.tickedFiles, counted.tickedFiles) << where;
            EXPECT_EQ(shown.tickedFolders, counted.tickedFolders) << where;
            EXPECT_EQ(shown.tickedBytes, counted.tickedBytes) << where;
        }
        // A comment's row keeps what the item showed, reached or not.
        for (qint64 id : IntegerIdsWithoutRows()) {
            const CheckState before = EffectiveMark(db, id);
            Exec("SAVEPOINT row;");
            EnsureMarkRow(db, id);
            EXPECT_EQ(EffectiveMark(db, id), before) << c.what << ", item " << id;
            Exec("ROLLBACK TO row; RELEASE row;");
        }
    }
}

// A report whose folder flags are text: a folder's contents walk into a
// folder flagged '1', the whole report does not, in one pass or not.
TEST_F(StatisticsTest, FolderFlagsInATextColumn) {
    Exec("DROP TABLE struct_drive_table;"
         "CREATE TABLE struct_drive_table(ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER TEXT, IS_DELETED INTEGER,"
         " F_NAME TEXT, F_SIZE INTEGER);"
         "INSERT INTO struct_drive_table VALUES (1, -1, '1', 0, 'a', 0), (2, 1, '1', 0, 'b', 0), (3, 2, '0', 0, 'c.txt', 5);");
    PutMarks(db, {{1, 1, 1}});
    const ScopeSize large{1, 1};
    EXPECT_EQ(Done(FolderStatistics(db, 1, nullptr, &large)).tickedFiles, 1);
    EXPECT_EQ(Done(FolderStatistics(db, 1)).tickedFiles, 1);
    EXPECT_EQ(Done(ReportStatistics(db)).tickedFiles, 0);
}

// A stop asked for while the rows are read ends the pass without figures.
TEST_F(StatisticsTest, StopAskedForGivesCancelled) {
    AddFolder(1, -1);
    AddFile(2, 1);
    Tick(1);
    std::atomic<bool> stop{true};
    const StatisticsOutcome stopped = ReportStatistics(db, -1, &stop);
    EXPECT_EQ(stopped.result, Result::Cancelled);
    EXPECT_EQ(stopped.figures, MarkStatistics{});
    stop = false;
    EXPECT_EQ(Done(ReportStatistics(db, -1, &stop)).tickedFiles, 1);
}

// No statement of the computation is left active on the connection.
bool AnyStatementActive(sqlite3 *db) {
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st))
            return true;
    return false;
}

int InterruptAtOnce(void *db) {
    sqlite3_interrupt(static_cast<sqlite3 *>(db));
    return 0;
}

TEST_F(StatisticsTest, InterruptGivesCancelledAndLeavesTheConnectionUsable) {
    AddFolder(1, -1);
    for (qint64 folder = 100; folder < 140; ++folder)
        AddFolder(folder, 1);
    for (qint64 file = 1000; file < 3000; ++file)
        AddFile(file, 100 + file % 40);
    Tick(1);
    const StatisticsOutcome before = ReportStatistics(db);
    ASSERT_EQ(before.result, Result::Done);
    ASSERT_GT(before.figures.tickedFiles, 1000);

    for (auto *compute : {+[](sqlite3 *d) { return ReportStatistics(d); },
                          +[](sqlite3 *d) { return FolderStatistics(d, 1); }}) {
        sqlite3_progress_handler(db, 50, &InterruptAtOnce, db);
        const StatisticsOutcome stopped = compute(db);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        EXPECT_EQ(stopped.result, Result::Cancelled);
        EXPECT_TRUE(stopped.error.isEmpty());
        EXPECT_FALSE(AnyStatementActive(db));
    }
    EXPECT_EQ(ReportStatistics(db).figures, before.figures);
}

// The worker on a report big enough to be caught in the middle.
class StatisticsRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoreApp();
        FreeCheckHelper();
        ASSERT_TRUE(r.Make(20000, 7));
        TInt64List changed;
        ApplyMark(r.db, CheckState::Ticked, changed, -1);
        // The largest folder below the root: its contents take a while.
        qint64 most = 0;
        for (qint64 id : r.tree.children.value(-1)) {
            qint64 n = 0;
            for (QList<qint64> pending{id}; !pending.isEmpty(); ++n)
                pending += r.tree.children.value(pending.takeLast());
            if (n > most) {
                most = n;
                big = id;
            }
        }
    }
    void TearDown() override { FreeCheckHelper(); }

    // Runs the event loop until done() or ten seconds passed.
    template <typename F>
    bool Until(F done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    GeneratedReport r;
    qint64 big = -1;
};

TEST_F(StatisticsRunnerTest, DeliversOnTheMainThreadWhatTheFunctionsCompute) {
    StatisticsRunner runner;
    QList<StatisticsOutcome> reports, folders;
    QList<qint64> folderIds;
    bool finished = false;
    QObject::connect(&runner, &StatisticsRunner::ReportReady, [&](const StatisticsOutcome &o) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        reports << o;
    });
    QObject::connect(&runner, &StatisticsRunner::FolderReady, [&](qint64 id, const StatisticsOutcome &o) {
        folderIds << id;
        folders << o;
    });
    QObject::connect(&runner, &StatisticsRunner::Finished, [&] { finished = true; });
    runner.Start(r.db, {true, -1, big});
    ASSERT_TRUE(Until([&] { return finished; }));
    ASSERT_EQ(reports.size(), 1);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folderIds, QList<qint64>{big});
    EXPECT_EQ(reports[0].figures, ReportStatistics(r.db).figures);
    EXPECT_EQ(folders[0].figures, FolderStatistics(r.db, big).figures);
    EXPECT_GT(folders[0].figures.tickedFiles, 0);
}

// Cancel stops the folder's figures half way and returns; the window's own
// statement left open between search pages still steps, and the window can
// write at once.
TEST_F(StatisticsRunnerTest, CancelStopsAtOnceAndSparesTheWindowsStatements) {
    SqliteStatement pending = Prepare(r.db, "SELECT ID_FILE FROM struct_drive_table;");
    ASSERT_EQ(sqlite3_step(pending.get()), SQLITE_ROW);

    StatisticsRunner runner;
    int folderDeliveries = 0;
    bool reportArrived = false;
    QObject::connect(&runner, &StatisticsRunner::ReportReady, [&](const StatisticsOutcome &) { reportArrived = true; });
    QObject::connect(&runner, &StatisticsRunner::FolderReady, [&](qint64, const StatisticsOutcome &) { ++folderDeliveries; });
    runner.Start(r.db, {true, -1, big});
    ASSERT_TRUE(Until([&] { return reportArrived; }));
    EXPECT_TRUE(runner.Cancel()) << "the folder's figures were already complete";
    EXPECT_FALSE(runner.Running());
    QCoreApplication::processEvents();
    EXPECT_EQ(folderDeliveries, 0);

    EXPECT_EQ(sqlite3_step(pending.get()), SQLITE_ROW) << sqlite3_errmsg(r.db);
    TInt64List changed;
    EXPECT_NO_THROW(ApplyMark(r.db, CheckState::Unticked, changed, big));
    EXPECT_EQ(FolderStatistics(r.db, big).figures.tickedFiles, 0);
}

} // namespace
