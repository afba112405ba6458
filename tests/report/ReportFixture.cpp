/*
 * Helpers for the report tests. WriteReport creates a small SQLite report from a ReportFixture: a
 * three-row drive table, which can lack one column, and an information table with the drive name
 * and an optional version row. ReadBytes, WriteBytes and Compress move raw bytes and make a zlib
 * stream. Tests use them to write plain, cut or compressed variants and compare files byte for
 * byte.
 */
#include "ReportFixture.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "support/ReportBuilder.h"

#include <QFile>
#include <stdexcept>
#include <zlib.h>

void WriteReport(const QString &path, const ReportFixture &fixture) {
    // Throws instead of writing into an existing file, so each report is built from nothing.
    if (QFile::exists(path))
        throw std::runtime_error("fixture path exists");
    SqliteConnection db = OpenConnection(path);
    // A folder with id 1 holds a.txt and a deleted b.txt, and its childrenSize of 300 is 100 plus
    // 200. The folder's accessed date uses the day-first form while the rest use the year-first
    // form.
    if (fixture.driveTable) {
        // A folder at the top with two files, one of them deleted.
        const QString time = QStringLiteral("2020-01-02 03:04:05");
        ReportBuilder report(db.get());
        report.Add({.id = 1, .folder = true, .name = QStringLiteral("Документы"), .childrenSize = 300,
                    .created = time, .updated = time, .accessed = QStringLiteral("02.01.2020 03:04:05"),
                    .attributes = 16})
            .Add({.id = 2, .parent = 1, .name = QStringLiteral("a.txt"), .size = 100, .created = time,
                  .updated = time, .accessed = time})
            .Add({.id = 3, .parent = 1, .name = QStringLiteral("b.txt"), .size = 200, .deleted = true,
                  .created = time, .updated = time, .accessed = time});
        // The column name is put into the SQL text as given.
        if (!fixture.droppedColumn.isEmpty())
            ExecStatements(db.get(), QStringLiteral("ALTER TABLE struct_drive_table DROP COLUMN %1;")
                                         .arg(fixture.droppedColumn)
                                         .toUtf8());
    }
    if (fixture.information) {
        ExecStatements(db.get(), "CREATE TABLE information (field_Name TEXT, value);"
                                 "INSERT INTO information VALUES('drive', 'Disk 1');");
        // With no version, the information table gets only the drive row.
        if (fixture.version)
            ExecStatements(db.get(), QStringLiteral("INSERT INTO information VALUES('version', %1);")
                                         .arg(*fixture.version)
                                         .toUtf8());
    }
}

QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, so comparisons fail instead of throwing.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // A short write counts as a failure as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture");
}

QByteArray Compress(const QByteArray &bytes) {
    // compressBound gives the worst-case output size. compress2 then sets size to the real length,
    // and the resize trims to it.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(bytes.constData()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(static_cast<qsizetype>(size));
    return out;
}
