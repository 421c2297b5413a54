#pragma once

#include "engine/eos_model.h"
#include "engine/single_precision.h"

#include <cstddef>

// The constants of the array pressure, shared by the plain and the vector code.
namespace isoberg::python {

// The model's constants, computed once per array exactly as the scalar pressure computes them
// on every call.
struct PressureConstants {
    EosType type;
    double V0;
    double K;
    double a = 0.0;
    double b = 0.0;
    double Kp0;
    explicit PressureConstants(const EosModel& model)
        : type(model.eosType), V0(zeroPressureVolumeAt(model, model.parameters.Tref)),
          K(zeroPressureBulkModulusAt(model, model.parameters.Tref)), Kp0(model.parameters.Kp0) {
        using namespace single_precision;
        const EosParameters& p = model.parameters;
        if (type == EosType::BirchMurnaghan) {
            a = model.eosOrder > 2 ? 0.75 * (p.Kp0 - 4.0) : 0.0;
            b = model.eosOrder == 4
                    ? 0.375 * (K * p.Kpp0 + (p.Kp0 - 4.0) * (p.Kp0 - 3.0) + thirtyFiveNinths)
                    : 0.0;
        } else if (type == EosType::NaturalStrain) {
            a = model.eosOrder > 2 ? 0.5 * (p.Kp0 - 2.0) : 0.0;
            b = model.eosOrder == 4
                    ? ((p.Kp0 - 2.0) + (K * p.Kpp0 + 1.0) + (p.Kp0 - 2.0) * (p.Kp0 - 2.0)) / 6.0
                    : 0.0;
        } else if (type == EosType::Vinet) {
            a = (p.Kp0 - 1.0) * 1.5;
        } else {
            type = EosType::Murnaghan;
        }
    }
};

#if defined(__x86_64__)
#define ISOBERG_VECTOR_PRESSURE 1
/// The vector loop (compiled for AVX2 and FMA; call only where the processor has them).
bool vectorPressuresAvx2(const PressureConstants& c, const double* V, double* P, std::size_t n);
#endif

} // namespace isoberg::python
