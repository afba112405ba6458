#include "ReportFixture.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>
#include <zlib.h>

namespace {

const QStringList kColumns = {
    QStringLiteral("ID_FILE INTEGER"),   QStringLiteral("ID_PARENT INTEGER"),
    QStringLiteral("IS_FOLDER INTEGER"), QStringLiteral("IS_DELETED INTEGER"),
    QStringLiteral("F_NAME TEXT"),       QStringLiteral("F_SIZE INTEGER"),
    QStringLiteral("F_ATTR INTEGER"),    QStringLiteral("F_CREATE TEXT"),
    QStringLiteral("F_UPDATE TEXT"),     QStringLiteral("F_ACCESS TEXT"),
    QStringLiteral("F_FLAGS INTEGER"),   QStringLiteral("F_CHILDREN_SIZE INTEGER"),
};

} // namespace

void WriteReport(const QString &path, const ReportFixture &fixture) {
    if (QFile::exists(path))
        throw std::runtime_error("fixture path exists");
    SqliteConnection db = OpenConnection(path);
    if (fixture.driveTable) {
        // A folder at the top with two files, one of them deleted.
        const QStringList rows[] = {
            {"1", "-1", "1", "0", "'Документы'", "0", "16", "'2020-01-02 03:04:05'",
             "'2020-01-02 03:04:05'", "'02.01.2020 03:04:05'", "0", "300"},
            {"2", "1", "0", "0", "'a.txt'", "100", "32", "'2020-01-02 03:04:05'",
             "'2020-01-02 03:04:05'", "'2020-01-02 03:04:05'", "0", "0"},
            {"3", "1", "0", "1", "'b.txt'", "200", "32", "'2020-01-02 03:04:05'",
             "'2020-01-02 03:04:05'", "'2020-01-02 03:04:05'", "0", "0"},
        };
        QStringList columns;
        QStringList names;
        QList<qsizetype> kept;
        for (qsizetype i = 0; i < kColumns.size(); ++i) {
            const QString name = kColumns[i].section(QLatin1Char(' '), 0, 0);
            if (name == fixture.droppedColumn)
                continue;
            columns << kColumns[i];
            names << name;
            kept << i;
        }
        ExecStatements(db.get(), QStringLiteral("CREATE TABLE struct_drive_table(%1);")
                                     .arg(columns.join(QStringLiteral(", ")))
                                     .toUtf8());
        for (const QStringList &row : rows) {
            QStringList values;
            for (qsizetype i : kept)
                values << row[i];
            ExecStatements(db.get(), QStringLiteral("INSERT INTO struct_drive_table(%1) VALUES(%2);")
                                         .arg(names.join(QLatin1Char(',')),
                                              values.join(QLatin1Char(',')))
                                         .toUtf8());
        }
    }
    if (fixture.information) {
        ExecStatements(db.get(), "CREATE TABLE information (field_Name TEXT, value);"
                                 "INSERT INTO information VALUES('drive', 'Disk 1');");
        if (fixture.version)
            ExecStatements(db.get(), QStringLiteral("INSERT INTO information VALUES('version', %1);")
                                         .arg(*fixture.version)
                                         .toUtf8());
    }
}

QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture");
}

QByteArray Compress(const QByteArray &bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(bytes.constData()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(static_cast<qsizetype>(size));
    return out;
}
