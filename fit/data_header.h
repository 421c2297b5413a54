#pragma once

#include "engine/units.h"
#include "fit/data_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a data file's header says about its solid and its units, for a program to take as its
// defaults: the comment lines "# Z: 4" and "# n_atoms_per_formula_unit: 2", and the volume
// unit of a "# units:" comment or of the V column's title ("V (A^3)").
namespace isoberg {

struct DataFileHeader {
    std::optional<double> formulaUnits;        // Z: formula units per cell
    std::optional<double> atomsPerFormulaUnit; // n_atoms_per_formula_unit
    std::optional<VolumeUnit> volumeUnit;      // when the file's volume unit is one of these
    std::vector<std::string> comments;         // every comment line, as written after '#'
};

/// The header of a split table. A Z or atom count that is no number above 0 is not taken.
DataFileHeader dataFileHeaderOf(const RawTable& table);

/// The volume unit a file writes: "A^3", "A3", "Å³", "Angstrom^3" (and words after it, "A^3 per
/// unit cell") are cubic angstrom; "bohr^3", "bohr3" cubic bohr; "cm^3/mol" cm3/mol; without
/// regard to case. Nothing for any other text.
std::optional<VolumeUnit> volumeUnitOfText(std::string_view unit);

} // namespace isoberg
