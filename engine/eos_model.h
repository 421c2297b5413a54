#pragma once

#include <cstdint>

namespace isoberg {

// The form of the equation of state. Any other code is treated as Murnaghan.
enum class EosType : std::int32_t {
    Murnaghan = 1,
    BirchMurnaghan = 2,
    Vinet = 3,
    NaturalStrain = 4,
};

// Truncation order of the finite-strain expansion: 2, 3 or 4.
using EosOrder = std::int32_t;

// Zero-pressure parameters of the material. V0 and K0 are given at Tref; the thermal terms
// carry them to other temperatures (alpha0 is stored in 1e-5/K, alpha1 in 1e-8/K^2).
struct EosParameters {
    double V0 = 0.0;
    double K0 = 0.0;
    double Kp0 = 0.0;
    double Kpp0 = 0.0;
    double alpha0 = 0.0;
    double alpha1 = 0.0;
    double dKdT = 0.0;
    double Tref = 0.0;
};

// Everything an engine operation needs to know: the parameters, the form and the order.
struct EosModel {
    EosParameters parameters;
    EosType eosType = EosType{0};
    EosOrder eosOrder = 0;
};

// The parameters a new calculation starts from; K''0 is filled in by applyImpliedParameters.
inline constexpr EosParameters defaultEosParameters{10.0, 100.0, 4.0, 0.0, 0.0, 0.0, 0.0, 298.0};

// Replaces K'0 and K''0 where the truncated order fixes them.
void applyImpliedParameters(EosModel& model);

// V0 and K0 carried from Tref to the temperature T.
double zeroPressureVolumeAt(const EosModel& model, double T);
double zeroPressureBulkModulusAt(const EosModel& model, double T);

} // namespace isoberg
