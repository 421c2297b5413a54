#include "table_rows.h"

#include "engine/bulk_modulus.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"

namespace isoberg {

namespace {

struct EosName {
    std::string_view name;
    std::string_view shortName;
    EosType type;
};

constexpr EosName eosNames[] = {
    {"murnaghan", "m", EosType::Murnaghan},
    {"birch-murnaghan", "bm", EosType::BirchMurnaghan},
    {"vinet", "v", EosType::Vinet},
    {"natural-strain", "ns", EosType::NaturalStrain},
};

// Elasticity and strain at volume V, shared by every kind of input once V is known.
void completeFromVolume(const EosModel& model, TableRow& row) {
    row.f = strainFromVolume(model, row.V);
    row.F = normalisedPressureFromStrain(model, row.f);
    row.K = bulkModulusAtVolume(model, row.V);
    row.Kp = bulkModulusDerivativeAtVolume(model, row.V);
}

} // namespace

std::optional<EosType> eosTypeFromName(std::string_view name) {
    for (const EosName& entry : eosNames) {
        if (name == entry.name || name == entry.shortName) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::string_view eosTypeName(EosType type) {
    for (const EosName& entry : eosNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return "murnaghan";
}

bool eosHasOrder(EosType type, EosOrder order) {
    switch (type) {
    case EosType::Murnaghan:
        return order == 3;
    case EosType::Vinet:
        return order == 2 || order == 3;
    default:
        return order >= 2 && order <= 4;
    }
}

bool impliesKp0(EosType type, EosOrder order) {
    return type != EosType::Murnaghan && order == 2;
}

bool impliesKpp0(EosType type, EosOrder order) {
    return type == EosType::Murnaghan || type == EosType::Vinet || order != 4;
}

EosModel isothermalModelAt(const EosModel& model, double T) {
    EosModel atT = model;
    atT.parameters.V0 = zeroPressureVolumeAt(model, T);
    atT.parameters.K0 = zeroPressureBulkModulusAt(model, T);
    atT.parameters.Tref = T;
    atT.parameters.alpha0 = 0.0;
    atT.parameters.alpha1 = 0.0;
    atT.parameters.dKdT = 0.0;
    applyImpliedParameters(atT);
    return atT;
}

TableRow computeRow(const EosModel& model, InputKind kind, double value) {
    const double T = model.parameters.Tref;
    const double V0 = model.parameters.V0;
    TableRow row{};
    switch (kind) {
    case InputKind::Pressure:
        row.P = value;
        row.V = volumeAtPressure(model, row.P, T);
        row.ratio = row.V / V0;
        completeFromVolume(model, row);
        break;
    case InputKind::Volume:
        row.V = value;
        row.P = pressureAtVolume(model, row.V, T);
        row.ratio = row.V / V0;
        completeFromVolume(model, row);
        break;
    case InputKind::Ratio:
        // The ratio shown is computed back from the volume, as the calculator rewrites it.
        row.V = value * V0;
        row.P = pressureAtVolume(model, row.V, T);
        row.ratio = row.V / V0;
        completeFromVolume(model, row);
        break;
    case InputKind::Strain:
        row.f = value;
        row.V = volumeFromStrain(model, row.f);
        row.F = normalisedPressureFromStrain(model, row.f);
        row.P = pressureAtVolume(model, row.V, T);
        row.ratio = row.V / V0;
        row.K = bulkModulusAtVolume(model, row.V);
        row.Kp = bulkModulusDerivativeAtVolume(model, row.V);
        break;
    case InputKind::NormalisedPressure:
        // The typed F stays in its column; the strain is the one that F gives.
        row.F = value;
        row.f = strainFromNormalisedPressure(model, row.F);
        row.V = volumeFromStrain(model, row.f);
        row.P = pressureAtVolume(model, row.V, T);
        row.ratio = row.V / V0;
        row.K = bulkModulusAtVolume(model, row.V);
        row.Kp = bulkModulusDerivativeAtVolume(model, row.V);
        break;
    }
    return row;
}

} // namespace isoberg
