// The statistics tab as the user sees it: the figures of the whole report on
// opening, "Подсчет…" from a change until the new figures arrive, the
// focused folder's contents under its name, nothing after closing.
#include "app/StatisticsPanel.h"

#include "marks/uMarkPropagation.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uCheckHelper.h"
#include "report/uSQLiteFunc.h"
#include "support/ProducerSchema.h"
#include "support/MarkRows.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class StatisticsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "kiln_app_tests";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives as long as the test program
        }
        FreeCheckHelper();
        conn = OpenConnection(QStringLiteral(":memory:"));
        db = conn.get();
        ExecStatements(db, kProducerTreeTableSql);
        ExecStatements(db, kCreateMarksTableSql);
        for (const char *sql : kIndexSql)
            ExecStatements(db, sql);
        // Документы: two photos (one deleted) and a note; Архив: one document.
        ExecStatements(db, "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE)"
                           " VALUES (1, -1, 1, 0, 'Документы', 0), (2, 1, 0, 0, 'a.jpg', 1000),"
                           " (3, 1, 0, 1, 'b.JPG', 2000), (4, 1, 0, 0, 'c.txt', 10),"
                           " (5, -1, 1, 0, 'Архив', 0), (6, 5, 0, 0, 'd.pdf', 5);");
        ExecStatements(db, "BEGIN TRANSACTION;");
        Tick(1);
    }
    void TearDown() override {
        panel.reset();
        FreeCheckHelper();
        conn.reset();
    }

    void Tick(qint64 id) {
        TInt64List changed;
        ApplyMark(db, CheckState::Ticked, changed, id);
    }
    QString Text(const char *name) const { return panel->findChild<QLabel *>(QLatin1String(name))->text(); }
    bool Counting(const char *status) const {
        const QLabel *label = panel->findChild<QLabel *>(QLatin1String(status));
        return label->isVisible() && label->text() == QStringLiteral("Подсчет…");
    }
    bool Settled() const { return !Counting("lb_ReportStatus") && !Counting("lb_FolderStatus"); }

    SqliteConnection conn;
    sqlite3 *db = nullptr;
    std::unique_ptr<StatisticsPanel> panel = std::make_unique<StatisticsPanel>();
};

TEST_F(StatisticsPanelTest, ShowsTheFiguresAndFollowsMarksAndFocus) {
    panel->resize(360, 700);
    panel->show();
    panel->ReportOpened(db);
    EXPECT_TRUE(Counting("lb_ReportStatus"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(); }, 10000));
    EXPECT_EQ(Text("lb_ReportTitle"), QStringLiteral("Весь отчет"));
    EXPECT_EQ(Text("lb_ReportFiles"), QStringLiteral("3"));
    EXPECT_EQ(Text("lb_ReportFolders"), QStringLiteral("1"));
    EXPECT_EQ(Text("lb_ReportSize"), QStringLiteral("2,9 КБ"));
    EXPECT_EQ(Text("lb_ReportDeleted"), QStringLiteral("1"));
    EXPECT_EQ(Text("lb_ReportComments"), QStringLiteral("0"));
    const QStringList types = Text("lb_ReportTypes").split(u'\n');
    ASSERT_EQ(types.size(), 2);
    EXPECT_TRUE(types[0].contains(QStringLiteral("(.jpg): 2,9 КБ, файлов: 2"))) << types[0].toStdString();
    EXPECT_TRUE(types[1].contains(QStringLiteral("(.txt): 10 байт, файлов: 1"))) << types[1].toStdString();

    Tick(5);
    panel->MarksChanged();
    EXPECT_TRUE(Counting("lb_ReportStatus"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(); }, 10000));
    EXPECT_EQ(Text("lb_ReportFiles"), QStringLiteral("4"));
    EXPECT_EQ(Text("lb_ReportFolders"), QStringLiteral("2"));

    panel->FolderFocused(1, QStringLiteral("Документы"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(); }, 10000));
    EXPECT_EQ(Text("lb_FolderTitle"), QStringLiteral("Содержимое папки «Документы»"));
    EXPECT_EQ(Text("lb_FolderFiles"), QStringLiteral("3"));
    EXPECT_EQ(Text("lb_FolderFolders"), QStringLiteral("0"));

    // The folder's column keeps its place while the figures beside it are
    // counted and change, and the figures keep their lines.
    const QWidget *folderBox = panel->findChild<QWidget *>(QStringLiteral("wg_Folder"));
    const QWidget *reportFiles = panel->findChild<QLabel *>(QStringLiteral("lb_ReportFiles"));
    const auto place = [&] {
        // Labels whose text changed lay out over a few passes.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return QPoint(folderBox->mapTo(panel.get(), QPoint(0, 0)).x(),
                      reportFiles->mapTo(panel.get(), QPoint(0, 0)).y());
    };
    const QPoint settled = place();
    panel->ReportClosed();
    panel->ReportOpened(db);
    panel->FolderFocused(1, QStringLiteral("Документы"));
    EXPECT_TRUE(Counting("lb_FolderStatus"));
    EXPECT_TRUE(Counting("lb_ReportStatus"));
    EXPECT_EQ(place(), settled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(); }, 10000));
    EXPECT_EQ(place(), settled);

    // A write in between: the figures it stopped come again with the next change.
    panel->MarksChanged();
    panel->CancelForWrite();
    TInt64List changed;
    ApplyMark(db, CheckState::Unticked, changed, 2);
    panel->MarksChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(); }, 10000));
    EXPECT_EQ(Text("lb_ReportFiles"), QStringLiteral("3"));
    EXPECT_EQ(Text("lb_FolderFiles"), QStringLiteral("2"));

    panel->ReportClosed();
    EXPECT_TRUE(Text("lb_ReportFiles").isEmpty());
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("wg_Folder"))->isVisible());
}

// Ticked rows of orphans are in the table and the export but no figure:
// the whole report's figures say so.
TEST_F(StatisticsPanelTest, TellsTheTickedRowsTheRootDoesNotReach) {
    panel->resize(360, 700);
    panel->show();
    ExecStatements(db, "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE)"
                       " VALUES (7, 999, 0, 0, 'lost.doc', 50), (8, 999, 0, 0, 'lost.xls', 60);");
    PutMarks(db, {{7, 1, 1, 999},
                  {8, 1, 1, 999}});
    panel->ReportOpened(db);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(); }, 10000));
    EXPECT_EQ(Text("lb_ReportFiles"), QStringLiteral("3"));
    const QString status = Text("lb_ReportStatus");
    EXPECT_TRUE(status.contains(QStringLiteral("недоступных от корня отчета")) && status.contains(QStringLiteral(": 2.")))
        << status.toStdString();

    panel->FolderFocused(1, QStringLiteral("Документы"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(); }, 10000));
    EXPECT_TRUE(Text("lb_FolderStatus").isEmpty());
}

} // namespace

// No figure shows more than three digits before its unit, so "1 000,2 МБ"
// reads as "1,0 ГБ".
TEST(StatisticsSizeText, KeepsFiguresShortAcrossUnitBounds) {
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 байт"},
        {999, "999 байт"},
        {1000, "1,0 КБ"},
        {3000, "2,9 КБ"},
        {1023948, "999,9 КБ"},
        {1023949, "1,0 МБ"},
        {1024LL * 1024 * 1000 + 200 * 1024, "1,0 ГБ"},
        {5LL * 1024 * 1024 * 1024 * 1024 * 1024 * 1024, "5\u00a0120,0 ПБ"}, // the group separator is a no-break space
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatisticsSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}
