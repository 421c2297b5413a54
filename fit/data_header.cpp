#include "fit/data_header.h"

#include "fit/pv_data.h"
#include "model/number_text.h"

#include <cmath>

namespace isoberg {
namespace {

// The number after "key:" in a comment, when the comment is that key's and the number is above 0.
std::optional<double> countOf(std::string_view comment, std::string_view key) {
    const std::size_t colon = comment.find(':');
    if (colon == std::string_view::npos ||
        asciiLowercase(trimmed(comment.substr(0, colon))) != key) {
        return std::nullopt;
    }
    const auto value = parseNumber(std::string(trimmed(comment.substr(colon + 1))));
    if (!value || !std::isfinite(*value) || *value <= 0.0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<VolumeUnit> volumeUnitOfText(std::string_view unit) {
    unit = trimmed(unit);
    std::string word = asciiLowercase(unit.substr(0, unit.find_first_of(" \t")));
    // The cube as a superscript, a caret or a bare 3; the angstrom as its letter or its name.
    for (const std::string_view cube : {"\u00b3", "^3"}) {
        if (const std::size_t at = word.find(cube); at != std::string::npos) {
            word.replace(at, cube.size(), "3");
        }
    }
    for (const std::string_view angstrom : {"\u00c5", "\u00e5", "\u212b", "angstrom", "ang"}) {
        if (word.starts_with(angstrom)) {
            word.replace(0, angstrom.size(), "a");
        }
    }
    if (word == "a3") {
        return VolumeUnit::CubicAngstrom;
    }
    if (word == "bohr3") {
        return VolumeUnit::CubicBohr;
    }
    if (word == "cm3/mol") {
        return VolumeUnit::CubicCentimetrePerMole;
    }
    return std::nullopt;
}

DataFileHeader dataFileHeaderOf(const RawTable& table) {
    DataFileHeader header;
    header.comments = table.comments;
    for (const std::string& comment : table.comments) {
        if (const auto z = countOf(comment, "z")) {
            header.formulaUnits = z;
        } else if (const auto atoms = countOf(comment, "n_atoms_per_formula_unit")) {
            header.atomsPerFormulaUnit = atoms;
        }
    }
    header.volumeUnit = volumeUnitOfText(unitsOfTable(table).second);
    return header;
}

} // namespace isoberg
