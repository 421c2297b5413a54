#include "calculator/calculator.h"

#include "calculator/controls.h"
#include "calculator/copy_values.h"
#include "calculator/enabling.h"
#include "calculator/handlers.h"
#include "calculator/value_text.h"
#include "engine/eos_catalogue.h"
#include "resources/resource_ids.h"

#include <iostream>
#include <ostream>

namespace isoberg {

namespace {

// The first display of V0, K0 and K'0 uses a fixed width, not the precision.
constexpr int firstParameterWidth = 6;
// The form the calculator starts with; its order is the catalogue's default for it.
constexpr EosType startingType = EosType::BirchMurnaghan;
constexpr int startingPrecision = 7;

// A handler of the dialog layer's shape that reaches `state`.
template <auto handler> ControlHandler bound(CalculatorState& state) {
    return [&state](DialogRecord& dialog, int controlId, ControlEvent event) {
        handler(state, dialog, controlId, event);
    };
}

} // namespace

void initialiseCalculator(DialogRecord& dialog, CalculatorState& state) {
    // K''0 is left to applyImpliedParameters below.
    EosParameters& p = state.model.parameters;
    p = defaultEosParameters;
    showValue(p.V0, firstParameterWidth, dialog, IDC_V0);
    showValue(p.K0, firstParameterWidth, dialog, IDC_K0);
    showValue(p.Kp0, firstParameterWidth, dialog, IDC_KP0);
    state.model.eosType = startingType;
    state.model.eosOrder = eosFormOf(startingType).defaultOrder;
    setControlLogical(dialog, typeButtonOf(startingType), true);
    state.precision = startingPrecision;
    setControlInteger(dialog, IDC_PRECISION_SPIN, startingPrecision, ControlSelector::POSITION);
    applyImpliedParameters(state.model);
    refreshTypeDependentControls(state, dialog);
    refreshOrderDependentControls(state, dialog);
    setControlText(dialog, IDC_PRESSURE, "0.0");
    onPressureVolumeEdited(state, dialog, IDC_PRESSURE, ControlEvent::CHANGED);
}

void prepareCalculator(DialogRecord& dialog, CalculatorState& state) {
    for (const TypeButton& button : typeButtons) {
        setControlHandler(dialog, button.controlId, bound<onTypeSelected>(state));
    }
    for (EosOrder order = lowestOrder; order <= highestOrder; ++order) {
        setControlHandler(dialog, orderButtonOf(order), bound<onOrderSelected>(state));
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
    setDialogCommand(dialog, "Copy all values", "Ctrl+Shift+C",
                     [&state](DialogRecord&) { return allValuesText(state); });
    initialiseCalculator(dialog, state);
}

int runCalculator(int templateId, std::ostream& out) {
    CalculatorState state;
    DialogRecord dialog;
    if (!loadDialog(templateId, dialog)) {
        out << "Error: dialog not found\n";
        out.flush();
        return calculatorDialogNotFound;
    }
    prepareCalculator(dialog, state);
    const int result = runDialogModal(dialog);
    releaseDialog(dialog);
    return result == -1 ? calculatorNoWindow : calculatorEnded;
}

int runCalculator() {
    return runCalculator(IDD_CALCULATOR, std::cout);
}

} // namespace isoberg
