#pragma once

#include "engine/eos_model.h"

#include <array>
#include <optional>

// Which radio button of the calculator dialog stands for which form and which order. The forms'
// own facts (names, orders, implied parameters) come from the engine's catalogue.
namespace isoberg {

struct TypeButton {
    int controlId;
    EosType type;
};

// The four form buttons, in template order.
// Constant-initialised in controls.cpp; clang-tidy cannot see that from a declaration.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
extern const std::array<TypeButton, 4> typeButtons;

/// The radio button of a form; 0 for a code outside the catalogue.
int typeButtonOf(EosType type);

/// The form of a radio button, or nothing for another control.
std::optional<EosType> typeOfButton(int controlId);

/// The radio button of an order of 2 to 4; 0 for any other.
int orderButtonOf(EosOrder order);

/// The order of a radio button, or nothing for another control.
std::optional<EosOrder> orderOfButton(int controlId);

} // namespace isoberg
