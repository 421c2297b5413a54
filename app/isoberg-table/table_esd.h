#pragma once

#include "table_model.h"
#include "table_output.h"

#include "engine/eos_state.h"

// Standard deviations of the columns of a table from the covariance of the model's parameters.
namespace isoberg {

/// The sigma of each column of the state at `value` of `given` carried to temperature T: the
/// first-order propagation sigma^2 = J C J^T of the covariance C of the refined parameters, J the
/// derivatives of the columns with respect to them by central differences of stateOfSolid. A
/// volume from a pressure is solved precisely for the derivatives, whatever the table's solver,
/// since the calculator's search moves by its tolerance when a parameter moves. A column that
/// the input gives (P for pressures) has sigma 0; NaN where the state has no value.
Columns columnSigmas(const EosModel& given, double T, const ParameterCovariance& covariance,
                     InputKind kind, double value);

} // namespace isoberg
