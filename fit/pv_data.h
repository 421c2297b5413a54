#pragma once

#include "fit/cell_data.h"
#include "fit/data_table.h"
#include "fit/gauge_pressure.h"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Measured pressure-volume data: the columns of a data file and its rows, read in the format
// of fit/data_table.
// Units are the file's own: pressures in the unit of K0, volumes in that of V0.
namespace isoberg {

// One measured point. A sigma of 0 means the value is exact.
struct PvPoint {
    double P = 0.0;
    double sigP = 0.0;
    double V = 0.0;
    double sigV = 0.0;
    double T = 0.0;    // NaN when the file has no T column
    double sigT = 0.0; // 0 when not given
    bool use = true;   // false: left out of the fit (use column, --exclude, an unticked row)
    // Its P came from a gauge at a temperature outside those the scale was fitted over.
    bool outsideScale = false;
    // The row's unit cell, where the file has cell columns (V and sigV come from it where the
    // file gives no V).
    std::optional<MeasuredCell> cell;
    std::size_t row = 0;  // data row number, 1 for the first row after the header
    std::size_t line = 0; // line number in the text, 1 for the first line
};

// The quantities a column can hold: the gauge columns Vstd (a standard's cell volume, A^3), aStd
// (a cubic standard's lattice parameter, A), lambda (an optical gauge's line, nm) and nu (the
// diamond anvils' Raman edge, cm-1), each with its sigma, give the pressure through a scale in
// place of P.
enum class PvColumn {
    P,
    SigP,
    V,
    SigV,
    T,
    Use,
    SigT,
    Vstd,
    SigVstd,
    AStd,
    SigAStd,
    Lambda,
    SigLambda,
    Nu,
    SigNu
};
inline constexpr std::size_t pvColumnCount = 15;

/// The canonical header name of a column: "P", "sigP", "V", "sigV", "T", "use", "sigT",
/// "Vstd", "sigVstd", "aStd", "sigaStd", "lambda", "sigLambda", "nu", "sigNu".
std::string_view pvColumnName(PvColumn column);

// A gauge column: the reading it holds and the column of the reading's sigma.
struct GaugeColumn {
    GaugeKind kind;
    PvColumn value;
    PvColumn sigma;
};

// Every gauge column, one for each kind of reading, in the order the programs name them.
inline constexpr std::array<GaugeColumn, 4> gaugeColumns{{
    {GaugeKind::Volume, PvColumn::Vstd, PvColumn::SigVstd},
    {GaugeKind::LatticeParameter, PvColumn::AStd, PvColumn::SigAStd},
    {GaugeKind::Wavelength, PvColumn::Lambda, PvColumn::SigLambda},
    {GaugeKind::Wavenumber, PvColumn::Nu, PvColumn::SigNu},
}};

/// The gauge column of a kind of reading.
const GaugeColumn& gaugeColumnOf(GaugeKind kind);

/// The names of the gauge columns that `gauge` reads, or of every gauge column for none, as a
/// message lists them: "Vstd, aStd, lambda or nu".
std::string gaugeColumnNamesText(const PressureGauge* gauge = nullptr);

/// Every column's canonical name in PvColumn order, as a message lists them: "P, sigP, V, ...".
std::string pvColumnNameList();

/// The column a header name stands for, without regard to case; a unit in brackets or
/// parentheses after the name ("P (GPa)", "V [A^3]") is not part of the name.
std::optional<PvColumn> pvColumnFromName(std::string_view name);

// A data set as read.
struct PvData {
    std::vector<PvPoint> points; // every data row, used or not, in file order
    bool hasSigP = false;
    bool hasSigV = false;
    bool hasT = false;
    bool hasSigT = false;
    std::string pressureUnit; // from the header ("P (GPa)") or a "# units:" comment; may be empty
    std::string volumeUnit;
    // The scale that made the pressures from a gauge column, empty when the file gave them; the
    // rows without a reading keep the file's P.
    std::string pressureScale;
    std::size_t gaugePressures = 0; // the points whose P the scale made
    // The crystal system of the cell columns and where it came from, if the file has cells.
    std::optional<CellSource> cells;
    // The cell's edge or spacing l whose cube the points hold in V (an axial fit's); empty for
    // volumes.
    std::string axis;
    // What a fit of the data should say beside its result (gaugeWarnings); the fits carry them.
    std::vector<std::string> warnings;
};

// How to read a file.
struct PvReadOptions {
    // Header names for columns, --columns P=press,V=vol: the column's header text is the second.
    std::vector<std::pair<PvColumn, std::string>> columnNames;
    // Rows at more than one temperature are refused unless this picks the rows at it, or
    // allTemperatures takes them all (a fit over temperature).
    std::optional<double> temperature;
    bool allTemperatures = false;
    // Data rows (1-based) left out of the fit.
    std::vector<std::size_t> excludedRows;
    // The scale of the file's gauge column. A file with a gauge column needs one, and then the
    // gauge gives every row's P and sigP (at the row's T, or `temperature`); a row without a
    // reading (empty, or 0 as for no standard) keeps the file's P and is refused without one.
    std::optional<PressureGauge> gauge;
    // The gauge's scale is chosen after the columns are read (a window's table): a gauge column
    // without `gauge` is laid out, not refused.
    bool scaleLater = false;
    // The crystal system and column names of cell columns.
    CellReadOptions cells;
};

using PvReadError = TableReadError;

// Which cell of a row holds each quantity; -1 where the file has no such column.
struct ColumnLayout {
    std::array<int, pvColumnCount> index = noColumns();
    static constexpr std::array<int, pvColumnCount> noColumns() {
        std::array<int, pvColumnCount> none{};
        none.fill(-1);
        return none;
    }
    int of(PvColumn column) const { return index[static_cast<std::size_t>(column)]; }
};

/// The layout of a header, with the names of `options` in place of the canonical ones. Fails
/// when V is missing (with `cellsGiveV`, as in a data file, unless the header has cell
/// columns), P is missing without a gauge column, a gauge
/// column has no scale in `options` or a scale no gauge column it reads, there are two gauges, a
/// name is given twice, or a mapped name is not in the header.
std::optional<ColumnLayout> layoutOfHeader(const std::vector<std::string>& header,
                                           const PvReadOptions& options, PvReadError& error,
                                           bool cellsGiveV = false);

/// What is wrong with a point as a measurement, in a few words, or empty when nothing is: a
/// volume not above 0, a negative sigma, a value that is not finite.
std::string pointProblem(const PvPoint& point);

/// What is wrong with a point's temperature, or empty: T not above 0 K, sigT not a sigma.
std::string temperatureProblemOf(const PvPoint& point);

/// One data row read with a layout, and with the row's unit cell where it has one (`cell`, or
/// null), which gives V and sigV where the row has no V: nothing, and the column (1-based) and
/// reason in `error`, when a field is missing or not a number, or the point is not a
/// measurement.
std::optional<PvPoint> readPvRow(const RawTable::Row& row, const ColumnLayout& layout,
                                 std::size_t rowNumber, const MeasuredCell* cell,
                                 PvReadError& error);

/// Completes data of cells (data.cells set, each point with its cell) as a data file's: A^3 for
/// the volume unit where none is given, and the warning of cellVolumeWarning about the points
/// whose V lies far from their cell's volume after the others.
void recordCells(PvData& data);

/// Gives `point` the pressure that `gauge` makes of its reading in the gauge column of `kind`,
/// by the rule of every data set: at the point's T (at `temperature` when the point has none),
/// sigP from the reading's sigma and the point's sigT. A reading that is missing or 0 (no
/// standard on that row) leaves the point its own P, which `hasP` says it has. Returns whether
/// the gauge made the pressure; the problem when the reading gives none or the point has
/// neither a reading nor a P.
Result<bool> applyGaugeReading(PvPoint& point, const PressureGauge& gauge, GaugeKind kind,
                               std::optional<double> reading, double sigma, bool hasP,
                               std::optional<double> temperature);

/// Records in `data` that `gauge` made the pressures of the points whose rows `gaugeRows` holds
/// from the gauge column of `kind`, with or without its sigma column: the scale's name, GPa,
/// sigP, the count, and the warnings of gaugeWarnings about the points.
void recordGaugePressures(PvData& data, const PressureGauge& gauge, GaugeKind kind, bool hasSigma,
                          const std::set<std::size_t>& gaugeRows);

/// Whether every point of `data` is at the temperature of the first; when not, false, with the
/// reason and the line of the first point at another in `error`.
bool atOneTemperature(const PvData& data, PvReadError& error);

/// The whole data set of a text: every rule of the format, temperature selection and
/// exclusions applied. Nothing, with the reason in `error`, on the first problem.
std::optional<PvData> readPvData(std::string_view text, const PvReadOptions& options,
                                 PvReadError& error);

// A data file's columns as its header names them and its rows give them, before a gauge's
// scale makes any pressure: each row checked as readPvData checks it.
struct PvTable {
    std::vector<PvColumn> columns; // the header's, in its order
    // One vector a column, a value a data row: NaN where the cell is empty, but 0 for an empty
    // sigma (an exact value) and 1 for an empty use (a used row).
    std::vector<std::vector<double>> values;
    std::vector<std::size_t> lines; // each data row's line, 1 for the first line
    std::string pressureUnit;       // as in PvData
    std::string volumeUnit;
};

/// The columns of a text with the names of options.columnNames (its other options unused). A
/// gauge column needs no scale here. Nothing, with the reason in `error`, on the first problem.
std::optional<PvTable> readPvTable(std::string_view text, const PvReadOptions& options,
                                   PvReadError& error);

/// The units a table's header or comments give for pressure and volume ("P (GPa)", or a
/// comment "units: P, sigP in GPa; V, sigV in A^3").
std::pair<std::string, std::string> unitsOfTable(const RawTable& table);

} // namespace isoberg
