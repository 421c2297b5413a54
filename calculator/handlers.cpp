#include "calculator/handlers.h"

#include "calculator/controls.h"
#include "calculator/enabling.h"
#include "calculator/value_text.h"
#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"
#include "engine/single_precision.h"
#include "resources/resource_ids.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace isoberg {

namespace {

using single_precision::parameterFloor;

bool readBox(DialogRecord& dialog, int controlId, double& variable) {
    return readNumber(getControlText(dialog, controlId), variable);
}

// Pressure, volume and V/V0 of a state; the box the user is typing in is left as typed.
void showPressureVolumeRatio(const CalculatorState& state, DialogRecord& dialog,
                             const EosState& solid, int typedBox) {
    const int n = state.precision;
    if (typedBox != IDC_PRESSURE) {
        showValue(solid.P, n, dialog, IDC_PRESSURE);
    }
    if (typedBox != IDC_VOLUME) {
        showValue(solid.V, n, dialog, IDC_VOLUME);
    }
    if (typedBox != IDC_VRATIO) {
        showValue(solid.ratio, n, dialog, IDC_VRATIO);
    }
}

void showModuli(const CalculatorState& state, DialogRecord& dialog, const EosState& solid) {
    showValue(solid.K, state.precision, dialog, IDC_BULK_MODULUS);
    showValue(solid.Kp, state.precision, dialog, IDC_BULK_MODULUS_DERIV);
}

void recomputeFromPressure(CalculatorState& state, DialogRecord& dialog) {
    onPressureVolumeEdited(state, dialog, IDC_PRESSURE, ControlEvent::CHANGED);
}

// After a change of parameters, type or order: implied parameters, their boxes, and every
// computed value again for the pressure in the Pressure box.
void bringUpToDate(CalculatorState& state, DialogRecord& dialog) {
    applyImpliedParameters(state.model);
    refreshOrderDependentControls(state, dialog);
    recomputeFromPressure(state, dialog);
}

// A free K'0 or K''0 is put aside, with its box's text, when an order comes to imply it, and
// comes back to the model and the box when an order frees it again.
void keepFreeParameter(DialogRecord& dialog, int controlId, FreeParameter& kept, double& value,
                       bool wasImplied, bool isImplied) {
    if (!wasImplied && isImplied) {
        kept.held = true;
        kept.value = value;
        kept.text = getControlText(dialog, controlId);
    } else if (wasImplied && !isImplied && kept.held) {
        kept.held = false;
        value = kept.value;
        setControlText(dialog, controlId, kept.text);
    }
}

// Called once the form or order has changed from `before`, before the implied parameters are
// applied for the new one.
void keepFreeParameters(CalculatorState& state, DialogRecord& dialog, const EosModel& before) {
    const EosModel& now = state.model;
    EosParameters& p = state.model.parameters;
    keepFreeParameter(dialog, IDC_KP0, state.freeKp0, p.Kp0,
                      impliesKp0(before.eosType, before.eosOrder),
                      impliesKp0(now.eosType, now.eosOrder));
    keepFreeParameter(dialog, IDC_KPP0, state.freeKpp0, p.Kpp0,
                      impliesKpp0(before.eosType, before.eosOrder),
                      impliesKpp0(now.eosType, now.eosOrder));
}

} // namespace

void onPressureVolumeEdited(CalculatorState& state, DialogRecord& dialog, int controlId,
                            ControlEvent) {
    EosState solid;
    switch (controlId) {
    case IDC_PRESSURE:
        // Any pressure is accepted; one that no volume has gives NaN, shown as such.
        if (!readBox(dialog, IDC_PRESSURE, state.enteredPressure)) {
            return;
        }
        solid = stateOfSolid(state.model, InputKind::Pressure, state.enteredPressure);
        state.currentVolume = solid.V;
        state.enteredVolumeRatio = solid.ratio;
        break;
    case IDC_VOLUME:
        if (!readBox(dialog, IDC_VOLUME, state.currentVolume) || !(state.currentVolume > 0.0)) {
            return;
        }
        solid = stateOfSolid(state.model, InputKind::Volume, state.currentVolume);
        break;
    case IDC_VRATIO:
        if (!readBox(dialog, IDC_VRATIO, state.enteredVolumeRatio) ||
            !(state.enteredVolumeRatio > 0.0)) {
            return;
        }
        // The entry keeps the ratio typed; the volume follows from it.
        solid = stateOfSolid(state.model, InputKind::Ratio, state.enteredVolumeRatio);
        state.currentVolume = solid.V;
        break;
    default:
        return;
    }
    // The box being typed in keeps its characters: rewriting it while the user types would
    // turn "60.5" into "60.5.0000" and compute the state of another number.
    showPressureVolumeRatio(state, dialog, solid, controlId);
    showValue(solid.f, state.precision, dialog, IDC_STRAIN);
    showValue(solid.F, state.precision, dialog, IDC_NORM_PRESSURE);
    showModuli(state, dialog, solid);
}

void onStrainEdited(CalculatorState& state, DialogRecord& dialog, int controlId, ControlEvent) {
    const int n = state.precision;
    EosState solid;
    if (controlId == IDC_STRAIN && readBox(dialog, IDC_STRAIN, state.enteredStrain)) {
        solid = stateOfSolid(state.model, InputKind::Strain, state.enteredStrain);
        state.lastStrainVolume = solid.V;
        state.enteredNormalisedPressure = solid.F;
        showValue(solid.F, n, dialog, IDC_NORM_PRESSURE);
    } else if (controlId == IDC_NORM_PRESSURE &&
               readBox(dialog, IDC_NORM_PRESSURE, state.enteredNormalisedPressure)) {
        // The strain that F gives is shown, not kept: the strain entry does not change.
        solid = stateOfSolid(state.model, InputKind::NormalisedPressure,
                             state.enteredNormalisedPressure);
        state.lastStrainVolume = solid.V;
        showValue(solid.f, n, dialog, IDC_STRAIN);
    } else {
        // Without a new reading the last volume this handler found is shown again.
        solid = stateOfSolid(state.model, InputKind::Volume, state.lastStrainVolume);
    }
    showPressureVolumeRatio(state, dialog, solid, controlId);
    showModuli(state, dialog, solid);
}

void onParameterEdited(CalculatorState& state, DialogRecord& dialog, int, ControlEvent) {
    // All four boxes are read through one entry variable, so a null entry in one box takes
    // the value of the box read before it.
    EosParameters& p = state.model.parameters;
    double& x = state.enteredParameter;
    if (readBox(dialog, IDC_V0, x)) {
        if (x < parameterFloor) {
            x = parameterFloor;
        }
        p.V0 = x;
    }
    if (readBox(dialog, IDC_K0, x)) {
        if (x < parameterFloor) {
            x = parameterFloor;
        }
        p.K0 = x;
    }
    if (readBox(dialog, IDC_KP0, x)) {
        // The engine divides by K'0, so a small one of either sign becomes the positive floor.
        if (std::fabs(x) < parameterFloor) {
            x = parameterFloor;
        }
        p.Kp0 = x;
    }
    if (readBox(dialog, IDC_KPP0, x)) {
        p.Kpp0 = x;
    }
    bringUpToDate(state, dialog);
}

void onOrderSelected(CalculatorState& state, DialogRecord& dialog, int controlId, ControlEvent) {
    const EosModel before = state.model;
    const std::optional<EosOrder> order = orderOfButton(controlId);
    if (order && getControlLogical(dialog, controlId)) {
        state.model.eosOrder = *order;
    }
    keepFreeParameters(state, dialog, before);
    bringUpToDate(state, dialog);
}

void onTypeSelected(CalculatorState& state, DialogRecord& dialog, int controlId, ControlEvent) {
    if (!getControlLogical(dialog, controlId)) {
        return;
    }
    const EosModel before = state.model;
    if (const std::optional<EosType> type = typeOfButton(controlId)) {
        state.model.eosType = *type;
    }
    refreshTypeDependentControls(state, dialog);
    keepFreeParameters(state, dialog, before);
    bringUpToDate(state, dialog);
}

void onPrecisionEdited(CalculatorState& state, DialogRecord& dialog, int, ControlEvent) {
    if (readNumber(getControlText(dialog, IDC_PRECISION), state.enteredPrecision)) {
        // Truncated toward zero and limited to 1..8; the comparisons come first so that a huge
        // entry (or an infinity left by an overflowing one) never reaches the conversion.
        const float entry = state.enteredPrecision;
        if (entry >= 9.0f) {
            state.precision = 8;
        } else if (entry >= 1.0f) {
            state.precision = static_cast<std::int32_t>(entry);
        } else {
            state.precision = 1;
        }
    }
    state.precision = std::clamp(state.precision, 1, 8);
    recomputeFromPressure(state, dialog);
}

} // namespace isoberg
