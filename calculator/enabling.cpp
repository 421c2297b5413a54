#include "calculator/enabling.h"

#include "calculator/box_notes.h"
#include "calculator/controls.h"
#include "engine/eos_catalogue.h"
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
    const EosType type = state.model.eosType;
    EosOrder& order = state.model.eosOrder;
    // An order the form does not have (Murnaghan has only its own, Vinet no fourth) gives way
    // to the form's default order.
    if (!eosHasOrder(type, order)) {
        order = eosFormOf(type).defaultOrder;
    }
    for (EosOrder o = lowestOrder; o <= highestOrder; ++o) {
        setEnabled(dialog, orderButtonOf(o), eosHasOrder(type, o));
    }
    setControlLogical(dialog, orderButtonOf(order), true);
}

void refreshOrderDependentControls(CalculatorState& state, DialogRecord& dialog) {
    const EosType type = state.model.eosType;
    const EosOrder order = state.model.eosOrder;
    const bool kp0Implied = impliesKp0(type, order);
    const bool kpp0Implied = impliesKpp0(type, order);
    const bool hasStrainForm = eosFormOf(type).hasStrainForm;
    setEnabled(dialog, IDC_KP0, !kp0Implied);
    setEnabled(dialog, IDC_KPP0, !kpp0Implied);
    setEnabled(dialog, IDC_STRAIN, hasStrainForm);
    setEnabled(dialog, IDC_NORM_PRESSURE, hasStrainForm);
    // A grayed box shows the value the order implies, so it always reads what is in use.
    if (kp0Implied) {
        showComputed(dialog, IDC_KP0, state.model.parameters.Kp0, impliedValueWidth,
                     NoVolumeReason::None);
    }
    if (kpp0Implied) {
        showComputed(dialog, IDC_KPP0, state.model.parameters.Kpp0, impliedValueWidth,
                     NoVolumeReason::None);
    }
}

} // namespace isoberg
