#pragma once
// Natural logarithm and exponential from additions, multiplications and
// divisions alone, so that a seed draws the same sizes wherever the report is
// made: the C libraries of Linux and Windows round exp and log differently in
// the last bit, and a size truncated from such a value then differs.
// Argument reduction and polynomials as in fdlibm's e_log.c and e_exp.c (error
// below one unit in the last place), for the finite positive arguments of
// log and the arguments of exp below 700 that the generator passes.
#include <cstdint>
#include <cstring>

namespace samplemath {

namespace detail {
inline uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline double FromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // the upper bits of ln 2, exact in k * kLn2Hi
constexpr double kLn2Lo = 1.90821492927058770002e-10;
} // namespace detail

// ln x for x > 0 and finite.
inline double Log(double x) {
    using namespace detail;
    uint64_t b = Bits(x);
    int k = 0;
    if (b < 0x0010000000000000ull) {  // subnormal: scale into the normal range first
        x *= 0x1.0p54;
        b = Bits(x);
        k = -54;
    }
    k += static_cast<int>(b >> 52) - 1023;
    uint64_t m = b & 0x000FFFFFFFFFFFFFull;
    // Keep 1 + f within [sqrt(2)/2, sqrt(2)).
    if (m >= 0x6A09E667F3BCDull) {
        m |= 0x3FE0000000000000ull;
        ++k;
    } else {
        m |= 0x3FF0000000000000ull;
    }
    const double f = FromBits(m) - 1.0;
    constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                     Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                     Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                     Lg7 = 1.479819860511658591e-01;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double r = t2 + t1;
    const double hfsq = 0.5 * f * f;
    const double dk = static_cast<double>(k);
    return dk * kLn2Hi - ((hfsq - (s * (hfsq + r) + dk * kLn2Lo)) - f);
}

// e to the x for x below 700 (results down to the smallest normal double; 0 below).
inline double Exp(double x) {
    using namespace detail;
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    if (x < -708.0)
        return 0.0;
    // x = k ln2 + r with |r| <= ln2 / 2, r kept as hi - lo for accuracy.
    const int k = static_cast<int>(x * kInvLn2 + (x < 0 ? -0.5 : 0.5));
    const double hi = x - k * kLn2Hi;
    const double lo = k * kLn2Lo;
    const double r = hi - lo;
    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                     P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                     P5 = 4.13813679705723846039e-08;
    const double t = r * r;
    const double c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
    // y times 2^k, built from its exponent bits.
    return y * FromBits(static_cast<uint64_t>(1023 + k) << 52);
}

} // namespace samplemath
