#pragma once

#include "calculator/calculator_state.h"
#include "dialog/dialog.h"

namespace isoberg {

// Makes the order fit the type (Murnaghan only 3rd, Vinet at most 3rd), enables the order
// radio buttons the type allows and checks the one of the order.
void refreshTypeDependentControls(CalculatorState& state, DialogRecord& dialog);

// Grays the parameter boxes that the order implies and shows their implied values, and grays
// the strain boxes for Murnaghan, which has no strain form.
void refreshOrderDependentControls(CalculatorState& state, DialogRecord& dialog);

} // namespace isoberg
