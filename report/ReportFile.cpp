#include "report/ReportFile.h"

#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"

#include <QFileInfo>

int ProbeReportVersion(const QString &path, bool *notAReport) {
    int version = 0;
    int rc = SQLITE_MISUSE;
    {
        SqliteConnection db = OpenExistingConnection(path);
        SqliteStatement st = Prepare(db.get(), kVersionQuerySql);
        // Stepping an absent statement is what reports SQLITE_MISUSE.
        if (st) {
            rc = sqlite3_step(st.get());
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

ReportCheckOutcome EvaluateReportFile(const QString &path, const QString &currentPath,
                                      bool hasMainConnection, const ReportInflater &inflate) {
    if (hasMainConnection && path == currentPath)
        return ReportCheckOutcome::AlreadyOpen;
    if (!QFileInfo(path).isFile())
        return ReportCheckOutcome::CannotOpen;

    bool notAReport = false;
    int version = ProbeReportVersion(path, &notAReport);
    if (notAReport) {
        const InflatedCheck accept = IsReportDatabase;
        const InflateOutcome inflated =
            inflate ? inflate(path, accept) : InflateReportInPlace(path, accept);
        if (inflated != InflateOutcome::Inflated)
            return ReportCheckOutcome::CannotOpen;
        version = ProbeReportVersion(path, &notAReport);
        if (notAReport)
            return ReportCheckOutcome::CannotOpen;
    }
    return version == 1 ? ReportCheckOutcome::Accepted
                        : ReportCheckOutcome::AcceptedVersionWarning;
}
