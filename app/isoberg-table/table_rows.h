#pragma once

#include "engine/eos_model.h"

#include <optional>
#include <string_view>

namespace isoberg {

// The quantity the user gives for each row.
enum class InputKind { Pressure, Volume, Ratio, Strain, NormalisedPressure };

// One state of the solid: pressure, volume, V/V0, strain f, normalised pressure F, bulk modulus
// K and its pressure derivative K'. For Vinet f is the length ratio X = (V/V0)^(1/3) and F the
// logarithm of the normalised pressure; for Murnaghan both are 0.
struct TableRow {
    double P;
    double V;
    double ratio;
    double f;
    double F;
    double K;
    double Kp;
};

// "murnaghan", "birch-murnaghan", "vinet", "natural-strain" or the short forms "m", "bm", "v",
// "ns".
std::optional<EosType> eosTypeFromName(std::string_view name);
std::string_view eosTypeName(EosType type);

// The orders the calculator offers: Murnaghan 3rd only, Vinet 2nd or 3rd, the others 2nd to 4th.
bool eosHasOrder(EosType type, EosOrder order);

// Whether applyImpliedParameters fixes K'0, or K''0, at this form and order.
bool impliesKp0(EosType type, EosOrder order);
bool impliesKpp0(EosType type, EosOrder order);

// The isothermal model at temperature T: V0 and K0 carried to T by the engine's temperature
// rules, Tref moved to T and the thermal terms dropped, then the implied parameters applied for
// K0 at T. Every engine call with the model's own Tref then describes the solid at T.
EosModel isothermalModelAt(const EosModel& model, double T);

// The row for one input value, by the same engine calls, in the same order, as the calculator's
// handlers make them; a pressure that no volume has gives NaN in the columns after it.
TableRow computeRow(const EosModel& isothermalModel, InputKind kind, double value);

} // namespace isoberg
