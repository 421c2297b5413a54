#pragma once

#include "engine/eos_model.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The catalogue of equation-of-state forms: every front end (the window, the command-line
// programs, the fitter, Python) takes names, orders and implied parameters from here.
namespace isoberg {

// What one truncation order means for one form.
struct EosOrderRule {
    bool offered = false;     // the programs let the user choose it
    bool impliesKp0 = false;  // K'0 takes the form's fixed value
    bool impliesKpp0 = false; // K''0 follows from K0 and K'0
};

struct EosForm {
    EosType type;
    std::string_view name;        // command-line name, "birch-murnaghan"
    std::string_view shortName;   // "bm"
    std::string_view displayName; // "Birch-Murnaghan", the window's label
    EosOrder defaultOrder;
    double impliedKp0;  // K'0 where the order implies it
    bool hasStrainForm; // f and F are defined
    // Orders 2, 3 and 4, in that order.
    std::array<EosOrderRule, 3> orders;
};

inline constexpr EosOrder lowestOrder = 2;
inline constexpr EosOrder highestOrder = 4;

inline constexpr std::array<EosForm, 4> eosCatalogue{{
    // Murnaghan's form has one order and no strain; K''0 is 0.
    {EosType::Murnaghan,
     "murnaghan",
     "m",
     "Murnaghan",
     3,
     0.0,
     false,
     {{{false, false, true}, {true, false, true}, {false, false, true}}}},
    {EosType::BirchMurnaghan,
     "birch-murnaghan",
     "bm",
     "Birch-Murnaghan",
     3,
     4.0,
     true,
     {{{true, true, true}, {true, false, true}, {true, false, false}}}},
    // Vinet's form has no fourth-order term: K''0 is always implied.
    {EosType::Vinet,
     "vinet",
     "v",
     "Vinet",
     3,
     1.0,
     true,
     {{{true, true, true}, {true, false, true}, {false, false, true}}}},
    {EosType::NaturalStrain,
     "natural-strain",
     "ns",
     "Natural strain",
     3,
     2.0,
     true,
     {{{true, true, true}, {true, false, true}, {true, false, false}}}},
}};

/// The form of `type`; a code outside the catalogue is treated as Murnaghan, as the engine
/// evaluates it.
const EosForm& eosFormOf(EosType type);

/// The form named `name` or `shortName`, without regard to case.
std::optional<EosType> eosTypeFromName(std::string_view name);

/// The rule of `order` for `type`; an order outside 2..4 is not offered and implies K''0 only.
EosOrderRule eosOrderRule(EosType type, EosOrder order);

/// Whether the programs offer this order for this form.
bool eosHasOrder(EosType type, EosOrder order);

/// Whether applyImpliedParameters fixes K'0, or K''0, at this form and order.
bool impliesKp0(EosType type, EosOrder order);
bool impliesKpp0(EosType type, EosOrder order);

/// The offered orders of a form, lowest first.
struct OfferedOrders {
    std::array<EosOrder, 3> orders{};
    std::size_t count = 0;
    std::span<const EosOrder> view() const& { return {orders.data(), count}; }
    // A view of a temporary would dangle in a range-for: hold the orders in a variable.
    std::span<const EosOrder> view() const&& = delete;
};
OfferedOrders offeredOrders(EosType type);

/// "murnaghan, birch-murnaghan, vinet, natural-strain" and "m, bm, v, ns", for help and errors.
std::string eosNameList();
std::string eosShortNameList();

} // namespace isoberg
