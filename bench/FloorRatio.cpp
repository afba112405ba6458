/*
 * Report turns a run's summed operation and floor seconds into per-run milliseconds, sets the
 * floor_ms and ratio counters, and stores a line under the run's name in a process-wide map.
 * PrintFloorRatioSummary then prints those lines in name order.
 */
#include "bench/FloorRatio.h"

#include <cstdio>
#include <map>
#include <string>

namespace {
struct Line {
    double opMs;
    double floorMs;
    long iterations;
};
// The last run of each benchmark wins: benchmark may call a function more than once.
std::map<std::string, Line> &Summary() {
    static std::map<std::string, Line> lines;
    return lines;
}
} // namespace

void FloorRatio::Report(benchmark::State &state, const char *name) const {
    if (n_ == 0)
        return;
    const double opMs = op_ / n_ * 1e3;
    const double floorMs = floor_ / n_ * 1e3;
    state.counters["floor_ms"] = benchmark::Counter(floorMs);
    // The totals give the same ratio as the averages, since n_ cancels out: for example, 3 s over
    // 1.5 s gives 2. A zero floor reports 0.
    state.counters["ratio"] = benchmark::Counter(floor_ > 0 ? op_ / floor_ : 0);
    Summary()[name] = Line{opMs, floorMs, n_};
}

void PrintFloorRatioSummary() {
    if (Summary().empty())
        return;
    std::printf("\n%-28s %12s %12s %8s %6s\n", "operation", "time ms", "floor ms", "ratio", "runs");
    for (const auto &[name, line] : Summary())
        std::printf("%-28s %12.1f %12.1f %8.2f %6ld\n", name.c_str(), line.opMs, line.floorMs,
                    line.floorMs > 0 ? line.opMs / line.floorMs : 0.0, line.iterations);
}
