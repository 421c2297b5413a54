#pragma once

#include "model/model_file.h"

#include "engine/eos_state.h"
#include "engine/thermal_state.h"

#include <array>
#include <cstddef>
#include <string_view>

// The state of the solid over temperature as columns, and their standard deviations from the
// covariance of the model's parameters and the sigmas of the input.
namespace isoberg {

// The columns of a state over temperature, in the order tables write them: V/V0 is of V0 at
// Tref; gamma is NaN for a model without a Grueneisen parameter, Pth for a thermal-expansion
// model.
inline constexpr std::array<std::string_view, 9> thermalStateColumnNames{
    "T", "P", "V", "V/V0", "K", "K'", "alpha", "gamma", "Pth"};
inline constexpr std::size_t thermalStateColumnCount = thermalStateColumnNames.size();
using ThermalStateColumns = std::array<double, thermalStateColumnCount>;

/// The columns of one state over temperature of the model.
ThermalStateColumns thermalStateColumns(const ThermalEosModel& model, const ThermalState& state);

/// The state at `value` of `kind` (a pressure, a volume or V/V0 of V0 at Tref) and T.
ThermalState thermalStateOfInput(const ThermalEosModel& model, InputKind kind, double value,
                                 double T);

// The esd's of the input, where it is measured: of the value (a pressure or a volume; 0 for a
// ratio) and of T.
struct InputSigmas {
    double value = 0.0;
    double T = 0.0;
};

/// The sigma of each column of the state at (`value` of `kind`, T): first-order propagation of
/// the covariance of the refined parameters and of the input's own sigmas, taken as independent
/// of them. At a fixed volume the derivatives by a parameter or by T are forward differences of
/// the analytic state at (V, T); a volume that a pressure gives moves with them by the implicit
/// derivative dV = (dP)_V V / K_T, so the pressure is solved once. Columns the input fixes (P
/// for pressures, V for volumes, T) carry the input's own sigma; NaN where the state has no
/// value.
ThermalStateColumns thermalStateSigmas(const ThermalEosModel& model,
                                       const ParameterCovariance& covariance, InputKind kind,
                                       double value, double T, InputSigmas inputs = {});

/// The same for the state of that input already found (thermalStateOfInput's), which saves
/// solving a pressure twice.
ThermalStateColumns thermalStateSigmas(const ThermalEosModel& model,
                                       const ParameterCovariance& covariance,
                                       const ThermalState& state, InputKind kind, double value,
                                       InputSigmas inputs = {});

} // namespace isoberg
