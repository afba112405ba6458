// The in-place inflation on arbitrary file content: a file it rejects stays
// byte for byte as it was, and nothing is ever left beside it.
#include "report/ReportFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "inflate fuzzer: %s\n", what);
        std::abort();
    }
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    Check(f.open(QIODevice::ReadOnly), "cannot read the report back");
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    Check(dir.isValid(), "no temporary folder");
    const QString path = dir.filePath(QStringLiteral("r.veskrep"));
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QFile f(path);
        Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the report");
        Check(f.write(input) == input.size(), "short write");
    }

    // The viewer's own check: the inflated data must be a report database.
    const InflateOutcome outcome = InflateReportInPlace(path, [](const QString &inflated) {
        return IsReportDatabase(inflated);
    });
    if (outcome != InflateOutcome::Inflated)
        Check(ReadAll(path) == input, "a rejected file changed");
    Check(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System) ==
              QStringList{QStringLiteral("r.veskrep")},
          "something was left beside the report");
    QFile::remove(path);
    return 0;
}
