#include "calculator/enabling.h"

#include "calculator/value_text.h"
#include "resources/resource_ids.h"

namespace isoberg {

namespace {

// Implied parameters are shown at a fixed width, whatever the precision.
constexpr int impliedValueWidth = 7;

void setEnabled(DialogRecord& dialog, int controlId, bool enabled) {
    setControlLogical(dialog, controlId, enabled, ControlSelector::ENABLED);
}

} // namespace

void refreshTypeDependentControls(CalculatorState& state, DialogRecord& dialog) {
    EosOrder& order = state.model.eosOrder;
    switch (state.model.eosType) {
    case EosType::Murnaghan:
        // Murnaghan's form has exactly one order.
        order = 3;
        setEnabled(dialog, IDC_ORDER2, false);
        setEnabled(dialog, IDC_ORDER3, true);
        setControlLogical(dialog, IDC_ORDER3, true);
        setEnabled(dialog, IDC_ORDER4, false);
        break;
    case EosType::Vinet:
        // Vinet's form has no fourth-order term.
        if (order > 3) {
            order = 3;
            setControlLogical(dialog, IDC_ORDER3, true);
        }
        setEnabled(dialog, IDC_ORDER2, true);
        setEnabled(dialog, IDC_ORDER3, true);
        setEnabled(dialog, IDC_ORDER4, false);
        break;
    default:
        setEnabled(dialog, IDC_ORDER2, true);
        setEnabled(dialog, IDC_ORDER3, true);
        setEnabled(dialog, IDC_ORDER4, true);
        break;
    }
    switch (order) {
    case 2:
        setControlLogical(dialog, IDC_ORDER2, true);
        break;
    case 3:
        setControlLogical(dialog, IDC_ORDER3, true);
        break;
    case 4:
        setControlLogical(dialog, IDC_ORDER4, true);
        break;
    default:
        break;
    }
}

void refreshOrderDependentControls(CalculatorState& state, DialogRecord& dialog) {
    const EosOrder order = state.model.eosOrder;
    const bool hasStrainForm = state.model.eosType != EosType::Murnaghan;
    setEnabled(dialog, IDC_KP0, order != 2);
    setEnabled(dialog, IDC_KPP0, order != 2 && order != 3);
    setEnabled(dialog, IDC_STRAIN, hasStrainForm);
    setEnabled(dialog, IDC_NORM_PRESSURE, hasStrainForm);
    // A grayed box shows the value the order implies, so it always reads what is in use.
    if (order == 2) {
        showValue(state.model.parameters.Kp0, impliedValueWidth, dialog, IDC_KP0);
    }
    if (order < 4) {
        showValue(state.model.parameters.Kpp0, impliedValueWidth, dialog, IDC_KPP0);
    }
}

} // namespace isoberg
