#include "pressure_constants.h"

#include <immintrin.h>
#include <sleef.h>

#include <cmath>
#include <limits>

// Compiled with -mavx2 -mfma (and still -ffp-contract=off: the arithmetic here rounds as
// written; only SLEEF's own functions use fused operations inside).
namespace isoberg::python {

namespace {

using namespace single_precision;

bool isVolume(double V) {
    return V > 0.0 && V < std::numeric_limits<double>::infinity();
}

// The Birch-Murnaghan powers of x share one logarithm and one exponential: the single-precision
// exponents 5/3 and 7/3 are 1 + 2/3 and 1 + 2(2/3) up to the exact small offsets below, whose
// powers x^d = exp(d ln x) are within 1e-4 of 1 for every double x, where four Taylor terms are
// exact to double precision.
constexpr double fiveThirdsOffset = fiveThirds - 1.0 - twoThirds;
constexpr double sevenThirdsOffset = sevenThirds - 1.0 - 2.0 * twoThirds;

using Vec = __m256d;

Vec splat(double x) {
    return _mm256_set1_pd(x);
}

// exp(t) for |t| < 1e-4: 1 + t + t^2/2 + t^3/6.
Vec expSmall(Vec t) {
    return splat(1.0) + t * (splat(1.0) + t * (splat(0.5) + t * splat(1.0 / 6.0)));
}

Vec pressure4(const PressureConstants& c, Vec V) {
    const Vec x = splat(c.V0) / V;
    const Vec L = Sleef_logd4_u10avx2(x);
    switch (c.type) {
    case EosType::BirchMurnaghan: {
        const Vec x23 = Sleef_expd4_u10avx2(L * splat(twoThirds));
        const Vec x53 = (x * x23) * expSmall(L * splat(fiveThirdsOffset));
        const Vec x73 = ((x * x23) * x23) * expSmall(L * splat(sevenThirdsOffset));
        const Vec e = x23 - splat(1.0);
        return (splat(1.5 * c.K) * (x73 - x53)) *
               ((splat(c.a) * e + splat(1.0)) + splat(c.b) * e * e);
    }
    case EosType::Vinet: {
        const Vec y = Sleef_expd4_u10avx2(L * splat(-oneThird));
        const Vec w = splat(1.0) - y;
        return (((splat(c.K * 3.0) * w) / y) / y) * Sleef_expd4_u10avx2(splat(c.a) * w);
    }
    case EosType::NaturalStrain:
        return (x * splat(c.K)) * ((splat(c.a) * L * L + L) + splat(c.b) * L * L * L);
    default:
        return splat(c.K / c.Kp0) * (Sleef_expd4_u10avx2(L * splat(c.Kp0)) - splat(1.0));
    }
}

} // namespace

bool vectorPressuresAvx2(const PressureConstants& c, const double* V, double* P, std::size_t n) {
    const Vec zero = splat(0.0);
    const Vec infinity = splat(std::numeric_limits<double>::infinity());
    Vec bad = _mm256_setzero_pd();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Vec v = _mm256_loadu_pd(V + i);
        // Lanes outside (0, inf), NaN included, set bits in `bad`.
        bad = _mm256_or_pd(bad, _mm256_cmp_pd(v, zero, _CMP_NGT_UQ));
        bad = _mm256_or_pd(bad, _mm256_cmp_pd(v, infinity, _CMP_NLT_UQ));
        _mm256_storeu_pd(P + i, pressure4(c, v));
    }
    if (i < n) {
        alignas(32) double tail[4] = {1.0, 1.0, 1.0, 1.0};
        alignas(32) double out[4];
        for (std::size_t j = i; j < n; ++j) {
            tail[j - i] = V[j];
            bad = _mm256_or_pd(bad, _mm256_set1_pd(isVolume(V[j]) ? 0.0 : -1.0));
        }
        _mm256_store_pd(out, pressure4(c, _mm256_load_pd(tail)));
        for (std::size_t j = i; j < n; ++j) {
            P[j] = out[j - i];
        }
    }
    return _mm256_movemask_pd(bad) == 0;
}

} // namespace isoberg::python
