#pragma once
// Small report databases written with a few lines of SQL.
#include <QByteArray>
#include <QString>
#include <optional>

struct ReportFixture {
    bool driveTable = true;
    QString droppedColumn;         // a column of struct_drive_table left out
    bool information = true;       // without it the file is no report
    std::optional<int> version = 1; // no "version" row when empty
};

// Writes the report at path (replacing nothing: path must not exist yet).
void WriteReport(const QString &path, const ReportFixture &fixture = {});

QByteArray ReadBytes(const QString &path);
void WriteBytes(const QString &path, const QByteArray &bytes);
QByteArray Compress(const QByteArray &bytes);
