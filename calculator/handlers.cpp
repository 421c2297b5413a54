#include "calculator/handlers.h"

#include "calculator/enabling.h"
#include "calculator/value_text.h"
#include "engine/bulk_modulus.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"
#include "resources/resource_ids.h"

#include <algorithm>
#include <cmath>

namespace isoberg {

namespace {

// The parameter floor: the single-precision value of 0.001 widened to double. The engine
// divides by V0, K0 and K'0, so they are kept at least this far from zero.
constexpr double parameterFloor = 0.0010000000474974513;

bool readBox(DialogRecord& dialog, int controlId, double& variable) {
    return readNumber(getControlText(dialog, controlId), variable);
}

// The temperature of every engine call: the reference one, so the calculator is isothermal.
double referenceTemperature(const CalculatorState& state) {
    return state.model.parameters.Tref;
}

void showStrainAndModuli(CalculatorState& state, DialogRecord& dialog, double V) {
    const int n = state.precision;
    const double f = strainFromVolume(state.model, V);
    const double F = normalisedPressureFromStrain(state.model, f);
    showValue(f, n, dialog, IDC_STRAIN);
    showValue(F, n, dialog, IDC_NORM_PRESSURE);
    showValue(bulkModulusAtVolume(state.model, V), n, dialog, IDC_BULK_MODULUS);
    showValue(bulkModulusDerivativeAtVolume(state.model, V), n, dialog, IDC_BULK_MODULUS_DERIV);
}

void showPressureVolumeRatio(CalculatorState& state, DialogRecord& dialog, double V) {
    const int n = state.precision;
    const double P = pressureAtVolume(state.model, V, referenceTemperature(state));
    showValue(P, n, dialog, IDC_PRESSURE);
    showValue(V, n, dialog, IDC_VOLUME);
    showValue(V / state.model.parameters.V0, n, dialog, IDC_VRATIO);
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

} // namespace

void onPressureVolumeEdited(CalculatorState& state, DialogRecord& dialog, int controlId,
                            ControlEvent) {
    const int n = state.precision;
    const double V0 = state.model.parameters.V0;
    switch (controlId) {
    case IDC_PRESSURE:
        // Any pressure is accepted; one that no volume has gives NaN, shown as such.
        if (!readBox(dialog, IDC_PRESSURE, state.enteredPressure)) {
            return;
        }
        state.currentVolume =
            volumeAtPressure(state.model, state.enteredPressure, referenceTemperature(state));
        showValue(state.currentVolume, n, dialog, IDC_VOLUME);
        state.enteredVolumeRatio = state.currentVolume / V0;
        showValue(state.enteredVolumeRatio, n, dialog, IDC_VRATIO);
        break;
    case IDC_VOLUME:
        if (!readBox(dialog, IDC_VOLUME, state.currentVolume) || !(state.currentVolume > 0.0)) {
            return;
        }
        showPressureVolumeRatio(state, dialog, state.currentVolume);
        break;
    case IDC_VRATIO:
        if (!readBox(dialog, IDC_VRATIO, state.enteredVolumeRatio) ||
            !(state.enteredVolumeRatio > 0.0)) {
            return;
        }
        // The ratio shown is computed back from the volume; the entry keeps what was typed.
        state.currentVolume = state.enteredVolumeRatio * V0;
        showPressureVolumeRatio(state, dialog, state.currentVolume);
        break;
    default:
        return;
    }
    showStrainAndModuli(state, dialog, state.currentVolume);
}

void onStrainEdited(CalculatorState& state, DialogRecord& dialog, int controlId, ControlEvent) {
    const int n = state.precision;
    if (controlId == IDC_STRAIN) {
        if (readBox(dialog, IDC_STRAIN, state.enteredStrain)) {
            const double f = state.enteredStrain;
            state.lastStrainVolume = volumeFromStrain(state.model, f);
            state.enteredNormalisedPressure = normalisedPressureFromStrain(state.model, f);
            showValue(state.enteredNormalisedPressure, n, dialog, IDC_NORM_PRESSURE);
        }
    } else if (controlId == IDC_NORM_PRESSURE) {
        if (readBox(dialog, IDC_NORM_PRESSURE, state.enteredNormalisedPressure)) {
            const double f =
                strainFromNormalisedPressure(state.model, state.enteredNormalisedPressure);
            state.lastStrainVolume = volumeFromStrain(state.model, f);
            showValue(f, n, dialog, IDC_STRAIN);
        }
    }
    // Without a new reading the last volume this handler found is shown again.
    const double V = state.lastStrainVolume;
    showPressureVolumeRatio(state, dialog, V);
    showValue(bulkModulusAtVolume(state.model, V), n, dialog, IDC_BULK_MODULUS);
    showValue(bulkModulusDerivativeAtVolume(state.model, V), n, dialog, IDC_BULK_MODULUS_DERIV);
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
    if (getControlLogical(dialog, controlId)) {
        switch (controlId) {
        case IDC_ORDER2:
            state.model.eosOrder = 2;
            break;
        case IDC_ORDER3:
            state.model.eosOrder = 3;
            break;
        case IDC_ORDER4:
            state.model.eosOrder = 4;
            break;
        default:
            break;
        }
    }
    bringUpToDate(state, dialog);
}

void onTypeSelected(CalculatorState& state, DialogRecord& dialog, int controlId, ControlEvent) {
    if (!getControlLogical(dialog, controlId)) {
        return;
    }
    switch (controlId) {
    case IDC_MURNAGHAN:
        state.model.eosType = EosType::Murnaghan;
        break;
    case IDC_BIRCH_MURNAGHAN:
        state.model.eosType = EosType::BirchMurnaghan;
        break;
    case IDC_VINET:
        state.model.eosType = EosType::Vinet;
        break;
    case IDC_NATURAL_STRAIN:
        state.model.eosType = EosType::NaturalStrain;
        break;
    default:
        break;
    }
    refreshTypeDependentControls(state, dialog);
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
