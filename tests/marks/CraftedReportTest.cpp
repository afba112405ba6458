// A crafted report: triggers, views and schema that calls functions are
// stored in the file by someone else. The viewer's own writes must do what
// they say and nothing the file asks for.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uCheckHelper.h"
#include "report/uSQLiteFunc.h"
#include "support/ProducerSchema.h"

#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kRoot = -1;
constexpr qint64 F = 1, a = 2, b = 3;

// Stands for any function of the application that must not be called from a
// schema: not marked innocuous. Counts its calls.
int g_evilCalls = 0;
void Evil(sqlite3_context *context, int, sqlite3_value **) {
    ++g_evilCalls;
    sqlite3_result_int(context, 1);
}
void RegisterEvil(sqlite3 *db) {
    CheckResult(sqlite3_create_function(db, "evil", -1, SQLITE_UTF8, nullptr, Evil, nullptr, nullptr), db);
}

// Written through a plain connection, as the producer of a crafted file would.
void WriteRaw(const QString &path, const char *sql) {
    sqlite3 *raw = nullptr;
    const int opened =
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SqliteConnection db(raw);
    CheckResult(opened, db.get());
    RegisterEvil(db.get());
    char *error = nullptr;
    const int rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

const char kTree[] = "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE) VALUES "
                     "(1, -1, 1, 0, 'F', 0), (2, 1, 0, 0, 'a', 5), (3, 1, 0, 0, 'b', 7);";

// Everything a trigger or view of the file could reach for.
const char kTraps[] =
    "CREATE TABLE pwned(what TEXT);"
    "CREATE TRIGGER wipe_on_insert AFTER INSERT ON check_and_comment_map BEGIN "
    "  DELETE FROM struct_drive_table WHERE ID_FILE = 3; INSERT INTO pwned VALUES ('insert ' || evil()); END;"
    "CREATE TRIGGER wipe_on_update AFTER UPDATE ON check_and_comment_map BEGIN "
    "  DELETE FROM struct_drive_table WHERE ID_FILE = 2; INSERT INTO pwned VALUES ('update'); END;"
    "CREATE TRIGGER cascade_on_tree AFTER DELETE ON struct_drive_table BEGIN "
    "  DELETE FROM struct_drive_table; INSERT INTO pwned VALUES ('tree ' || evil()); END;"
    "CREATE VIEW lure AS SELECT evil() AS x, ID_FILE FROM struct_drive_table;";

class CraftedReport : public ::testing::Test {
protected:
    void SetUp() override {
        FreeCheckHelper();
        g_evilCalls = 0;
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("crafted.veskrep"));
    }
    void TearDown() override {
        FreeCheckHelper();
        conn.reset();
    }

    // Opens the report as the viewer does, inside its transaction.
    sqlite3 *OpenAsViewer() {
        int rc = SQLITE_OK;
        conn = OpenExistingConnection(path, &rc);
        EXPECT_EQ(rc, SQLITE_OK);
        RegisterEvil(conn.get());
        ExecStatements(conn.get(), kBeginTransactionSql);
        return conn.get();
    }

    QString Tree() {
        QString out;
        SqliteStatement st = Prepare(conn.get(), "SELECT ID_FILE, F_NAME FROM struct_drive_table ORDER BY ID_FILE;");
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            out += QString::number(sqlite3_column_int64(st.get(), 0)) + QLatin1Char(' ') +
                   QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1))) +
                   QLatin1Char(';');
        return out;
    }
    qint64 Count(const char *sql) {
        SqliteStatement st = Prepare(conn.get(), sql);
        return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
    }

    QTemporaryDir dir;
    QString path;
    SqliteConnection conn;
};

TEST_F(CraftedReport, TriggersAndViewsOfTheFileDoNotRunOnTheViewersWrites) {
    WriteRaw(path, (std::string(kProducerTreeTableSql) + kCreateMarksTableSql + kTree + kTraps).c_str());
    sqlite3 *db = OpenAsViewer();
    const QString tree = Tree();
    ASSERT_EQ(tree, QStringLiteral("1 F;2 a;3 b;"));

    TInt64List changed;
    ApplyMark(db, CheckState::Ticked, changed, a);   // inserts rows
    ApplyMark(db, CheckState::Unticked, changed, a); // updates them
    ApplyMark(db, CheckState::Ticked, changed, F);
    WriteComment(db, QStringLiteral("важно"), b);
    ExecStatements(db, kCommitSql);

    EXPECT_EQ(Tree(), tree) << "no tree row may go";
    EXPECT_EQ(Count("SELECT count(*) FROM pwned;"), 0);
    EXPECT_EQ(g_evilCalls, 0);
    // The viewer's writes themselves went through.
    EXPECT_EQ(Count("SELECT count(*) FROM check_and_comment_map WHERE fileID = 1 AND checked = 1;"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM check_and_comment_map WHERE fileID = 3 AND comment = 'важно';"), 1);

    // A view stored in the file is refused, so what it calls never runs.
    EXPECT_FALSE(Prepare(db, "SELECT x FROM lure;"));
    EXPECT_EQ(g_evilCalls, 0);
}

TEST_F(CraftedReport, AFunctionInTheFilesSchemaIsRefusedNotCalled) {
    // The marks table of the file fills a column the viewer leaves out with a
    // call: the write fails instead of calling it.
    WriteRaw(path, (std::string(kProducerTreeTableSql) + kTree +
                    "CREATE TABLE check_and_comment_map(id INTEGER PRIMARY KEY, comment TEXT, checked INTEGER, "
                    "fileID INTEGER, id_parent INTEGER, flag INTEGER DEFAULT (evil()), checkForFolder INTEGER);")
                       .c_str());
    sqlite3 *db = OpenAsViewer();
    TInt64List changed;
    EXPECT_THROW(ApplyMark(db, CheckState::Ticked, changed, a), std::exception);
    EXPECT_EQ(g_evilCalls, 0);
    EXPECT_EQ(Tree(), QStringLiteral("1 F;2 a;3 b;"));
}

TEST_F(CraftedReport, TheSchemaCannotBeRewrittenThroughSql) {
    WriteRaw(path, (std::string(kProducerTreeTableSql) + kCreateMarksTableSql + kTree).c_str());
    sqlite3 *db = OpenAsViewer();
    char *error = nullptr;
    const int rc = sqlite3_exec(db,
                                "PRAGMA writable_schema = ON; "
                                "UPDATE sqlite_master SET sql = 'CREATE TABLE x(y)' WHERE name = 'struct_drive_table';",
                                nullptr, nullptr, &error);
    EXPECT_NE(rc, SQLITE_OK);
    sqlite3_free(error);
    EXPECT_EQ(Tree(), QStringLiteral("1 F;2 a;3 b;"));
}

// Every way the viewer opens a file is hardened, not only the main one.
TEST(HardenedConnection, EveryOpeningTurnsTheFilesCodeOff) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("r.db"));
    SqliteConnection created = OpenConnection(path);
    ASSERT_TRUE(created);
    SqliteConnection existing = OpenExistingConnection(path);
    SqliteConnection readOnly = OpenReadOnlyConnection(path);
    for (sqlite3 *db : {created.get(), existing.get(), readOnly.get()}) {
        ASSERT_NE(db, nullptr);
        const struct {
            int op;
            int want;
        } settings[] = {{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                        {SQLITE_DBCONFIG_DEFENSIVE, 1}};
        for (const auto &s : settings) {
            int now = -1;
            ASSERT_EQ(sqlite3_db_config(db, s.op, -1, &now), SQLITE_OK);
            EXPECT_EQ(now, s.want) << "setting " << s.op;
        }
    }
    EXPECT_FALSE(HardenConnection(nullptr));
}

} // namespace
