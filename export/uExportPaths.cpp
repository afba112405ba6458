#include "export/uExportPaths.h"

#include <QDir>

namespace {

// "/" always; the native separator too (both on Windows). A backslash is an
// ordinary character of a file name elsewhere.
qsizetype LastSeparator(const QString &path) {
    qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    const QChar native = QDir::separator();
    if (native != QLatin1Char('/'))
        at = qMax(at, path.lastIndexOf(native));
    return at;
}

} // namespace

QString ExportPathFor(const QString &reportPath) {
    const qsizetype nameStart = LastSeparator(reportPath) + 1;
    const qsizetype dot = reportPath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? reportPath.left(dot) : reportPath;
    return stem + QStringLiteral("_Export.roa");
}

QString ExportFolderOf(const QString &path) {
    return path.left(LastSeparator(path) + 1);
}
