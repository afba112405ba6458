#pragma once
// Every benchmark times an operation beside its floor, the bare SQL the
// operation needs, in the same run, and reports both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

// Seconds taken by f().
template <typename F>
double TimeIt(F &&f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the operation and its floor in alternating order, so that neither
// always meets the colder cache; the seconds of each.
template <typename Op, typename Floor>
void TimeBoth(int64_t iteration, Op &&op, Floor &&floor, double &opSeconds, double &floorSeconds) {
    if (iteration % 2 == 0) {
        opSeconds = TimeIt(op);
        floorSeconds = TimeIt(floor);
    } else {
        floorSeconds = TimeIt(floor);
        opSeconds = TimeIt(op);
    }
}

// Totals of one benchmark run: the operation's time is the benchmark's manual
// time; the floor and the ratio become counters and a line of the summary.
class FloorRatio {
public:
    void Add(double opSeconds, double floorSeconds) {
        op_ += opSeconds;
        floor_ += floorSeconds;
        ++n_;
    }
    void Report(benchmark::State &state, const char *name) const;

private:
    double op_ = 0;
    double floor_ = 0;
    long n_ = 0;
};

// Prints "name: op ms, floor ms, ratio" for every benchmark that ran.
void PrintFloorRatioSummary();
