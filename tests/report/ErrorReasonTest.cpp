// Errors told in Russian: SQLite's real errors and the system's codes map to
// the cause the user is told, and the English text stays below as detail.
#include "report/ESQLite3.h"
#include "report/ErrorReason.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The cause of what sql raises on a database that setup made.
ErrorCause CauseOfSql(sqlite3 *db, const char *setup, const char *sql) {
    // The setup runs outside the try, so an error there fails the test instead of passing as the
    // cause.
    ExecStatements(db, setup);
    try {
        ExecStatements(db, sql);
    } catch (...) {
        // CauseOf reads the cause from the exception in flight, whatever its type.
        return CauseOf(std::current_exception());
    }
    // Returns a default cause so the case's comparison still runs and shows what was expected.
    ADD_FAILURE() << "no error from " << sql;
    return {};
}

// Object names come out as the cases show. A table is named without its "main." prefix. A column
// keeps the table qualifier that SQLite gave it, as in "m.flag". An index on a view names nothing.
// "IF NOT EXISTS" still fails when a table owns the name. A syntax error is Other with no object.
TEST(ErrorReason, SchemaErrorsOfARealReportNameWhatIsMissing) {
    struct Case {
        const char *setup;
        const char *sql;
        ErrorCause cause;
    };
    const Case cases[] = {
        {"", "CREATE INDEX idInd ON struct_drive_table(ID_FILE);", {ErrorKind::NoSuchTable, "struct_drive_table"}},
        {"", "SELECT * FROM main.struct_drive_table;", {ErrorKind::NoSuchTable, "struct_drive_table"}},
        {"CREATE TABLE t(a);", "CREATE INDEX updateInd ON t(F_UPDATE);", {ErrorKind::NoSuchColumn, "F_UPDATE"}},
        {"CREATE TABLE m(a);", "INSERT INTO m(flag) VALUES(1);", {ErrorKind::NoSuchColumn, "m.flag"}},
        {"CREATE TABLE t(a); CREATE VIEW v AS SELECT a FROM t;", "CREATE INDEX vi ON v(a);",
         {ErrorKind::ViewNotTable, ""}},
        {"CREATE VIEW w AS SELECT 1 AS a;", "INSERT INTO w VALUES(1);", {ErrorKind::ViewNotTable, "w"}},
        {"CREATE TABLE sizeInd(x); CREATE TABLE s(a);", "CREATE INDEX IF NOT EXISTS sizeInd ON s(a);",
         {ErrorKind::NameTaken, "sizeInd"}},
        {"", "DROP INDEX idInd;", {ErrorKind::NoSuchObject, "idInd"}},
        {"", "SELEC 1;", {ErrorKind::Other, ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Each case gets its own fresh in-memory database, so one case's setup cannot clash with
        // another's.
        SqliteConnection db = OpenConnection(QStringLiteral(":memory:"));
        EXPECT_EQ(CauseOfSql(db.get(), c.setup, c.sql), c.cause);
    }
}

// Extended codes such as BUSY_SNAPSHOT, READONLY_DBMOVED and IOERR_WRITE map like their primary
// code. LOCKED is told as Busy, and CONSTRAINT falls to Other. Each code is passed with SQLite's
// own text for it.
TEST(ErrorReason, ResultCodesNameTheirCauseExtendedOrNot) {
    struct Case {
        int code;
        ErrorKind kind;
    };
    const Case cases[] = {
        {SQLITE_FULL, ErrorKind::DiskFull},          {SQLITE_BUSY, ErrorKind::Busy},
        {SQLITE_BUSY_SNAPSHOT, ErrorKind::Busy},     {SQLITE_LOCKED, ErrorKind::Busy},
        {SQLITE_READONLY, ErrorKind::ReadOnly},      {SQLITE_READONLY_DBMOVED, ErrorKind::ReadOnly},
        {SQLITE_PERM, ErrorKind::NoAccess},          {SQLITE_CANTOPEN, ErrorKind::CannotOpen},
        {SQLITE_NOTADB, ErrorKind::NotADatabase},    {SQLITE_CORRUPT, ErrorKind::Corrupt},
        {SQLITE_IOERR_WRITE, ErrorKind::IoError},    {SQLITE_CONSTRAINT, ErrorKind::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqliteErrorCause(c.code, QString::fromUtf8(sqlite3_errstr(c.code))).kind, c.kind) << c.code;
}

TEST(ErrorReason, ALockedDatabaseIsToldAsBusy) {
    // A file is needed because two connections to ":memory:" would open two separate databases.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.veskrep"));
    SqliteConnection holder = OpenConnection(path);
    // The exclusive transaction stays open with a write in it, so holder keeps the lock for as
    // long as it lives.
    ExecStatements(holder.get(), "CREATE TABLE t(a); BEGIN EXCLUSIVE; INSERT INTO t VALUES(1);");
    SqliteConnection other = OpenConnection(path);
    // A zero busy timeout makes the second write fail at once with SQLITE_BUSY instead of waiting.
    sqlite3_busy_timeout(other.get(), 0);
    try {
        ExecStatements(other.get(), "INSERT INTO t VALUES(2);");
        FAIL() << "the exclusive lock let a write through";
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        EXPECT_EQ(CauseOf(error).kind, ErrorKind::Busy);
        const QString reason = ErrorReason(error);
        // The reason is the Russian sentence, then "\r", then "Подробности: " and the English
        // detail, which starts with SQLite's code 5, the busy code.
        EXPECT_TRUE(reason.startsWith(CauseText({ErrorKind::Busy, {}}) + QStringLiteral("\rПодробности: SQLite3 Error 5")))
            << reason.toStdString();
    }
}

// The codes are platform codes, errno or Windows errors. The path passed in must come back
// unchanged as the cause's object.
TEST(ErrorReason, SystemCodesNameTheirCause) {
    struct Case {
        int code;
        ErrorKind kind;
    };
#ifdef _WIN32
    const Case cases[] = {
        {ERROR_DISK_FULL, ErrorKind::DiskFull},     {ERROR_HANDLE_DISK_FULL, ErrorKind::DiskFull},
        {ERROR_ACCESS_DENIED, ErrorKind::NoAccess}, {ERROR_SHARING_VIOLATION, ErrorKind::InUse},
        {ERROR_LOCK_VIOLATION, ErrorKind::InUse},   {ERROR_WRITE_PROTECT, ErrorKind::ReadOnly},
        {ERROR_PATH_NOT_FOUND, ErrorKind::CannotOpen}, {ERROR_INVALID_NAME, ErrorKind::Other},
    };
#else
    const Case cases[] = {
        {ENOSPC, ErrorKind::DiskFull}, {EDQUOT, ErrorKind::DiskFull},  {EACCES, ErrorKind::NoAccess},
        {EPERM, ErrorKind::NoAccess},  {EROFS, ErrorKind::ReadOnly},    {EBUSY, ErrorKind::Busy},
        {ENOENT, ErrorKind::CannotOpen}, {EISDIR, ErrorKind::NotAFile}, {EIO, ErrorKind::IoError},
        {EINVAL, ErrorKind::Other},
    };
#endif
    for (const Case &c : cases) {
        const ErrorCause cause = SystemErrorCause(c.code, QStringLiteral("/r/x.roa"));
        EXPECT_EQ(cause.kind, c.kind) << c.code;
        EXPECT_EQ(cause.object, QStringLiteral("/r/x.roa"));
    }
}

TEST(ErrorReason, EveryCauseHasARussianSentenceAboveTheEnglishDetail) {
    // Goes through every kind from the one after Other up to ViewNotTable, so it depends on those
    // two bounding the enum's order.
    for (int k = static_cast<int>(ErrorKind::Other) + 1; k <= static_cast<int>(ErrorKind::ViewNotTable); ++k) {
        const ErrorCause cause{static_cast<ErrorKind>(k), QStringLiteral("obj_name")};
        const QString sentence = CauseText(cause);
        SCOPED_TRACE(sentence.toStdString());
        ASSERT_FALSE(sentence.isEmpty()) << k;
        EXPECT_TRUE(sentence.endsWith(u'.')) << k;
        // Three Cyrillic letters in a row show the sentence is written in Russian.
        EXPECT_TRUE(sentence.contains(QRegularExpression(QStringLiteral("[А-Яа-я]{3}")))) << k;
        // The detail is trimmed of its outer spaces and joined after "\r" by default. The third
        // argument replaces that separator, so " " gives the sentence, a space, then "Подробности:
        // e".
        EXPECT_EQ(ReasonText(cause, QStringLiteral(" SQLite3 Error 1 - x ")),
                  sentence + QStringLiteral("\rПодробности: SQLite3 Error 1 - x"));
        EXPECT_EQ(ReasonText(cause, QStringLiteral("e"), QStringLiteral(" ")), sentence + QStringLiteral(" Подробности: e"));
    }
    // Nothing plainer to say: the detail alone; no detail: the sentence alone.
    EXPECT_EQ(ReasonText({}, QStringLiteral("Unknown error")), QStringLiteral("Подробности: Unknown error"));
    EXPECT_EQ(ReasonText({ErrorKind::DiskFull, {}}, QString()), QStringLiteral("На диске нет свободного места."));
    // The export's holder is named with the proposed words.
    EXPECT_EQ(CauseText({ErrorKind::ExportInUse, QStringLiteral("C:\\r\\x_Export.roa")}),
              QStringLiteral("Файл экспорта открыт в другой программе: C:\\r\\x_Export.roa\rЗакройте его там и "
                             "повторите экспорт. Прежний файл экспорта не изменен."));
}

TEST(ErrorReason, OtherExceptionsKeepTheirTextAsTheDetail) {
    // Throws any value and returns the reason made from it, so exceptions of any type can be
    // compared.
    const auto reasonOf = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return ErrorReason(std::current_exception());
        }
    };
    // ESystemError carries its own cause, and its message becomes the detail.
    EXPECT_EQ(reasonOf(ESystemError({ErrorKind::NotAFile, QStringLiteral("/r/x.roa")}, QStringLiteral("Cannot replace"))),
              QStringLiteral("На месте файла /r/x.roa стоит папка: записать файл туда нельзя.\rПодробности: Cannot replace"));
    // A plain runtime_error is told as Corrupt from its text alone, and that text is kept whole as
    // the detail.
    EXPECT_EQ(reasonOf(std::runtime_error("database disk image is malformed: page 7")),
              CauseText({ErrorKind::Corrupt, {}}) + QStringLiteral("\rПодробности: database disk image is malformed: page 7"));
    // A thrown int has no text, so only the "Unknown error" detail remains.
    EXPECT_EQ(reasonOf(42), QStringLiteral("Подробности: Unknown error"));
}

} // namespace
