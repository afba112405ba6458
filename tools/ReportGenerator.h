#pragma once
// Writes sample drive reports in the producer's schema: the fixtures of the
// tests, the demo report and the benchmark reports.
#include <cstdint>
#include <string>
#include <vector>

// Raised whenever the report drawn for a seed changes, so cached reports are not reused.
inline constexpr int kSampleReportFormat = 1;

struct SampleReportOptions {
    int64_t rows = 1000;
    uint64_t seed = 1;
    int64_t version = 1;   // value of the "version" fact
    int64_t idBase = 1;    // ID_FILE of the first row; the rest follow one by one
    bool compress = false; // write the whole database as one zlib stream
    bool help = false;
    std::string out;
};

struct SampleReportSummary {
    int64_t rows = 0;
    int64_t folders = 0;
    int64_t deleted = 0;
};

// Reads the command line without the program name; false with a message on a bad option.
bool ParseSampleReportArgs(const std::vector<std::string> &args, SampleReportOptions &options,
                           std::string &error);
const char *SampleReportUsage();

// Builds the report in a temporary file beside options.out and renames it into
// place, so a half-written report never carries the final name. False with a
// message on failure; the temporary files are removed then.
bool WriteSampleReport(const SampleReportOptions &options, std::string &error,
                       SampleReportSummary *summary = nullptr);
