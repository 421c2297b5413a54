#include "calculator/controls.h"

#include "engine/eos_catalogue.h"
#include "resources/resource_ids.h"

#include <cstddef>

namespace isoberg {

namespace {

// IDC_ORDER2, IDC_ORDER3 and IDC_ORDER4 stand for the orders lowestOrder upwards.
constexpr std::array<int, 3> orderButtons{IDC_ORDER2, IDC_ORDER3, IDC_ORDER4};
static_assert(orderButtons.size() ==
              static_cast<std::size_t>(highestOrder) - static_cast<std::size_t>(lowestOrder) + 1);

} // namespace

const std::array<TypeButton, 4> typeButtons{{
    {IDC_MURNAGHAN, EosType::Murnaghan},
    {IDC_BIRCH_MURNAGHAN, EosType::BirchMurnaghan},
    {IDC_VINET, EosType::Vinet},
    {IDC_NATURAL_STRAIN, EosType::NaturalStrain},
}};

int typeButtonOf(EosType type) {
    for (const TypeButton& button : typeButtons) {
        if (button.type == type) {
            return button.controlId;
        }
    }
    return 0;
}

std::optional<EosType> typeOfButton(int controlId) {
    for (const TypeButton& button : typeButtons) {
        if (button.controlId == controlId) {
            return button.type;
        }
    }
    return std::nullopt;
}

int orderButtonOf(EosOrder order) {
    if (order < lowestOrder || order > highestOrder) {
        return 0;
    }
    return orderButtons[static_cast<std::size_t>(order - lowestOrder)];
}

std::optional<EosOrder> orderOfButton(int controlId) {
    for (std::size_t i = 0; i < orderButtons.size(); ++i) {
        if (orderButtons[i] == controlId) {
            return lowestOrder + static_cast<EosOrder>(i);
        }
    }
    return std::nullopt;
}

} // namespace isoberg
