#include "engine/thermal_model.h"

#include "engine/eos_state.h"
#include "engine/names.h"
#include "engine/physical_constants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace isoberg {

namespace {

// 1 J per cubic angstrom is 1e30 Pa, 1e21 GPa; 1 J per cm^3 is 1e6 Pa, 1e-3 GPa.
constexpr double gigapascalPerJoulePerCubicAngstrom = 1e21;
constexpr double gigapascalPerJoulePerCubicCentimetre = 1e-3;

// Holland and Powell's (1998) alpha = a0 (1 - 10 / sqrt(T)): the constant 10 in K^(1/2).
constexpr double hollandPowellRootT = 10.0;

ThermalProblem problem(std::string_view parameter, std::string message) {
    return {parameter, std::move(message)};
}

bool positive(double value) {
    return value > 0.0 && std::isfinite(value);
}

// The integral of alpha from Tref to T, in closed form.
double expansionIntegral(const ThermalEosModel& model, double T) {
    const ThermalModel& th = model.thermal;
    const double Tref = model.isotherm.parameters.Tref;
    switch (th.kind) {
    case ThermalKind::FeiExpansion:
        return (th.a0 * (T - Tref) + 0.5 * th.a1 * (T * T - Tref * Tref)) -
               th.a2 * (1.0 / T - 1.0 / Tref);
    case ThermalKind::HollandPowell1998Expansion:
        return th.a0 * ((T - Tref) - 2.0 * hollandPowellRootT * (std::sqrt(T) - std::sqrt(Tref)));
    default:
        return 0.0;
    }
}

} // namespace

bool isThermalExpansion(ThermalKind kind) {
    return kind == ThermalKind::CalculatorExpansion || kind == ThermalKind::FeiExpansion ||
           kind == ThermalKind::HollandPowell1998Expansion;
}

bool isThermalPressure(ThermalKind kind) {
    return hasGrueneisenParameter(kind) || kind == ThermalKind::HollandPowellEinstein ||
           kind == ThermalKind::LinearThermalPressure;
}

bool hasGrueneisenParameter(ThermalKind kind) {
    return kind == ThermalKind::MieGrueneisenDebye ||
           kind == ThermalKind::TangeMieGrueneisenDebye ||
           kind == ThermalKind::PowerLawMieGrueneisenDebye ||
           kind == ThermalKind::SpezialeMieGrueneisenDebye;
}

const ElectronicPressureTable& electronicPressureTable(ElectronicPressure id) {
    for (const ElectronicPressureTable& table : electronicPressureTables) {
        if (table.id == id) {
            return table;
        }
    }
    throw std::out_of_range("no table of electronic pressure");
}

std::optional<ElectronicPressure> electronicPressureFromName(std::string_view name) {
    for (const ElectronicPressureTable& table : electronicPressureTables) {
        if (sameNameIgnoringCase(name, table.name)) {
            return table.id;
        }
    }
    return std::nullopt;
}

ElectronicPressureValue electronicPressureAt(ElectronicPressure id, double T) {
    if (id == ElectronicPressure::None) {
        return {0.0, 0.0};
    }
    const ElectronicPressureTable& table = electronicPressureTable(id);
    const std::size_t last = table.values.size() - 1;
    const double position = (T - table.firstTemperature) / table.step;
    // The step that holds T, the last one beyond the table; below its first temperature (0 K
    // here, which no temperature reaches) the first.
    const std::size_t i =
        position >= 0.0 ? std::min(static_cast<std::size_t>(position), last - 1) : 0;
    const double slope = (table.values[i + 1] - table.values[i]) / table.step;
    const double from = table.firstTemperature + static_cast<double>(i) * table.step;
    return {table.values[i] + slope * (T - from), slope};
}

std::optional<ThermalProblem> temperatureProblem(double T) {
    if (!(T > 0.0) || !std::isfinite(T)) {
        return problem("temperature", "the temperature must be above 0 K");
    }
    return std::nullopt;
}

std::optional<ThermalProblem> thermalModelProblem(const ThermalEosModel& model) {
    const ThermalModel& th = model.thermal;
    const EosParameters& p = model.isotherm.parameters;
    if (!isThermalExpansion(th.kind) && !isThermalPressure(th.kind)) {
        return problem("thermal", "the thermal model is not one of the known kinds");
    }
    // Z counts the formula units in a cell; beside a molar volume it says the units are mixed.
    if (model.units.volume == VolumeUnit::CubicCentimetrePerMole && model.units.Z != 0.0) {
        return problem("z", "a molar volume (cm3/mol) takes no Z, the formula units per cell");
    }
    if (th.electronic != ElectronicPressure::None && !isThermalPressure(th.kind)) {
        return problem("electronic",
                       "an electronic pressure adds to a thermal-pressure model only");
    }
    if (th.kind == ThermalKind::CalculatorExpansion) {
        return std::nullopt;
    }
    if (!positive(p.Tref)) {
        return problem("tref", "the reference temperature must be above 0 K");
    }
    // V0(T) and K0(T) come from one rule only: the isotherm's own expansion terms would count
    // the expansion twice.
    if (p.alpha0 != 0.0 || p.alpha1 != 0.0) {
        return problem("alpha0", "the isotherm's expansion terms alpha0 and alpha1 must be 0 "
                                 "with a thermal model of their own");
    }
    if (isThermalPressure(th.kind) && p.dKdT != 0.0) {
        return problem("dKdT", "a thermal-pressure model sets K(T) itself: the isotherm's dK/dT "
                               "must be 0");
    }
    switch (th.kind) {
    case ThermalKind::FeiExpansion:
        if (!std::isfinite(th.a0) || !std::isfinite(th.a1) || !std::isfinite(th.a2)) {
            return problem("a0", "Fei's a0, a1 and a2 must be numbers");
        }
        break;
    case ThermalKind::HollandPowell1998Expansion:
        if (!std::isfinite(th.a0)) {
            return problem("a0", "a0 must be a number");
        }
        break;
    case ThermalKind::MieGrueneisenDebye:
    case ThermalKind::TangeMieGrueneisenDebye:
    case ThermalKind::PowerLawMieGrueneisenDebye:
    case ThermalKind::SpezialeMieGrueneisenDebye:
        if (!positive(th.theta0)) {
            return problem("theta0", "the Debye temperature theta0 must be above 0 K");
        }
        if (!std::isfinite(th.gamma0)) {
            return problem("gamma0", "the Grueneisen parameter gamma0 must be a number");
        }
        // theta holds (gamma0 - gamma) / q0 under the integrated law; the others only need a
        // number.
        if (th.kind == ThermalKind::MieGrueneisenDebye &&
            (!(th.q0 != 0.0) || !std::isfinite(th.q0))) {
            return problem("q0", "q0 must be a number other than 0");
        }
        if (th.kind == ThermalKind::PowerLawMieGrueneisenDebye && !std::isfinite(th.q0)) {
            return problem("q0", "q0 must be a number");
        }
        if (th.kind == ThermalKind::SpezialeMieGrueneisenDebye) {
            if (!std::isfinite(th.q0)) {
                return problem("q0", "q0 must be a number");
            }
            // gamma holds q0 / q1.
            if (!(th.q1 != 0.0) || !std::isfinite(th.q1)) {
                return problem("q1", "Speziale's q1 must be a number other than 0");
            }
        }
        if (th.kind == ThermalKind::TangeMieGrueneisenDebye) {
            if (!std::isfinite(th.aTange)) {
                return problem("aTange", "Tange's a must be a number");
            }
            // theta holds (gamma0 - gamma) / b.
            if (!(th.bTange != 0.0) || !std::isfinite(th.bTange)) {
                return problem("bTange", "Tange's b must be a number other than 0");
            }
        }
        if (!model.units.volume || model.units.pressure != PressureUnit::GPa) {
            return problem("volume_unit", "the Mie-Grueneisen-Debye thermal pressure needs the "
                                          "model's units: volume in A^3 or bohr^3 per cell "
                                          "or cm^3/mol, pressure in GPa");
        }
        if (!positive(model.units.atomsPerFormulaUnit)) {
            return problem("natoms", "the number of atoms per formula unit must be above 0");
        }
        if (model.units.volume != VolumeUnit::CubicCentimetrePerMole && !positive(model.units.Z)) {
            return problem("z", "a volume per cell needs Z, the formula units per cell, above 0");
        }
        break;
    case ThermalKind::HollandPowellEinstein:
        if (!positive(th.thetaE)) {
            return problem("thetaE", "the Einstein temperature thetaE must be above 0 K");
        }
        if (!std::isfinite(th.alpha0)) {
            return problem("alpha0", "alpha0 must be a number");
        }
        break;
    case ThermalKind::LinearThermalPressure:
        if (!std::isfinite(th.alphaKT) || !std::isfinite(th.dKdTV)) {
            return problem("alphaKT", "alpha K_T and (dK_T/dT)_V must be numbers");
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

double thermalEnergyScale(const ModelUnits& units) {
    if (!units.volume) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    switch (*units.volume) {
    case VolumeUnit::CubicCentimetrePerMole:
        return units.atomsPerFormulaUnit * constants::molarGasConstant *
               gigapascalPerJoulePerCubicCentimetre;
    case VolumeUnit::CubicBohr:
        return units.atomsPerFormulaUnit * units.Z * constants::boltzmannConstant *
               gigapascalPerJoulePerCubicAngstrom / cubicAngstromsPer(VolumeUnit::CubicBohr);
    case VolumeUnit::CubicAngstrom:
        break;
    }
    return units.atomsPerFormulaUnit * units.Z * constants::boltzmannConstant *
           gigapascalPerJoulePerCubicAngstrom;
}

double thermalZeroPressureVolume(const ThermalEosModel& model, double T) {
    switch (model.thermal.kind) {
    case ThermalKind::CalculatorExpansion:
        return zeroPressureVolumeAt(model.isotherm, T);
    case ThermalKind::FeiExpansion:
    case ThermalKind::HollandPowell1998Expansion:
        return model.isotherm.parameters.V0 * std::exp(expansionIntegral(model, T));
    default:
        return model.isotherm.parameters.V0;
    }
}

double thermalZeroPressureBulkModulus(const ThermalEosModel& model, double T) {
    if (isThermalExpansion(model.thermal.kind)) {
        return zeroPressureBulkModulusAt(model.isotherm, T);
    }
    return model.isotherm.parameters.K0;
}

double zeroPressureExpansivity(const ThermalEosModel& model, double T) {
    const ThermalModel& th = model.thermal;
    const EosParameters& p = model.isotherm.parameters;
    switch (th.kind) {
    case ThermalKind::CalculatorExpansion:
        // The derivative of zeroPressureVolumeAt's exponent, in its own scaling.
        return p.alpha0 / 100000.0 + ((p.alpha1 / 10000.0) / 10000.0) * T;
    case ThermalKind::FeiExpansion:
        return (th.a0 + th.a1 * T) + th.a2 / (T * T);
    case ThermalKind::HollandPowell1998Expansion:
        return th.a0 * (1.0 - hollandPowellRootT / std::sqrt(T));
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

EosModel isothermAtTemperature(const ThermalEosModel& model, double T) {
    if (model.thermal.kind == ThermalKind::CalculatorExpansion) {
        return isothermalModelAt(model.isotherm, T);
    }
    if (!isThermalExpansion(model.thermal.kind)) {
        return model.isotherm;
    }
    return isothermWithZeroPressureValues(model.isotherm, thermalZeroPressureVolume(model, T),
                                          thermalZeroPressureBulkModulus(model, T), T);
}

} // namespace isoberg
