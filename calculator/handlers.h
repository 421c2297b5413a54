#pragma once

#include "calculator/calculator_state.h"
#include "dialog/dialog.h"

// The handlers of the calculator dialog. The dialog layer calls them with (dialog, control,
// event); prepareCalculator attaches them with the state they work on bound in front.
namespace isoberg {

// Pressure, Volume and V/Vo: reads the box that changed and recomputes every other box.
// Called for IDC_PRESSURE it is also the general recomputation from the Pressure box's text.
void onPressureVolumeEdited(CalculatorState& state, DialogRecord& dialog, int controlId,
                            ControlEvent event);
// Strain f and Norm Pressure F.
void onStrainEdited(CalculatorState& state, DialogRecord& dialog, int controlId,
                    ControlEvent event);
// Vo, Ko, K'o and K''o.
void onParameterEdited(CalculatorState& state, DialogRecord& dialog, int controlId,
                       ControlEvent event);
// The 2nd, 3rd and 4th radio buttons.
void onOrderSelected(CalculatorState& state, DialogRecord& dialog, int controlId,
                     ControlEvent event);
// The four EoS type radio buttons.
void onTypeSelected(CalculatorState& state, DialogRecord& dialog, int controlId,
                    ControlEvent event);
// The Precision box, also when its up-down control steps it.
void onPrecisionEdited(CalculatorState& state, DialogRecord& dialog, int controlId,
                       ControlEvent event);

} // namespace isoberg
