/*
 * Supplies the benchmarks with a generated report and fresh copies of it. BenchReportPath writes
 * the report once under the temp folder's kiln-bench-cache, naming the file by format, row count
 * and seed, and reuses it on later runs. BenchScratchDir provides a per-run temp folder that its
 * function-local static deletes at program exit. CopyReport makes working copies in that folder.
 */
#include "bench/BenchReport.h"

#include "tools/ReportGenerator.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The seed is part of the cached file name, so changing it produces a new report instead of
// reusing the old one.
constexpr uint64_t kBenchSeed = 42;

struct ScratchDir {
    ScratchDir() {
        QTemporaryDir made(QDir::tempPath() + QStringLiteral("/kiln-bench-XXXXXX"));
        if (made.isValid()) {
            // Auto-removal is switched off so the folder outlives the QTemporaryDir; the
            // destructor removes it instead. If creation fails, path stays empty.
            made.setAutoRemove(false);
            path = fs::path(made.path().toStdU16String());
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

} // namespace

int64_t BenchRows() {
    // atoll returns 0 for text that is not a number, so "abc", "0" or "-5" all fall back to
    // 1,000,000, while "5000" gives 5000 rows.
    if (const char *text = std::getenv("KILN_BENCH_ROWS"); text && std::atoll(text) > 0)
        return std::atoll(text);
    return 1'000'000;
}

const std::string &BenchReportPath() {
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / "kiln-bench-cache";
        std::error_code ec;
        fs::create_directories(dir, ec);
        SampleReportOptions o;
        o.rows = BenchRows();
        o.seed = kBenchSeed;
        o.out = (dir / ("report-f" + std::to_string(kSampleReportFormat) + "-" +
                        std::to_string(o.rows) + "-seed" + std::to_string(o.seed) + ".veskrep"))
                    .string();
        // The generator renames a finished report into place, so an existing file is whole.
        if (!fs::exists(o.out)) {
            std::fprintf(stderr, "kiln-bench: generating %lld rows into %s\n",
                         static_cast<long long>(o.rows), o.out.c_str());
            std::string error;
            if (!WriteSampleReport(o, error)) {
                std::fprintf(stderr, "kiln-bench: %s\n", error.c_str());
                // A report that cannot be generated ends the whole run.
                std::exit(1);
            }
        }
        return o.out;
    }();
    return path;
}

const fs::path &BenchScratchDir() {
    static const ScratchDir dir;
    return dir.path;
}

bool CopyReport(const std::string &from, const std::string &to) {
    std::error_code ec;
    // MinGW's copy_file refuses to overwrite ("File exists"), so the old copy goes first.
    fs::remove(to, ec);
    fs::copy_file(from, to, ec);
    if (ec)
        std::fprintf(stderr, "kiln-bench: cannot copy the report to %s: %s\n", to.c_str(), ec.message().c_str());
    return !ec;
}
