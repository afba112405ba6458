// kiln-make-report: writes a sample drive report.
#include "tools/ReportGenerator.h"

#include <chrono>
#include <cstdio>

#ifdef _WIN32
#include <QCoreApplication>
#include <QStringList>
#endif

namespace {

// The arguments in UTF-8, the encoding of every path the generator takes.
std::vector<std::string> Arguments(int argc, char **argv) {
#ifdef _WIN32
    // argv holds them in the ANSI code page, which loses a Cyrillic folder
    // name on a Western system; Qt reads the wide command line instead.
    QCoreApplication app(argc, argv);
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        args.push_back(all[i].toStdString());
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

} // namespace

int main(int argc, char **argv) {
    SampleReportOptions options;
    std::string error;
    if (!ParseSampleReportArgs(Arguments(argc, argv), options, error)) {
        std::fprintf(stderr, "kiln-make-report: %s\n%s", error.c_str(), SampleReportUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(SampleReportUsage(), stdout);
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    SampleReportSummary summary;
    if (!WriteSampleReport(options, error, &summary)) {
        std::fprintf(stderr, "kiln-make-report: %s\n", error.c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "kiln-make-report: %lld rows (%lld folders, %lld deleted) in %s, %.2f s\n",
                 static_cast<long long>(summary.rows), static_cast<long long>(summary.folders),
                 static_cast<long long>(summary.deleted), options.out.c_str(), seconds);
    return 0;
}
