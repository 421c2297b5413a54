#pragma once

#include "table_model.h"

#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace isoberg {

enum class TableFormat { Table, Csv, Json };

// Significant digits --digits accepts; 17 always read back to the same double.
inline constexpr int minDigits = 1;
inline constexpr int maxDigits = 17;

// The columns of a row, in the order written.
inline constexpr std::array<std::string_view, 7> columnNames{"P", "V", "V/V0", "f", "F", "K", "K'"};
inline constexpr std::size_t columnCount = columnNames.size();
using Columns = std::array<double, columnCount>;

/// The columns of one state, in the order of columnNames.
Columns columnsOf(const EosState& state);

// The text of one number, independent of the locale.
struct NumberText {
    std::array<char, 32> chars;
    std::size_t size;
    std::string_view view() const { return {chars.data(), size}; }
};

/// With digits 0 the shortest text that reads back to the same double ("9.190194525163582",
/// "1e-05"); otherwise x rounded to that many significant digits, trailing zeros kept, in fixed
/// notation unless the exponent is below -4 or not below digits ("100.000", "1.00e+05").
/// NaN is "nan" whatever its sign bit, infinities "inf" and "-inf". Unlike the calculator's
/// fixed-width box texts, the width follows from the digits.
NumberText formatShortestOrSignificant(double x, int digits);

// The volume solvers by their names on the command line and in the model object.
struct SolverName {
    VolumeSolver solver;
    std::string_view name;
    std::string_view description; // for the header of the table
};
inline constexpr std::array<SolverName, 2> solverNames{{
    {VolumeSolver::Calculator, "calculator", "the calculator's search, as the window shows"},
    {VolumeSolver::Precise, "precise", "a bracketed solve to a few ulps of the root"},
}};

/// The entry of solverNames for a solver.
const SolverName& solverNameOf(VolumeSolver solver);

// Everything one run needs: the model as given and at the temperature of the table, the
// input and how to write the rows.
struct TableRun {
    EosModel model;
    EosModel isothermalModel;
    bool temperatureGiven;
    InputKind kind;
    std::vector<double> values;
    TableFormat format;
    int digits;
    VolumeSolver solver = VolumeSolver::Calculator;
    bool csvHeader = false;                        // CSV starts with the model as # lines
    std::optional<ParameterCovariance> covariance; // of the given model's refined parameters
    bool esd = false;                              // every column followed by its sigma
};

// Rows without a volume, by the reason: how many and the first input value.
struct NoVolumeNote {
    std::size_t rows = 0;
    double firstValue = 0.0;
};
using NoVolumeNotes = std::array<NoVolumeNote, 4>;

/// Computes and writes every row of the run. The table format starts with the model in use
/// (implied parameters marked, numbers always exact whatever the digits), CSV with one row of
/// column names (after the model as # lines with csvHeader), JSON is an object with the model
/// and the rows, null for values that are not finite. Rows without a volume are counted in
/// notes by their reason. Returns false when out could not take the text.
bool writeTable(const TableRun& run, std::ostream& out, NoVolumeNotes& notes);

} // namespace isoberg
