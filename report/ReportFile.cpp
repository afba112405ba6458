/*
 * Decides whether a chosen file may be opened as a report, with no window involved. Each probe
 * opens its own connection and compiles the version query. If the query does not compile, the file
 * is inflated in place, through the caller's inflater or InflateReportInPlace, and then probed
 * again. The inflater is handed the same probe to check its output before it replaces the file.
 * Every refusal becomes CannotOpen, with a sentence picked from the inflation outcome and the
 * file's header.
 */
#include "report/ReportFile.h"

#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"

#include <QFile>
#include <QFileInfo>

int ProbeReportVersion(const QString &path, bool *notAReport) {
    int version = 0;
    // Starts as SQLITE_MISUSE so that a failed open or prepare also counts as "not a report".
    int rc = SQLITE_MISUSE;
    {
        // The inner block destroys the statement and connection before returning, so no connection
        // of the probe is left on the file when the caller inflates and replaces it.
        SqliteConnection db = OpenExistingConnection(path);
        SqliteStatement st = Prepare(db.get(), kVersionQuerySql);
        // Stepping an absent statement is what reports SQLITE_MISUSE.
        if (st) {
            rc = sqlite3_step(st.get());
            // Any other step result, such as SQLITE_DONE for a missing row, still counts as a
            // report and leaves version at 0.
            if (rc == SQLITE_ROW)
                version = sqlite3_column_int(st.get(), 0);
        }
    }
    if (notAReport)
        *notAReport = rc == SQLITE_MISUSE;
    return version;
}

bool IsReportDatabase(const QString &path) {
    bool notAReport = true;
    ProbeReportVersion(path, &notAReport);
    return !notAReport;
}

namespace {

bool HasDatabaseHeader(const QString &path) {
    QFile file(path);
    // Compares 16 bytes, the 15 characters of the text plus its terminating NUL.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

QString WhyNotInflated(InflateOutcome outcome, const QString &path) {
    switch (outcome) {
    case InflateOutcome::CannotOpen:
        return QStringLiteral("Файл не удалось прочитать, или рядом с ним нельзя создать временный файл.");
    case InflateOutcome::WriteFailed:
        return QStringLiteral("Распакованный отчет не удалось записать: на диске нет места, или он защищен от записи.");
    case InflateOutcome::Refused:
        return QStringLiteral("Сжатый файл распакован, но в нем нет базы данных отчета.");
    case InflateOutcome::NotZlibOrCorrupt:
    case InflateOutcome::Inflated:
        break;
    }
    if (HasDatabaseHeader(path))
        return QStringLiteral("Это база данных SQLite, но не отчет: в ней нет таблицы information, или файл поврежден.");
    return QStringLiteral("Это не отчет: файл не является ни базой данных отчета, ни сжатым отчетом, или его данные "
                          "повреждены.");
}

ReportCheckOutcome Refuse(QString *why, const QString &text) {
    if (why)
        *why = text;
    return ReportCheckOutcome::CannotOpen;
}

} // namespace

ReportCheckOutcome EvaluateReportFile(const QString &path, const QString &currentPath,
                                      bool hasMainConnection, const ReportInflater &inflate, QString *why) {
    if (hasMainConnection && path == currentPath)
        return ReportCheckOutcome::AlreadyOpen;
    if (!QFileInfo(path).isFile())
        return Refuse(why, QStringLiteral("Такого файла нет, или это папка."));

    bool notAReport = false;
    int version = ProbeReportVersion(path, &notAReport);
    if (notAReport) {
        // The inflated temporary file must pass the same probe before it replaces the original.
        const InflatedCheck accept = IsReportDatabase;
        const InflateOutcome inflated =
            inflate ? inflate(path, accept) : InflateReportInPlace(path, accept);
        if (inflated != InflateOutcome::Inflated)
            return Refuse(why, WhyNotInflated(inflated, path));
        version = ProbeReportVersion(path, &notAReport);
        if (notAReport)
            return Refuse(why, WhyNotInflated(InflateOutcome::Refused, path));
    }
    // A missing "version" row reads as 0 and so also yields the warning.
    return version == 1 ? ReportCheckOutcome::Accepted
                        : ReportCheckOutcome::AcceptedVersionWarning;
}
