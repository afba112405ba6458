#pragma once
// The generated reports the benchmarks work on, and fresh copies of them.
#include <cstdint>
#include <filesystem>
#include <string>

// Rows of the benchmark report: 1,000,000 unless KILN_BENCH_ROWS says otherwise.
int64_t BenchRows();

// A generated report of BenchRows() rows, written once and then kept under
// /tmp/kiln-bench-cache (the generator is deterministic, so the seed names it).
const std::string &BenchReportPath();

// A folder for this run's copies, removed at exit.
const std::filesystem::path &BenchScratchDir();

// Copies the file; false when it fails.
bool CopyReport(const std::string &from, const std::string &to);
