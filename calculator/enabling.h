#pragma once

#include "calculator/calculator_state.h"
#include "dialog/dialog.h"

namespace isoberg {

/// Makes the order fit the form (an order the catalogue does not offer for it gives way to the
/// form's default order), enables the order radio buttons the form offers and checks the one
/// of the order.
void refreshTypeDependentControls(CalculatorState& state, DialogRecord& dialog);

/// Grays the parameter boxes that the order implies and shows their implied values, and grays
/// the strain boxes of a form without a strain form (Murnaghan).
void refreshOrderDependentControls(CalculatorState& state, DialogRecord& dialog);

} // namespace isoberg
