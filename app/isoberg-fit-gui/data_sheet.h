#pragma once

#include "fit/cell_data.h"
#include "fit/data_header.h"
#include "fit/pv_data.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The data of the fit window as the user typed it: every cell is kept as text, so nothing typed
// is lost, and each row is read on its own. A row that does not read is left out of the fit and
// says why; a blank row is simply not a point yet.
namespace isoberg::fitgui {

// The data columns, in the order the table shows them.
// Gauge and SigGauge hold a gauge's reading and its sigma, of the kind the Model panel names
// (a data file's Vstd, aStd, lambda or nu column); with a scale chosen they give P. A to SigGamma
// are the unit cell's parameters, each beside its sigma (A and degrees); a row's cell gives its
// V where the row has none.
enum class Column : std::size_t {
    P,
    SigP,
    V,
    SigV,
    T,
    SigT,
    Gauge,
    SigGauge,
    A,
    SigA,
    B,
    SigB,
    C,
    SigC,
    Alpha,
    SigAlpha,
    Beta,
    SigBeta,
    Gamma,
    SigGamma
};
inline constexpr std::size_t dataColumnCount = 20;

/// The name of a column in projects and headers: "P", "sigP", "V", "sigV", "T", "sigT",
/// "gauge", "sigGauge", and the data file's names of the cell's columns ("a", "sigAlpha").
std::string_view columnName(Column column);

/// The title of a column as the table and the import dialog show it: "σP", "α", "σα".
std::string_view columnTitle(Column column);

/// The data file's cell column of a table column, if it is one, and the table's column of a
/// data file's cell column.
std::optional<CellColumn> cellColumnOf(Column column);
Column columnOf(CellColumn column);

/// The data file's columns of a gauge's reading and of its sigma: Vstd and sigVstd, ...
std::pair<PvColumn, PvColumn> gaugeFileColumns(GaugeKind kind);

/// The column a header field names (without regard to case), or nothing.
std::optional<Column> columnFromName(std::string_view name);

struct DataRow {
    bool use = true;
    std::array<std::string, dataColumnCount> cells;
    bool operator==(const DataRow&) const = default;
};

// One row, read.
struct RowReading {
    enum class Status { Blank, Point, Bad };
    Status status = Status::Blank;
    std::string reason;                              // why a bad row does not read
    std::optional<Column> badColumn;                 // the cell at fault, when one is
    double P = 0.0, sigP = 0.0, V = 0.0, sigV = 0.0; // a missing sigma is 0: the value is exact
    std::optional<double> T;
    double sigT = 0.0;
    bool hasP = true;            // false: P is empty, to come from the gauge
    std::optional<double> gauge; // the gauge's reading, when the row has one
    std::optional<double> sigGauge;
    std::optional<MeasuredCell> cell; // the row's unit cell, when it has one
    bool volumeFromCell = false;      // V and sigV are the cell's: the row has no V
};

/// Whether a row has text in a cell column.
bool hasCellText(const DataRow& row);

// The cells of the table's rows, read as a data file's cell columns: the columns are those
// that hold text in some row.
struct SheetCells {
    std::optional<CellSource> source; // the crystal system; none when no row has a cell
    // One for each table row: its cell, or why it has none (nothing for a row without cell text).
    std::vector<RowCell> rows;
};

/// The cells of the rows by the fit library's rules for the cells of a data file: the crystal
/// system from the columns and the angles, each row's cell read in it. Where the columns make
/// no crystal system, each row with cell text says why, at its first cell that holds text.
SheetCells readSheetCells(const std::vector<DataRow>& rows);

/// Reads one row, with its cell from readSheetCells, by the fit library's rules for a data row:
/// P (or a gauge reading) and V are needed, V above 0, the sigmas not negative; an empty T is no
/// temperature, and a T is above 0 K. A row with cell text needs no V: its cell gives it; a cell
/// at fault leaves the row out, marked on its cell.
RowReading readRow(const DataRow& row, const RowCell& cell = {});

// The points of the table as the fit takes them.
struct SheetPoints {
    PvData data;                       // every row that reads as a point, used or not
    std::vector<int> rows;             // the table row (from 0) of each point
    std::optional<double> temperature; // the one temperature of the used points, if they have one
    std::string problem;               // why the used points cannot be fitted together, or empty
    // Each table row's pressure from the gauge, where the scale made one (same order as `rows`).
    std::vector<std::optional<GaugePointPressure>> gaugePressures;
};

// How the fit takes the points.
struct SheetOptions {
    // A fit over temperature: every used point at its own T, which each must have.
    bool overTemperature = false;
    // The kind of the gauge column's readings and the scale that reads them; the gauge gives the
    // P and sigP of every row with a reading.
    std::optional<GaugeKind> gaugeKind;
    std::optional<PressureGauge> gauge;
    // The crystal system of the rows' cells (readSheetCells), which the data carry.
    std::optional<CellSource> cells;
};

/// The points of the rows. For an isothermal fit the one-temperature rule of the fit library's
/// reader applies to the used ones; a fit over temperature needs a T on every used point
/// instead. With a gauge each reading gives its row's P at the row's T, and the data carry the
/// library's warnings about the gauge (gaugeWarnings). With cells each point has its row's, and
/// the data warn of a V far from its cell's volume as a data file's do.
SheetPoints sheetPoints(const std::vector<DataRow>& rows, const std::vector<RowReading>& readings,
                        const std::string& pressureUnit, const std::string& volumeUnit,
                        const SheetOptions& options = {});

/// Splits a text, pasted or opened, into rows of fields. A text with a tab in it comes from a
/// spreadsheet: fields are separated by tabs only, so a comma inside a field can only be a
/// decimal comma, and "1,5" reads as 1.5. Without tabs, a text with semicolons is the CSV of a
/// decimal-comma desktop (semicolons separate, commas are decimals); otherwise each line is split
/// as the fit library splits a data file's line (at commas, or else at blanks). Empty lines and
/// comment lines ("#") are dropped.
std::vector<std::vector<std::string>> splitPastedBlock(std::string_view text);

// Rows read from a text, and the columns they fill.
struct SheetBlock {
    std::vector<Column> columns;        // the data columns the text gives
    bool givesUse = false;              // whether it has a use column
    std::optional<GaugeKind> gaugeKind; // the gauge column it has, if any
    // The header's columns that are none of the table's, with their cells row by row, which a
    // user may still put into the gauge column.
    struct UnreadColumn {
        std::string name;
        std::vector<std::string> cells;
    };
    std::vector<UnreadColumn> unreadColumns;
    std::vector<DataRow> rows;
    std::string pressureUnit, volumeUnit;
    DataFileHeader header; // what the text's comments say (Z, atoms, units, provenance)
};

/// Reads a data file's text, or a pasted one, into rows. A text whose first line names a column
/// ("P", "V (A^3)", "a", ...) has a header, laid out by the fit library's rules for a data file's
/// header: opening a file and pasting its text give the same rows. A text without one is data
/// for `columns` in turn (those the table shows from the current one), as many as its widest
/// line fills; with none (a file) it is refused. Nothing, with the reason in `error`, when the
/// header does not name P and V (or cell columns in V's place) or the text is empty.
std::optional<SheetBlock> readSheetText(std::string_view text, const std::vector<Column>& columns,
                                        std::string& error);

} // namespace isoberg::fitgui
