#pragma once

// Physical constants, CODATA 2018 recommended values (Tiesinga et al., Rev. Mod. Phys. 93,
// 025010 (2021)), one per line in SI units. The defining constants of the 2019 SI are exact.
namespace isoberg::constants {

inline constexpr double boltzmannConstant = 1.380649e-23;    // J/K, exact (SI 2019)
inline constexpr double avogadroConstant = 6.02214076e23;    // 1/mol, exact (SI 2019)
inline constexpr double molarGasConstant = 8.31446261815324; // J/(mol K), N_A k_B, exact
inline constexpr double elementaryCharge = 1.602176634e-19;  // C, exact (SI 2019)
inline constexpr double hartreeEnergy = 4.3597447222071e-18; // J, CODATA 2018
inline constexpr double bohrRadius = 0.529177210903e-10;     // m, CODATA 2018

} // namespace isoberg::constants
