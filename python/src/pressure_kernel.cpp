#include "pressure_kernel.h"

#include "pressure_constants.h"

#include "engine/pressure_volume.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace isoberg::python {

namespace {

bool isVolume(double V) {
    return V > 0.0 && V < std::numeric_limits<double>::infinity();
}

} // namespace

bool hasVectorPressure() {
#ifdef ISOBERG_VECTOR_PRESSURE
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

bool exactPressuresAtVolumes(const EosModel& model, const double* V, double* P, std::size_t n) {
    const double V0 = zeroPressureVolumeAt(model, model.parameters.Tref);
    const double K = zeroPressureBulkModulusAt(model, model.parameters.Tref);
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) {
        ok = ok && isVolume(V[i]);
        // pressureAtVolume with V0(T) and K0(T) computed once: the same number.
        P[i] = pressureAtCompression(model, V0 / V[i], K);
    }
    return ok;
}

bool pressuresAtVolumes(const EosModel& model, const double* V, double* P, std::size_t n) {
#ifdef ISOBERG_VECTOR_PRESSURE
    if (hasVectorPressure()) {
        return vectorPressuresAvx2(PressureConstants(model), V, P, n);
    }
#endif
    return exactPressuresAtVolumes(model, V, P, n);
}

double pressureErrorScale(const EosModel& model, double V) {
    const PressureConstants c(model);
    const double x = c.V0 / V;
    const double L = std::log(x);
    switch (c.type) {
    case EosType::BirchMurnaghan: {
        const double e = std::pow(x, 2.0 / 3.0) - 1.0;
        return 1.5 * c.K * (std::pow(x, 7.0 / 3.0) + std::pow(x, 5.0 / 3.0)) *
               (1.0 + std::abs(c.a * e) + std::abs(c.b * e * e)) * (1.0 + std::abs(L));
    }
    case EosType::Vinet: {
        const double y = std::pow(x, -1.0 / 3.0);
        const double w = 1.0 - y;
        return 3.0 * c.K / (y * y) * std::exp(c.a * w) * (1.0 + std::abs(c.a * w)) *
               (1.0 + std::abs(L));
    }
    case EosType::NaturalStrain:
        return x * c.K *
               (std::abs(L) + std::abs(c.a) * L * L + std::abs(c.b * L * L * L) + 0x1p-52);
    default:
        return std::abs(c.K / c.Kp0) * (std::pow(x, c.Kp0) + 1.0) * (1.0 + std::abs(c.Kp0 * L));
    }
}

} // namespace isoberg::python
