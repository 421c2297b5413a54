#pragma once

#include "engine/pressure_volume.h"
#include "engine/thermal_model.h"

// The state of a solid at a pressure or a volume and a temperature, under a thermal model.
// Derivatives are analytic: K_T = -V (dP/dV)_T, K'_T = (dK_T/dP)_T and
// alpha = (1/V)(dV/dT)_P = (dP/dT)_V / K_T.
namespace isoberg {

struct ThermalState {
    double P = 0.0;
    double V = 0.0;
    double T = 0.0;
    double KT = 0.0;
    double KpT = 0.0;
    double alpha = 0.0;
    // The Grueneisen parameter of a Mie-Grueneisen-Debye model; NaN for any other kind.
    double gamma = 0.0;
    // Pth(V, T) - Pth(V, Tref) of a thermal-pressure model; NaN for a thermal-expansion one.
    double Pth = 0.0;
    // Why a pressure has no volume; V and what follows it are then NaN.
    NoVolumeReason reason = NoVolumeReason::None;
};

/// P(V, T). For the calculator's rule, pressureAtVolume's number bit for bit.
double pressureAtVolumeAndTemperature(const ThermalEosModel& model, double V, double T);

/// Pth(V, T) - Pth(V, Tref) of a thermal-pressure model; NaN for a thermal-expansion one.
double thermalPressureAt(const ThermalEosModel& model, double V, double T);

/// The volume at pressure P and temperature T within a few units in the last place of the root
/// of pressureAtVolumeAndTemperature, with the number of its evaluations in `steps`. For
/// thermal expansion it is solveVolumePrecisely on the isotherm at T (for the calculator's rule,
/// its very number). NaN, with the reason, where no volume on the physical branch has P.
VolumeSolution solveThermalVolume(const ThermalEosModel& model, double P, double T);

/// The whole state at (V, T) and at (P, T).
ThermalState thermalStateAtVolume(const ThermalEosModel& model, double V, double T);
ThermalState thermalStateAtPressure(const ThermalEosModel& model, double P, double T);

/// The Debye function D3(x) = 3/x^3 int_0^x t^3 / (e^t - 1) dt for x >= 0 (its series in
/// Boost.Math's Bernoulli numbers, or its exponential tail); NaN below.
double debyeFunction3(double x);

} // namespace isoberg
