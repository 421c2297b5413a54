#include "engine/eos_catalogue.h"

#include "engine/names.h"

#include <algorithm>

namespace isoberg {

namespace {

std::string joined(std::string_view EosForm::*field) {
    std::string text;
    for (const EosForm& form : eosCatalogue) {
        if (!text.empty()) {
            text += ", ";
        }
        text += form.*field;
    }
    return text;
}

} // namespace

const EosForm& eosFormOf(EosType type) {
    for (const EosForm& form : eosCatalogue) {
        if (form.type == type) {
            return form;
        }
    }
    return eosCatalogue.front();
}

std::optional<EosType> eosTypeFromName(std::string_view name) {
    for (const EosForm& form : eosCatalogue) {
        if (sameNameIgnoringCase(name, form.name) || sameNameIgnoringCase(name, form.shortName)) {
            return form.type;
        }
    }
    return std::nullopt;
}

EosOrderRule eosOrderRule(EosType type, EosOrder order) {
    if (order < lowestOrder || order > highestOrder) {
        return {false, false, true};
    }
    return eosFormOf(type).orders[static_cast<std::size_t>(order - lowestOrder)];
}

bool eosHasOrder(EosType type, EosOrder order) {
    return eosOrderRule(type, order).offered;
}

bool impliesKp0(EosType type, EosOrder order) {
    return eosOrderRule(type, order).impliesKp0;
}

bool impliesKpp0(EosType type, EosOrder order) {
    return eosOrderRule(type, order).impliesKpp0;
}

OfferedOrders offeredOrders(EosType type) {
    OfferedOrders offered;
    for (EosOrder order = lowestOrder; order <= highestOrder; ++order) {
        if (eosHasOrder(type, order)) {
            offered.orders[offered.count++] = order;
        }
    }
    return offered;
}

std::string eosNameList() {
    return joined(&EosForm::name);
}

std::string eosShortNameList() {
    return joined(&EosForm::shortName);
}

} // namespace isoberg
