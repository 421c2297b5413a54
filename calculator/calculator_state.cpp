#include "calculator/calculator_state.h"

#include "calculator/enabling.h"
#include "calculator/handlers.h"
#include "calculator/value_text.h"
#include "resources/resource_ids.h"

#include <iostream>
#include <ostream>

namespace isoberg {

namespace {

// The first display of V0, K0 and K'0 uses a fixed width, not the precision.
constexpr int firstParameterWidth = 6;

// A handler of the dialog layer's shape that reaches `state`.
template <auto handler> ControlHandler bound(CalculatorState& state) {
    return [&state](DialogRecord& dialog, int controlId, ControlEvent event) {
        handler(state, dialog, controlId, event);
    };
}

} // namespace

void initialiseCalculator(DialogRecord& dialog, CalculatorState& state) {
    EosParameters& p = state.model.parameters;
    p.Tref = 298.0;
    p.V0 = 10.0;
    p.K0 = 100.0;
    p.Kp0 = 4.0;
    p.alpha0 = 0.0;
    p.alpha1 = 0.0;
    p.dKdT = 0.0;
    showValue(p.V0, firstParameterWidth, dialog, IDC_V0);
    showValue(p.K0, firstParameterWidth, dialog, IDC_K0);
    showValue(p.Kp0, firstParameterWidth, dialog, IDC_KP0);
    state.model.eosType = EosType::BirchMurnaghan;
    state.model.eosOrder = 3;
    setControlLogical(dialog, IDC_BIRCH_MURNAGHAN, true);
    state.precision = 7;
    setControlInteger(dialog, IDC_PRECISION_SPIN, 7, ControlSelector::POSITION);
    applyImpliedParameters(state.model);
    refreshTypeDependentControls(state, dialog);
    refreshOrderDependentControls(state, dialog);
    setControlText(dialog, IDC_PRESSURE, "0.0");
    onPressureVolumeEdited(state, dialog, IDC_PRESSURE, ControlEvent::CHANGED);
}

void prepareCalculator(DialogRecord& dialog, CalculatorState& state) {
    for (int id : {IDC_MURNAGHAN, IDC_BIRCH_MURNAGHAN, IDC_VINET, IDC_NATURAL_STRAIN}) {
        setControlHandler(dialog, id, bound<onTypeSelected>(state));
    }
    for (int id : {IDC_ORDER2, IDC_ORDER3, IDC_ORDER4}) {
        setControlHandler(dialog, id, bound<onOrderSelected>(state));
    }
    for (int id : {IDC_V0, IDC_K0, IDC_KP0, IDC_KPP0}) {
        setControlHandler(dialog, id, bound<onParameterEdited>(state));
    }
    for (int id : {IDC_PRESSURE, IDC_VOLUME, IDC_VRATIO}) {
        setControlHandler(dialog, id, bound<onPressureVolumeEdited>(state));
    }
    for (int id : {IDC_NORM_PRESSURE, IDC_STRAIN}) {
        setControlHandler(dialog, id, bound<onStrainEdited>(state));
    }
    setControlInteger(dialog, IDC_PRECISION_SPIN, 2, ControlSelector::RANGE_MIN);
    setControlInteger(dialog, IDC_PRECISION_SPIN, 8, ControlSelector::RANGE_MAX);
    setControlHandler(dialog, IDC_PRECISION, bound<onPrecisionEdited>(state));
    initialiseCalculator(dialog, state);
}

void runCalculator(int templateId, std::ostream& out) {
    CalculatorState state;
    DialogRecord dialog;
    if (!loadDialog(templateId, dialog)) {
        out << "Error: dialog not found\n";
        out.flush();
        return;
    }
    prepareCalculator(dialog, state);
    runDialogModal(dialog);
    releaseDialog(dialog);
}

void runCalculator() {
    runCalculator(IDD_CALCULATOR, std::cout);
}

} // namespace isoberg
