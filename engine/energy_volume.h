#pragma once

#include "engine/eos_model.h"

#include <array>
#include <cstddef>

// The energy E(V) = E0 - ∫_V0^V P dV of every form and order of the catalogue in closed form,
// with the pressure P(V) = -dE/dV it belongs to. Unlike pressureAtVolume, which keeps the
// single-precision constants of the published tables, these use the exact rational exponents
// and coefficients in double precision: they are what energy-volume fits are made with.
//
// Units: V and V0 in one volume unit, K0 in one pressure unit and K''0 in its inverse; P comes
// in the unit of K0 and E - E0 in the unit of K0 times V0 (GPa Å³ for K0 in GPa and V0 in Å³;
// the caller converts). The model is taken at its reference temperature: its thermal terms do
// not enter. Its implied parameters must be applied (applyImpliedParameters); K''0 enters only
// at the fourth order, where it is free.
namespace isoberg {

// The parameters of E(V), in the order of every gradient below.
enum class EnergyParameter { E0, V0, K0, Kp0, Kpp0 };
inline constexpr std::size_t energyParameterCount = 5;

struct EnergyAndGradient {
    double E = 0.0;
    // dE/dE0, dE/dV0, dE/dK0, dE/dK'0 and dE/dK''0 at fixed V; 0 for a parameter the order
    // implies.
    std::array<double, energyParameterCount> gradient{};
};

struct PressureAndSlope {
    double P = 0.0;
    double dPdV = 0.0;
};

/// E(V) of the model with the energy E0 at V0.
double energyAtVolume(const EosModel& model, double E0, double V);

/// E(V) with its derivatives by the parameters.
EnergyAndGradient energyAndGradientAtVolume(const EosModel& model, double E0, double V);

/// P(V) = -dE/dV in double precision with exact exponents, and its slope dP/dV.
PressureAndSlope exactPressureAtVolume(const EosModel& model, double V);

/// The integral M_k(z) = ∫_0^1 s^k e^(z s) ds for k = 0, 1, 2, accurate also near z = 0,
/// where its closed forms cancel; the Vinet and Murnaghan energies are written with it.
double exponentialMoment(int k, double z);

} // namespace isoberg
