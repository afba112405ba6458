/*
 * Tests PrepareReport on report files written by the fixture in temporary folders. A run passes
 * its progress texts to a callback, builds the indexes and the marks table, and fills a
 * PreparationFailure and a WholeState. The helpers read back the schema, split the progress texts
 * into fixed steps and per-step details, add rows to make files large, and scribble over a page.
 * That page damage tests the check that runs unless a file's stamp equals the one seen whole.
 * Bytes and schema are compared before and after runs to show that a repeated or failed run leaves
 * the file as it was.
 */
#include "ReportFixture.h"

#include "report/ExecStatements.h"
#include "report/IndexBuildProgress.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "report/TreeRow.h"
#include "report/uSQLiteFunc.h"
#include "report/utLoadThread.h"

#include <algorithm>
#include <functional>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Schema(const QString &path) {
    SqliteConnection db = OpenExistingConnection(path);
    // Produces one "type|name|tbl_name|sql" line per schema object, ordered by name. The `st &&`
    // guard turns a failed Prepare into an empty list.
    SqliteStatement st = Prepare(db.get(), "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    QStringList rows;
    while (st && sqlite3_step(st.get()) == SQLITE_ROW)
        rows << QStringList{ColumnText(st.get(), 0), ColumnText(st.get(), 1),
                            ColumnText(st.get(), 2), ColumnText(st.get(), 3)}
                    .join(QLatin1Char('|'));
    return rows;
}

QStringList Names(const QStringList &schema) {
    QStringList names;
    // Field 1 of each row is the object's name.
    for (const QString &row : schema)
        names << row.section(QLatin1Char('|'), 1, 1);
    return names;
}

QStringList Texts(std::initializer_list<int> percents) {
    QStringList texts;
    // Makes the head line for each percent, for example "…подождите. 12%" for 12.
    for (int p : percents)
        texts << QStringLiteral("Подготовка отчета. Пожалуйста подождите. %1%").arg(p);
    return texts;
}

struct PreparationRun {
    bool ok;
    QStringList texts;
    PreparationFailure failure;
    WholeState whole;
    // The first lines, each once: the fixed steps.
    QStringList Steps() const {
        QStringList steps;
        // Only consecutive repeats collapse. For example, "A\rx", "A\ry", "B" give "A", "B", and
        // an A coming back after B would show again.
        for (const QString &text : texts)
            if (const QString first = text.section(QLatin1Char('\r'), 0, 0); steps.isEmpty() || steps.last() != first)
                steps << first;
        return steps;
    }
    // The second lines, each once: what a step is doing.
    QStringList Details() const {
        QStringList details;
        // section(…, 1) keeps everything after the first "\r". removeDuplicates then drops repeats
        // across the whole run, keeping first-seen order.
        for (const QString &text : texts)
            if (text.contains(QLatin1Char('\r')))
                details << text.section(QLatin1Char('\r'), 1);
        details.removeDuplicates();
        return details;
    }
};

PreparationRun RunPreparation(const QString &path, std::optional<ReportStamp> seenWhole = std::nullopt) {
    PreparationRun run;
    // The stamp, if any, goes in before the run; PrepareReport then fills readWhole and now.
    run.whole.seenWhole = seenWhole;
    run.ok = PrepareReport(path, [&run](const QString &text) { run.texts << text; }, &run.failure, &run.whole);
    return run;
}

// Adds files 100.. to the fixture's folder, enough for pages to scribble on.
void AddRows(const QString &path, int rows) {
    SqliteConnection db = OpenExistingConnection(path);
    // The recursive CTE counts i from 100 up to 99 + rows, so rows = 3000 gives ids 100 to 3099,
    // all under folder 1.
    ExecStatements(db.get(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < %1) INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, "
                                            "IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, "
                                            "F_ACCESS, F_CHILDREN_SIZE) SELECT i, 1, 0, 0, 'file ' || i || "
                                            "'.dat', i, 32, '2020-01-02 03:04:05', '2020-01-02 03:04:05', "
                                            "'2020-01-02 03:04:05', 0 FROM n;")
                                 .arg(99 + rows)
                                 .toUtf8());
}

TEST(PrepareReport, RunsEveryStepAndChangesNothingTheSecondTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.veskrep"));
    WriteReport(path);

    const PreparationRun first = RunPreparation(path);
    EXPECT_TRUE(first.ok);
    // Nine head lines: the start at 0% and one more for each of the eight steps.
    EXPECT_EQ(first.Steps(), Texts({0, 12, 25, 37, 50, 63, 75, 88, 100}));
    // Each index on the tree table is told as it is built; the marks table's
    // two are built on no rows.
    EXPECT_EQ(first.Details(),
              QStringList({"Создание индекса по номерам записей (1 из 10): 0%",
                           "Создание индекса по папкам (2 из 10): 0%",
                           "Создание индекса по признаку удаления (3 из 10): 0%",
                           "Создание индекса по признаку папки (4 из 10): 0%",
                           "Создание индекса по размерам (5 из 10): 0%",
                           "Создание индекса по датам создания (6 из 10): 0%",
                           "Создание индекса по датам изменения (7 из 10): 0%",
                           "Создание индекса по содержимому папок (8 из 10): 0%"}));
    // With no stamp passed, the run read the whole file, and now is the stamp found on disk after
    // the commit.
    EXPECT_TRUE(first.whole.readWhole);
    EXPECT_EQ(first.whole.now, ReadReportStamp(path)) << "the stamp is the one the commit left";
    const QStringList schema = Schema(path);
    QStringList expected = {"check_and_comment_map", "createInd", "delInd", "fileIdInd", "foldInd", "idInd",
                            "id_parAndCheckIndex", "information", "pIDAndIsFoldInd", "pidInd",
                            "sizeInd", "struct_drive_table", "updateInd"};
    EXPECT_EQ(Names(schema), expected);

    // The bytes are taken before the second run, which is checked again but must write nothing.
    const QByteArray bytes = ReadBytes(path);
    const PreparationRun second = RunPreparation(path);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.Steps(), first.Steps());
    EXPECT_EQ(second.Details(), QStringList({"Проверка страниц отчета"})) << "never seen whole: checked";
    EXPECT_EQ(second.whole.now, first.whole.now);
    EXPECT_EQ(Schema(path), schema);
    EXPECT_EQ(ReadBytes(path), bytes);

    // Passing the first run's stamp skips the check, so the texts are only the head lines and
    // readWhole stays false.
    const PreparationRun third = RunPreparation(path, first.whole.now);
    EXPECT_TRUE(third.ok);
    EXPECT_EQ(third.texts, Texts({0, 12, 25, 37, 50, 63, 75, 88, 100})) << "seen whole: not checked";
    EXPECT_FALSE(third.whole.readWhole);
    EXPECT_EQ(third.whole.now, first.whole.now);
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST(PrepareReport, AnIndexIsToldAsItIsBuiltFromStartToNearItsEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.veskrep"));
    WriteReport(path);
    // 30000 rows make each index build long enough to be reported many times.
    AddRows(path, 30000);
    const PreparationRun run = RunPreparation(path);
    ASSERT_TRUE(run.ok);
    for (const char *index : {"(1 из 10)", "(8 из 10)"}) {
        SCOPED_TRACE(index);
        QList<int> percents;
        // The percent is the number before the final "%" of a detail line.
        static const QRegularExpression percent(QStringLiteral(": (\\d+)%$"));
        for (const QString &detail : run.Details())
            if (detail.contains(QString::fromUtf8(index)))
                percents << percent.match(detail).captured(1).toInt();
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.first(), 0);
        // Details come from removeDuplicates, so this checks the distinct percents in the order
        // first seen.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        // Both loops of the build counted: neither stuck halfway nor at the cap long before the end.
        EXPECT_GE(percents.last(), 90);
        EXPECT_LE(percents.last(), 99);
        EXPECT_GE(percents.size(), 50) << "told often enough to be seen moving";
    }
}

TEST(IndexBuildProgress, ExpectsTheInstructionsEachIndexBuildRuns) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.veskrep"));
    WriteReport(path);
    AddRows(path, 30000);
    // The progress object is made before each build and read after it. Done() is then the fraction
    // of expected work the build really ran.
    SqliteConnection db = OpenExistingConnection(path);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(kIndexSql[i]);
        // Builds() is true only when the index does not exist yet.
        const IndexBuildProgress progress(db.get(), kIndexSql[i], {});
        ASSERT_TRUE(progress.Builds());
        ExecStatements(db.get(), kIndexSql[i]);
        // Within a call's worth of instructions plus the few outside the loops.
        EXPECT_GT(progress.Done(), 0.97);
        EXPECT_LT(progress.Done(), 1.01);
    }
    // The first index was built in the loop above, so a second progress for it must not expect a
    // build.
    const IndexBuildProgress again(db.get(), kIndexSql[0], {});
    EXPECT_FALSE(again.Builds()) << "an index that exists is not built again";
}

// A prepared report with a page in its middle scribbled over: the stamp
// that the preparation left, and the stamp of the damaged file.
struct DamagedReport {
    ReportStamp whole;
    ReportStamp damaged;
};

// If the file opens, is at least 8 pages, and the preparation left a stamp, damaged ends up with
// the same size and change counter as whole. Otherwise the early return or the value_or default
// leaves a stamp that the size and counter asserts at 677–679 reject.
DamagedReport PrepareAndDamage(const QString &path) {
    WriteReport(path);
    AddRows(path, 3000);
    DamagedReport r;
    const PreparationRun first = RunPreparation(path);
    r.whole = first.whole.now.value_or(ReportStamp{});
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < 8 * 4096)
        return r;
    // Lands 8 bytes into the middle page. For a 40-page file of 163840 bytes: 163840 / 4096 / 2 *
    // 4096 + 8 = 81928. The 2000 bytes end inside that page, so the size does not change.
    f.seek(f.size() / 4096 / 2 * 4096 + 8);
    f.write(QByteArray(2000, '\x7f'));
    f.close();
    // The damaged stamp is read after the write, so it keeps the damage's modification time.
    r.damaged = ReadReportStamp(path).value_or(ReportStamp{});
    return r;
}

TEST(PrepareReport, AFileIsCheckedUnlessItsStampIsTheOneSeenWhole) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        std::function<std::optional<ReportStamp>(const DamagedReport &)> seenWhole;
        bool checked;
    };
    // Builds a seenWhole function that returns the damaged stamp with one field changed, so each
    // such case differs from the file in just that field.
    const auto changed = [](auto change) {
        return [change](const DamagedReport &r) {
            ReportStamp s = r.damaged;
            change(s);
            return std::optional<ReportStamp>(s);
        };
    };
    const Case cases[] = {
        // A change that left size, time and counter alone is not seen: the price of not reading the file.
        {"the stamp seen whole", [](const DamagedReport &r) { return std::optional<ReportStamp>(r.damaged); }, false},
        {"none kept", [](const DamagedReport &) { return std::optional<ReportStamp>(); }, true},
        {"another counter", changed([](ReportStamp &s) { ++s.changeCounter; }), true},
        {"another size", changed([](ReportStamp &s) { s.size += 4096; }), true},
        {"another time", changed([](ReportStamp &s) { s.modifiedMs -= 1; }), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("r%1.veskrep").arg(++n));
        const DamagedReport report = PrepareAndDamage(path);
        // These asserts make sure the damage left size and counter as the preparation left them,
        // so each case tests only the field it changes.
        ASSERT_GT(report.damaged.size, 0);
        ASSERT_EQ(report.damaged.size, report.whole.size);
        ASSERT_EQ(report.damaged.changeCounter, report.whole.changeCounter);

        const PreparationRun run = RunPreparation(path, c.seenWhole(report));
        // A checked run must fail at the page check with SQLite's "malformed" error and keep no
        // stamp. An unchecked one passes without noticing.
        EXPECT_EQ(run.ok, !c.checked);
        EXPECT_EQ(run.whole.readWhole, c.checked);
        if (c.checked) {
            EXPECT_EQ(run.failure.step, QStringLiteral("проверка страниц отчета"));
            EXPECT_TRUE(run.failure.error.contains(QStringLiteral("malformed"))) << run.failure.error.toStdString();
            EXPECT_FALSE(run.whole.now) << "a damaged file is never kept as whole";
        }
    }
}

TEST(PrepareReport, AFailingStepStopsThereAndDiscardsTheRun) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        ReportFixture fixture;
        QStringList texts;
    };
    // Without F_UPDATE the run gets through 75% and then fails on the index that needs it. Without
    // the tree table it stops right after 0%.
    const Case cases[] = {
        {"no F_UPDATE", {.droppedColumn = QStringLiteral("F_UPDATE")}, Texts({0, 12, 25, 37, 50, 63, 75})},
        {"no struct_drive_table", {.driveTable = false}, Texts({0})},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("r%1.veskrep").arg(++n));
        WriteReport(path, c.fixture);
        const QStringList before = Schema(path);
        const QByteArray bytes = ReadBytes(path);

        const PreparationRun run = RunPreparation(path);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.Steps(), c.texts);
        // Schema, bytes and the missing marks table together show that a failed run keeps none of
        // its work.
        EXPECT_EQ(Schema(path), before);
        EXPECT_FALSE(Names(Schema(path)).contains(QStringLiteral("check_and_comment_map")));
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

TEST(PrepareReport, APathNamingNoFileFailsWithoutCreatingOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.veskrep"));
    const PreparationRun run = RunPreparation(path);
    // A missing file fails before any text is sent and is not created by opening it.
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.texts.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace

namespace {

// A column the viewer only shows is missing: whether or not the preparation
// fails (F_UPDATE has an index, F_CHILDREN_SIZE none), the tree can be shown,
// with the column read as empty and the file untouched. A column only the
// searches select is stood in for as well, and the searches' rows still come.
TEST(PrepareReport, AMissingShownColumnLeavesTheTreeShowable) {
    QTemporaryDir dir;
    {
        const QString path = dir.filePath(QStringLiteral("F_FLAGS.veskrep"));
        WriteReport(path, {.droppedColumn = QStringLiteral("F_FLAGS")});
        PreparationFailure failure;
        // Without F_FLAGS the preparation still succeeds, and there is no shown column to stand in
        // for.
        EXPECT_TRUE(PrepareReport(path, {}, &failure)) << failure.error.toStdString();
        SqliteConnection db = OpenExistingConnection(path);
        EXPECT_EQ(StandInForShownColumns(db.get()), QStringList()) << "not shown: nothing to tell";
        SqliteStatement st =
            Prepare(db.get(), TreeSelectText<TreeSelect::Search, " FROM struct_drive_table WHERE ID_FILE = 2;">());
        ASSERT_TRUE(st) << sqlite3_errmsg(db.get());
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
        // The search select still returns the row, with the missing flags column as NULL.
        EXPECT_EQ(sqlite3_column_type(st.get(), TreePosition(TreeSelect::Search, TreeColumn::Flags)), SQLITE_NULL);
    }
    for (const char *column : {"F_UPDATE", "F_CHILDREN_SIZE"}) {
        SCOPED_TRACE(column);
        const QString path = dir.filePath(QStringLiteral("%1.veskrep").arg(QLatin1String(column)));
        WriteReport(path, {.droppedColumn = QString::fromLatin1(column)});
        PreparationFailure failure;
        // F_UPDATE has an index, so the preparation fails on it. F_CHILDREN_SIZE has none, so the
        // preparation passes. Either way cannotShow stays false.
        EXPECT_EQ(PrepareReport(path, {}, &failure), qstrcmp(column, "F_UPDATE") != 0);
        EXPECT_FALSE(failure.cannotShow) << failure.error.toStdString();

        const QByteArray bytes = ReadBytes(path);
        SqliteConnection db = OpenExistingConnection(path);
        // Names exactly the one missing shown column. After that, the plain select of both columns
        // works, with the missing one NULL.
        EXPECT_EQ(StandInForShownColumns(db.get()), QStringList{QString::fromLatin1(column)});
        SqliteStatement st = Prepare(db.get(), "SELECT ID_FILE, F_UPDATE, F_CHILDREN_SIZE, rowid FROM "
                                               "struct_drive_table WHERE ID_PARENT = 1 ORDER BY ID_FILE;");
        ASSERT_TRUE(st);
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(st.get(), 0), 2);
        // Column 1 is F_UPDATE and column 2 is F_CHILDREN_SIZE in the select above.
        EXPECT_EQ(sqlite3_column_type(st.get(), qstrcmp(column, "F_UPDATE") == 0 ? 1 : 2), SQLITE_NULL);
        EXPECT_EQ(sqlite3_column_int64(st.get(), 3), 2);
        st.reset();
        db.reset();
        EXPECT_EQ(ReadBytes(path), bytes);
    }
    // Without a column the tree needs nothing can be shown.
    const QString path = dir.filePath(QStringLiteral("no-parent.veskrep"));
    WriteReport(path, {.droppedColumn = QStringLiteral("ID_PARENT")});
    PreparationFailure failure;
    // Without ID_PARENT the preparation fails and sets cannotShow.
    EXPECT_FALSE(PrepareReport(path, {}, &failure));
    EXPECT_TRUE(failure.cannotShow);
}

} // namespace
