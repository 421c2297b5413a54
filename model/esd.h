#pragma once

#include "model/model_file.h"

#include "engine/eos_state.h"

#include <array>
#include <cstddef>
#include <string_view>

// The state of the solid as columns, and their standard deviations from the covariance of the
// model's parameters.
namespace isoberg {

// The columns of a state, in the order tables write them.
inline constexpr std::array<std::string_view, 7> stateColumnNames{"P", "V", "V/V0", "f",
                                                                  "F", "K", "K'"};
inline constexpr std::size_t stateColumnCount = stateColumnNames.size();
using StateColumns = std::array<double, stateColumnCount>;

/// The columns of one state, in the order of stateColumnNames.
StateColumns stateColumns(const EosState& state);

/// The sigma of each column of the state at `value` of `kind`, the model carried to temperature
/// T: the first-order propagation sigma^2 = J C J^T of the covariance C of the refined
/// parameters, J the derivatives of the columns with respect to them by central differences of
/// stateOfSolid. A volume from a pressure is solved precisely for the derivatives, whatever the
/// caller's solver, since the calculator's search moves by its tolerance when a parameter
/// moves. A column that the input gives (P for pressures) has sigma 0; NaN where the state has
/// no value.
StateColumns stateSigmas(const EosModel& given, double T, const ParameterCovariance& covariance,
                         InputKind kind, double value);

} // namespace isoberg
