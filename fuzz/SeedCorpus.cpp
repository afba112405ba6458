// Writes a small seed corpus for each fuzzer into <folder>/inflate,
// <folder>/date and <folder>/search, made here rather than shipped.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"
#include "support/ProducerSchema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <zlib.h>

namespace {

bool Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Compresses at zlib level 9 into a buffer sized by compressBound, then trims it to the size
// compress2 reports; on failure it returns an empty array, which main refuses to write.
QByteArray Deflate(const QByteArray &plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
                  static_cast<uLong>(plain.size()), 9) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// A literal's bytes, NULs included, without the terminating one.
template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
    // N counts the literal's terminating NUL, so N - 1 keeps every embedded NUL that a C-string
    // constructor would stop at.
    return QByteArray(text, N - 1);
}

// A report of three rows, as its bytes.
QByteArray SmallReport() {
    // The database is built in a temporary folder and read back as bytes; the folder is removed
    // when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.db"));
    {
        SqliteConnection db = OpenConnection(path);
        ExecStatements(db.get(), kProducerTreeTableSql);
        ExecStatements(db.get(), "CREATE TABLE information (field_Name TEXT, value);"
                                 "INSERT INTO information VALUES ('version', 1);"
                                 "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, F_NAME) VALUES "
                                 "(1, -1, 1, 'a'), (2, 1, 0, 'b'), (3, 1, 0, 'c');");
    }
    // The file is read only after the block has ended the connection; if the open fails, the
    // result is an empty array.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv) {
    // Exit code 2 means bad usage, 1 means a folder or seed could not be written, and 0 means
    // every seed was written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists, so running the tool again over the same
    // folder works.
    for (const char *sub : {"inflate", "date", "search"})
        if (!root.mkpath(QString::fromLatin1(sub)))
            return 1;

    const QByteArray report = SmallReport();
    const QByteArray compressed = Deflate(report);
    // The inflate seeds are a whole compressed report, the same with a trailing byte, the same cut
    // in half, compressed data that is no report, and an uncompressed report.
    const QList<QPair<QString, QByteArray>> seeds = {
        {QStringLiteral("inflate/report.z"), compressed},
        {QStringLiteral("inflate/report-tail.z"), compressed + "x"},
        {QStringLiteral("inflate/report-cut.z"), compressed.left(compressed.size() / 2)},
        {QStringLiteral("inflate/text.z"), Deflate("not a report")},
        {QStringLiteral("inflate/plain.db"), report},
        {QStringLiteral("date/iso"), "2013-10-26 12:34:56"},
        {QStringLiteral("date/dotted"), "26.10.2013 23:59"},
        {QStringLiteral("date/day"), "1899-12-30"},
        {QStringLiteral("date/bad"), "2013-02-30 25:61:61"},
        // choice, flags, pickers (2 dates and a kind), range count, then texts.
        {QStringLiteral("search/all"), Bytes("\x05\x07\xdd\x07\x09\x19\xdd\x07\x0a\x18\x01\x01"
                                             "10\0" "4\0" "*.doc; a_b\0" "doc\0" "-tmp\0" "100%")},
        {QStringLiteral("search/names"), Bytes("\x00\x04\0\0\0\0\0\0\0\0\0\0\0\0"
                                               "\0\0x' OR 1=1 --\0" "') or (1=1\0" "-\"")},
    };
    // An empty seed counts as a failure, which catches a Deflate or SmallReport that produced
    // nothing.
    for (const auto &[name, bytes] : seeds)
        if (bytes.isEmpty() || !Write(root.filePath(name), bytes)) {
            std::fprintf(stderr, "cannot write the seed %s\n", qPrintable(name));
            return 1;
        }
    return 0;
}
