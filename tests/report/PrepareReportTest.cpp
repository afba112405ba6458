#include "ReportFixture.h"

#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "report/utLoadThread.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Schema(const QString &path) {
    SqliteConnection db = OpenExistingConnection(path);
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
    for (const QString &row : schema)
        names << row.section(QLatin1Char('|'), 1, 1);
    return names;
}

QStringList Texts(std::initializer_list<int> percents) {
    QStringList texts;
    for (int p : percents)
        texts << QStringLiteral("Подготовка отчета. Пожалуйста подождите. %1%").arg(p);
    return texts;
}

struct PreparationRun {
    bool ok;
    QStringList texts;
};

PreparationRun RunPreparation(const QString &path) {
    PreparationRun run;
    run.ok = PrepareReport(path, [&run](const QString &text) { run.texts << text; });
    return run;
}

TEST(PrepareReport, RunsEveryStepAndChangesNothingTheSecondTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.veskrep"));
    WriteReport(path);

    const PreparationRun first = RunPreparation(path);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.texts, Texts({0, 12, 25, 37, 50, 63, 75, 88, 100}));
    const QStringList schema = Schema(path);
    QStringList expected = {"check_and_comment_map", "createInd", "delInd", "fileIdInd", "foldInd", "idInd",
                            "id_parAndCheckIndex", "information", "pIDAndIsFoldInd", "pidInd",
                            "sizeInd", "struct_drive_table", "updateInd"};
    EXPECT_EQ(Names(schema), expected);

    const QByteArray bytes = ReadBytes(path);
    const PreparationRun second = RunPreparation(path);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.texts, first.texts);
    EXPECT_EQ(Schema(path), schema);
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST(PrepareReport, AFailingStepStopsThereAndDiscardsTheRun) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        ReportFixture fixture;
        QStringList texts;
    };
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
        EXPECT_EQ(run.texts, c.texts);
        EXPECT_EQ(Schema(path), before);
        EXPECT_FALSE(Names(Schema(path)).contains(QStringLiteral("check_and_comment_map")));
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

TEST(PrepareReport, APathNamingNoFileFailsWithoutCreatingOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.veskrep"));
    const PreparationRun run = RunPreparation(path);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.texts.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
