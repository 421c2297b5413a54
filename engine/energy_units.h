#pragma once

#include "engine/physical_constants.h"

#include <string_view>

// The units energy-volume data come in, and their factors to the electronvolt and the cubic
// ångström that the energy fit works in. Per-mole units are per mole of the cells (or atoms)
// the data describe.
namespace isoberg {

enum class EnergyUnit { ElectronVolt, Rydberg, Hartree, KilojoulePerMole };
enum class VolumeUnit { CubicAngstrom, CubicBohr, CubicCentimetrePerMole };

namespace units {

inline constexpr double angstrom = 1e-10; // m
// 1 eV/Å³ in GPa: e J / (1e-30 m³) / (1e9 Pa/GPa), about 160.2 GPa.
inline constexpr double gigapascalPerElectronVoltPerCubicAngstrom =
    constants::elementaryCharge / (angstrom * angstrom * angstrom) / 1e9;
// The energy K V0 of K0 in GPa and V0 in Å³, in eV.
inline constexpr double electronVoltPerGigapascalCubicAngstrom =
    1.0 / gigapascalPerElectronVoltPerCubicAngstrom;

inline constexpr double electronVoltPerHartree =
    constants::hartreeEnergy / constants::elementaryCharge;
// The Rydberg energy hcR∞ is half the Hartree energy.
inline constexpr double electronVoltPerRydberg = electronVoltPerHartree / 2.0;
inline constexpr double electronVoltPerKilojoulePerMole =
    1e3 / (constants::avogadroConstant * constants::elementaryCharge);

inline constexpr double cubicAngstromPerCubicBohr = (constants::bohrRadius / angstrom) *
                                                    (constants::bohrRadius / angstrom) *
                                                    (constants::bohrRadius / angstrom);
// 1 cm³/mol is 1e-6 m³ shared among N_A particles.
inline constexpr double cubicAngstromPerCubicCentimetrePerMole =
    1e-6 / constants::avogadroConstant / (angstrom * angstrom * angstrom);

} // namespace units

/// One `unit` of energy in eV.
constexpr double electronVoltsPer(EnergyUnit unit) {
    switch (unit) {
    case EnergyUnit::Rydberg:
        return units::electronVoltPerRydberg;
    case EnergyUnit::Hartree:
        return units::electronVoltPerHartree;
    case EnergyUnit::KilojoulePerMole:
        return units::electronVoltPerKilojoulePerMole;
    case EnergyUnit::ElectronVolt:
        break;
    }
    return 1.0;
}

/// One `unit` of volume in Å³.
constexpr double cubicAngstromsPer(VolumeUnit unit) {
    switch (unit) {
    case VolumeUnit::CubicBohr:
        return units::cubicAngstromPerCubicBohr;
    case VolumeUnit::CubicCentimetrePerMole:
        return units::cubicAngstromPerCubicCentimetrePerMole;
    case VolumeUnit::CubicAngstrom:
        break;
    }
    return 1.0;
}

/// "eV", "Ry", "Ha", "kJ/mol" and "A3", "bohr3", "cm3/mol", for messages.
constexpr std::string_view energyUnitName(EnergyUnit unit) {
    switch (unit) {
    case EnergyUnit::Rydberg:
        return "Ry";
    case EnergyUnit::Hartree:
        return "Ha";
    case EnergyUnit::KilojoulePerMole:
        return "kJ/mol";
    case EnergyUnit::ElectronVolt:
        break;
    }
    return "eV";
}

constexpr std::string_view volumeUnitName(VolumeUnit unit) {
    switch (unit) {
    case VolumeUnit::CubicBohr:
        return "bohr3";
    case VolumeUnit::CubicCentimetrePerMole:
        return "cm3/mol";
    case VolumeUnit::CubicAngstrom:
        break;
    }
    return "A3";
}

} // namespace isoberg
