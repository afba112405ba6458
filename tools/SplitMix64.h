#pragma once
// A small, fast generator with a fixed sequence per seed, so a sample report
// is the same on every machine and every run.
#include <cstdint>

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n); n > 0.
    uint64_t Below(uint64_t n) { return MulHigh(Next(), n); }

    // Uniform in [lo, hi].
    int64_t Between(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
    }

    // True with probability p (0..1).
    bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }

    // Uniform double in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // The upper 64 bits of a * b, from 32-bit halves: MSVC has no 128-bit integer.
    static uint64_t MulHigh(uint64_t a, uint64_t b) {
        const uint64_t aLo = a & 0xFFFFFFFFull, aHi = a >> 32;
        const uint64_t bLo = b & 0xFFFFFFFFull, bHi = b >> 32;
        const uint64_t lowLow = aLo * bLo, lowHigh = aLo * bHi, highLow = aHi * bLo;
        const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFull) + (highLow & 0xFFFFFFFFull);
        return aHi * bHi + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    }

private:
    uint64_t state_;
};
