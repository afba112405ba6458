// kiln-make-report: writes a sample drive report.
#include "tools/ReportGenerator.h"

#include <chrono>
#include <cstdio>

int main(int argc, char **argv) {
    SampleReportOptions options;
    std::string error;
    if (!ParseSampleReportArgs(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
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
