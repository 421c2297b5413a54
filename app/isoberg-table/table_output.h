#pragma once

#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"
#include "engine/thermal_model.h"
#include "model/esd.h"
#include "model/model_file.h"
#include "model/number_text.h"
#include "model/thermal_esd.h"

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

// The solver when neither --solver nor the model file names one: the precise solve, since a
// table prints 17 digits and the calculator's search gets about six of them right.
inline constexpr VolumeSolver defaultVolumeSolver = VolumeSolver::Precise;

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
    VolumeSolver solver = defaultVolumeSolver;
    bool csvHeader = false;                        // CSV starts with the model as # lines
    std::optional<ParameterCovariance> covariance; // of the given model's refined parameters
    bool esd = false;                              // every column followed by its sigma
    InputSigmas inputSigmas;                       // over temperature: the input's own esd's
    // A table over temperature: the model, its temperatures, and whether the rows go through
    // every input at one temperature before the next (isotherms) rather than through every
    // temperature at one input (the default, and isobars). Its volumes come from the precise
    // solve; V/V0 is of the V0 at Tref.
    std::optional<ThermalEosModel> thermal;
    std::vector<double> temperatures;
    bool temperatureMajor = false;
};

// Rows without a volume, by the reason: how many and the first input value.
struct NoVolumeNote {
    std::size_t rows = 0;
    double firstValue = 0.0;
};
using NoVolumeNotes = std::array<NoVolumeNote, noVolumeReasonCount>;

/// Computes and writes every row of the run. The table format starts with the model in use
/// (implied parameters marked, numbers always exact whatever the digits), CSV with one row of
/// column names (after the model as # lines with csvHeader), JSON is an object with the model
/// and the rows, null for values that are not finite. Rows without a volume are counted in
/// notes by their reason. A table over temperature has a row for each pair of input and
/// temperature, with the columns T, P, V, V/V0, K, K', alpha, and gamma (Mie-Grueneisen-Debye)
/// and Pth (a thermal pressure), each followed by its sigma with esd. Returns false when out
/// could not take the text.
bool writeTable(const TableRun& run, std::ostream& out, NoVolumeNotes& notes);

} // namespace isoberg
