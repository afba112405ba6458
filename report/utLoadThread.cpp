#include "report/utLoadThread.h"

#include "report/ESQLite3.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"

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

QString PreparationCaption() {
    return QStringLiteral("Подготовка отчета. Пожалуйста подождите. ");
}

QString PreparationText(int percent) {
    return PreparationCaption() + QString::number(percent) + QLatin1Char('%');
}

bool PrepareReport(const QString &path, const std::function<void(const QString &text)> &setText) {
    const auto show = [&setText](int percent) {
        if (setText && percent >= 0)
            setText(PreparationText(percent));
    };
    int rc = SQLITE_OK;
    // Closing the connection without a commit rolls the whole run back.
    SqliteConnection db = OpenExistingConnection(path, &rc);
    if (rc != SQLITE_OK)
        return false;
    try {
        ExecStatements(db.get(), kBeginTransactionSql);
        for (const PreparationStep &step : kPreparationSteps) {
            show(step.percent);
            ExecStatements(db.get(), step.sql);
        }
        show(100);
        ExecStatements(db.get(), kCommitSql);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}
