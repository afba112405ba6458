#include "report/utLoadThread.h"

#include "report/ESQLite3.h"
#include "report/ExecStatements.h"
#include "report/IndexBuildProgress.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "report/TreeRow.h"
#include "report/uSQLiteFunc.h"

#include <QSet>
#include <cstring>
#include <vector>

const std::array<PreparationStep, 11> kPreparationSteps = {{
    {0, kIndexSql[0]},
    {12, kIndexSql[1]},
    {25, kIndexSql[2]},
    {37, kIndexSql[3]},
    {50, kIndexSql[4]},
    {63, kIndexSql[5]},
    {75, kIndexSql[6]},
    {88, kIndexSql[7]},
    {-1, kCreateMarksTableSql},
    {-1, kIndexSql[8]},
    {-1, kIndexSql[9]},
}};

namespace {

// The tree table's columns of one use, in order.
std::vector<const char *> TreeColumnsOf(TreeColumnUse use) {
    std::vector<const char *> names;
    for (const TreeColumnDef &def : kTreeRow)
        if (def.use == use)
            names.push_back(def.name);
    return names;
}

const char *const kMarksColumns[] = {"id", "comment", "checked", "fileID", "id_parent", "flag", "checkForFolder"};

// The object's type in the schema ("" when there is none) and its columns.
QString ObjectType(sqlite3 *db, const char *name) {
    SqliteStatement st = Prepare(db, "SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE;");
    if (!st)
        throw ESQLite3(sqlite3_errcode(db), db);
    sqlite3_bind_text(st.get(), 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW)
        return ColumnText(st.get(), 0);
    CheckResult(rc, db);
    return {};
}

QSet<QString> ColumnsOf(sqlite3 *db, const char *table) {
    // The report's own table: a temporary stand-in of the same name is not it.
    SqliteStatement st = Prepare(db, "SELECT name FROM pragma_table_info(?1, 'main');");
    if (!st)
        throw ESQLite3(sqlite3_errcode(db), db);
    sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
    QSet<QString> names;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        names.insert(ColumnText(st.get(), 0).toUpper());
    CheckResult(rc, db);
    return names;
}

template <class Names>
bool HasColumns(sqlite3 *db, const char *table, const Names &wanted, QString *reason, ErrorCause *cause) {
    const QSet<QString> have = ColumnsOf(db, table);
    QStringList missing;
    for (const char *column : wanted)
        if (!have.contains(QString::fromLatin1(column).toUpper()))
            missing << QString::fromLatin1(column);
    if (missing.isEmpty())
        return true;
    if (reason)
        *reason = QStringLiteral("%1 has no column %2").arg(QLatin1String(table), missing.join(QStringLiteral(", ")));
    if (cause)
        *cause = {ErrorKind::NoSuchColumn, QLatin1String(table) + QLatin1Char('.') + missing.first()};
    return false;
}

// "CREATE INDEX IF NOT EXISTS name ON ..."
QString IndexName(const char *sql) { return QString::fromLatin1(sql).section(QLatin1Char(' '), 5, 5); }

QString StepName(const char *sql) {
    if (sql == kCreateMarksTableSql)
        return QStringLiteral("создание таблицы отметок check_and_comment_map");
    return QStringLiteral("создание индекса ") + IndexName(sql);
}

// The index's number among the viewer's indexes (1-based); 0 for another step.
int IndexNumber(const char *sql) {
    // By text: the same literal may sit at two addresses (one per object file).
    for (int i = 0; i < kIndexCount; ++i)
        if (std::strcmp(kIndexSql[i], sql) == 0)
            return i + 1;
    return 0;
}

int SchemaVersion(sqlite3 *db) {
    SqliteStatement st = Prepare(db, "PRAGMA schema_version;");
    const int rc = st ? sqlite3_step(st.get()) : sqlite3_errcode(db);
    if (rc != SQLITE_ROW)
        throw ESQLite3(rc, db);
    return sqlite3_column_int(st.get(), 0);
}

// Raises when the quick check finds damage, with its first finding.
void QuickCheck(sqlite3 *db) {
    SqliteStatement st = Prepare(db, "PRAGMA quick_check(1);");
    const int rc = st ? sqlite3_step(st.get()) : sqlite3_errcode(db);
    if (rc != SQLITE_ROW)
        throw ESQLite3(rc, db);
    const QString result = ColumnText(st.get(), 0);
    if (result != QStringLiteral("ok"))
        throw std::runtime_error(("database disk image is malformed: " + result).toStdString());
}

QString ErrorText(const std::exception &e) {
    if (const auto *sqlite = dynamic_cast<const ESQLite3 *>(&e))
        return sqlite->text();
    return QString::fromUtf8(e.what());
}

} // namespace

QString PreparationCaption() {
    return QStringLiteral("Подготовка отчета. Пожалуйста подождите. ");
}

QString PreparationText(int percent) {
    return PreparationCaption() + QString::number(percent) + QLatin1Char('%');
}

namespace {

// What each index serves, in the user's words, in the order of kIndexSql:
// the user knows the report's fields, not the indexes' names.
const char *const kIndexPurpose[kIndexCount] = {
    "по номерам записей",   "по папкам",          "по признаку удаления", "по признаку папки",
    "по размерам",          "по датам создания",  "по датам изменения",   "по содержимому папок",
    "отметок по папкам",    "отметок по записям",
};

} // namespace

QString IndexBuildText(int percent, const char *sql, int number, int indexPercent) {
    const QString what = number >= 1 && number <= kIndexCount ? QString::fromUtf8(kIndexPurpose[number - 1])
                                                             : IndexName(sql);
    return PreparationText(percent) + QLatin1Char('\r') +
           QStringLiteral("Создание индекса %1 (%2 из %3): %4%")
               .arg(what)
               .arg(number)
               .arg(kIndexCount)
               .arg(indexPercent);
}

QString PageCheckText(int percent) {
    return PreparationText(percent) + QLatin1Char('\r') + QStringLiteral("Проверка страниц отчета");
}

namespace {

// Whether table is a table; false with the reason and its cause otherwise.
bool IsTable(sqlite3 *db, const char *table, QString *reason, ErrorCause *cause) {
    const QString type = ObjectType(db, table);
    if (type == QStringLiteral("table"))
        return true;
    const QString name = QLatin1String(table);
    if (reason)
        *reason = type.isEmpty() ? QStringLiteral("no table %1").arg(name)
                                 : QStringLiteral("%1 is a %2, not a table").arg(name, type);
    if (cause)
        *cause = {type.isEmpty() ? ErrorKind::NoSuchTable : ErrorKind::ViewNotTable, name};
    return false;
}

} // namespace

bool TreeTableUsable(sqlite3 *db, QString *reason, ErrorCause *cause) {
    return IsTable(db, "struct_drive_table", reason, cause) &&
           HasColumns(db, "struct_drive_table", TreeColumnsOf(TreeColumnUse::Needed), reason, cause);
}

QStringList StandInForShownColumns(sqlite3 *db) {
    const QSet<QString> have = ColumnsOf(db, "struct_drive_table");
    QStringList missing;
    QByteArray added;
    for (const TreeColumnUse use : {TreeColumnUse::ShownOnly, TreeColumnUse::SearchOnly}) {
        for (const char *column : TreeColumnsOf(use)) {
            if (have.contains(QString::fromLatin1(column)))
                continue;
            // A column only the searches select means nothing to the user:
            // it is stood in for without a word.
            if (use == TreeColumnUse::ShownOnly)
                missing << QString::fromLatin1(column);
            added += QByteArray(", NULL AS ") + column;
        }
    }
    // A temporary view of the same name comes first for every statement of
    // this connection; the report itself is not touched.
    if (!added.isEmpty())
        ExecStatements(db, "CREATE TEMP VIEW IF NOT EXISTS struct_drive_table AS SELECT rowid AS rowid, *" + added +
                               " FROM main.struct_drive_table;");
    return missing;
}

bool MarksTableUsable(sqlite3 *db, QString *reason, ErrorCause *cause) {
    return IsTable(db, "check_and_comment_map", reason, cause) &&
           HasColumns(db, "check_and_comment_map", kMarksColumns, reason, cause);
}

bool PrepareReport(const QString &path, const std::function<void(const QString &text)> &setText,
                   PreparationFailure *failure, WholeState *whole) {
    // The fixed step's percentage stays on the first line while a step
    // adds what it is doing below it.
    int shown = 0;
    const auto show = [&setText, &shown](int percent) {
        if (percent >= 0)
            shown = percent;
        if (setText && percent >= 0)
            setText(PreparationText(percent));
    };
    QString step = QStringLiteral("открытие отчета");
    int rc = SQLITE_OK;
    // Closing the connection without a commit rolls the whole run back.
    SqliteConnection db = OpenExistingConnection(path, &rc);
    const auto fail = [&](const QString &error, const ErrorCause &cause) {
        if (!failure)
            return false;
        failure->step = step;
        failure->error = error;
        failure->cause = cause;
        // Whether anything can be shown is the tree table's question alone;
        // a flaw of that table is also the plainest thing to tell.
        QString why;
        ErrorCause treeCause;
        try {
            failure->cannotShow = !db || !TreeTableUsable(db.get(), &why, &treeCause);
        } catch (const std::exception &) {
            failure->cannotShow = true;
        }
        if (treeCause.kind != ErrorKind::Other)
            failure->cause = treeCause;
        return false;
    };
    if (rc != SQLITE_OK || !db) {
        const ESQLite3 error(rc, db.get());
        return fail(error.text(), SqliteErrorCause(error.code(), error.message()));
    }
    // Another viewer's save holds the file for a moment.
    sqlite3_busy_timeout(db.get(), kReportBusyTimeoutMs);
    try {
        step = QStringLiteral("начало транзакции");
        ExecStatements(db.get(), kBeginTransactionSql);
        // The first read takes the shared lock (and rolls back a hot
        // journal), so the stamp read after it is of the file as read.
        const int schemaBefore = SchemaVersion(db.get());
        const std::optional<ReportStamp> stampBefore = ReadReportStamp(path);
        for (const PreparationStep &s : kPreparationSteps) {
            show(s.percent);
            step = StepName(s.sql);
            const int number = IndexNumber(s.sql);
            const IndexBuildProgress progress(db.get(), s.sql, [&](int indexPercent) {
                if (setText && number > 0)
                    setText(IndexBuildText(shown, s.sql, number, indexPercent));
            });
            ExecStatements(db.get(), s.sql);
        }
        QString reason;
        ErrorCause cause;
        step = QStringLiteral("проверка таблицы struct_drive_table");
        if (!TreeTableUsable(db.get(), &reason, &cause))
            return fail(reason, cause);
        step = QStringLiteral("проверка таблицы отметок check_and_comment_map");
        if (!MarksTableUsable(db.get(), &reason, &cause))
            return fail(reason, cause);
        const bool built = SchemaVersion(db.get()) != schemaBefore;
        // A file in the state last seen whole is not read again; any other
        // is, before anything is written into it.
        const bool known = whole && stampBefore && whole->seenWhole == stampBefore;
        if (whole)
            whole->readWhole = built || !known;
        if (!built && !known) {
            step = QStringLiteral("проверка страниц отчета");
            if (setText)
                setText(PageCheckText(shown));
            QuickCheck(db.get());
        }
        show(100);
        step = QStringLiteral("сохранение подготовки");
        ExecStatements(db.get(), kCommitSql);
        if (whole) {
            whole->now = stampBefore;
            if (built) {
                // The commit changed the stamp: read it under a shared lock,
                // so that no other writer comes between.
                ExecStatements(db.get(), kBeginTransactionSql);
                SchemaVersion(db.get());
                whole->now = ReadReportStamp(path);
                ExecStatements(db.get(), kCommitSql);
            }
        }
    } catch (const std::exception &e) {
        if (const auto *sqlite = dynamic_cast<const ESQLite3 *>(&e); sqlite && failure)
            failure->writeRefused = (sqlite->code() & 0xff) == SQLITE_READONLY;
        return fail(ErrorText(e), CauseOf(std::current_exception()));
    }
    return true;
}
