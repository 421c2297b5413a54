#pragma once

#include "fit/data_table.h"

#include "engine/unit_cell.h"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Unit cells in a data file: the columns a, b, c, alpha, beta, gamma (A and degrees) with their
// sigmas, read in the format of fit/data_table beside the other columns of a row. A crystal
// system, given or read from which columns the header has and from the angles, fills in what
// its symmetry ties and refuses a row that breaks it. Each row's cell keeps the esd's of its free
// parameters, from which its volume, an edge or a d-spacing comes with its esd.
namespace isoberg {

enum class CellColumn : std::uint8_t {
    A,
    B,
    C,
    Alpha,
    Beta,
    Gamma,
    SigA,
    SigB,
    SigC,
    SigAlpha,
    SigBeta,
    SigGamma
};
inline constexpr std::size_t cellColumnCount = 12;

/// "a", "b", "c", "alpha", "beta", "gamma", "siga", "sigb", "sigc", "sigAlpha", "sigBeta",
/// "sigGamma".
std::string_view cellColumnName(CellColumn column);

/// The column a header name stands for, without regard to case; a unit in brackets or
/// parentheses after the name is not part of it.
std::optional<CellColumn> cellColumnFromName(std::string_view name);

/// What a cell's fault is, in words: "the angle alpha 180 is not between 0 and 180 degrees".
std::string cellFaultText(const CellParameters& cell, const CellFault& fault);

/// The column of a parameter's value, and of its sigma.
CellColumn valueColumnOf(CellParameter parameter);
CellColumn sigmaColumnOf(CellParameter parameter);

// A cell as a row gives it: every parameter (those the symmetry ties set from the free ones),
// the esd's (a tied edge or angle has that of the one it equals, a fixed angle 0) and the
// setting that ties them.
struct MeasuredCell {
    CellParameters cell;
    CellParameters esd{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const CellSetting* setting = &cellSettingTable.back();
};

// A quantity from a cell with its first-order esd.
struct CellQuantity {
    double value = 0.0;
    double sigma = 0.0;
};

/// The covariance of the cell's six parameters, with the ties of its setting.
CellCovariance covarianceOf(const MeasuredCell& cell);

/// The cell's volume and its esd.
CellQuantity volumeOf(const MeasuredCell& cell);

/// An edge or angle of the cell with its esd: the quantity an axial fit takes of a point.
CellQuantity cellParameterQuantity(const MeasuredCell& cell, CellParameter parameter);

/// The spacing d(hkl) with its esd.
CellQuantity dSpacingOf(const MeasuredCell& cell, const Eigen::Vector3d& hkl);

// How to read a file's cells.
struct CellReadOptions {
    // The crystal system; without one, it is read from the header's columns and the angles.
    std::optional<CrystalSystem> system;
    // Header names for columns, --columns a=acell: the column's header text is the second.
    std::vector<std::pair<CellColumn, std::string>> columnNames;
};

// The crystal system of a file's cells and where it came from.
struct CellSource {
    const CellSetting* setting = nullptr;
    bool fromOption = false;            // --system, or the header's columns and angles
    std::vector<CellParameter> columns; // the parameters the header has columns for
    bool volumesFromCells = false;      // the file has no V column: V comes from each cell
};

/// "tetragonal, from the columns a, c", "monoclinic (unique axis b), from --system".
std::string cellSourceText(const CellSource& source);

// The numbers of one row's cell columns, by CellColumn (cellColumnCount of them): nothing where
// the cell is empty or the table has no such column.
using CellRowValues = std::vector<std::optional<double>>;

// Where each cell column is in a table's header, by CellColumn; -1 where it has none.
using CellLayout = std::array<int, cellColumnCount>;

/// The layout of a header's cell columns, by the canonical names or those of `options`.
/// `taken` names the header cells (0-based) that other columns read, which no cell column may
/// read too. Fails on such a cell, on a name mapped twice or missing, on a sigma without any
/// cell parameter, and on --system without cell columns.
std::optional<CellLayout> cellLayoutOf(const std::vector<std::string>& header,
                                       const CellReadOptions& options,
                                       const std::vector<std::pair<int, std::string_view>>& taken,
                                       TableReadError& error);

/// The numbers of a row's cell columns. Fails, with the column (1-based) and reason, on a text
/// that is not a number.
std::optional<CellRowValues> readCellRow(const RawTable::Row& row, const CellLayout& layout,
                                         TableReadError& error);

/// The crystal system of rows of cells, with `columns` the parameters the table has columns
/// for: that of `options.system`, on the axes the columns give, or the one the columns and the
/// rows' angles give (an angle at or beyond 0 or 180 degrees, or a negative sigma, tells nothing
/// of it). Fails, on the
/// header, when the columns lack one the system needs.
std::optional<CellSource> cellSourceOf(const std::vector<CellParameter>& columns,
                                       const std::vector<CellRowValues>& rows,
                                       const CellReadOptions& options, TableReadError& error);

// A row's cell, or why it has none and the column to blame.
struct RowCell {
    std::optional<MeasuredCell> cell;
    std::string problem; // "the edge c 0 is not above 0"; a missing one "no c, which ... needs"
    CellColumn column = CellColumn::A;
    bool missing = false;  // a free parameter is missing
    bool symmetry = false; // the row breaks the symmetry: another crystal system may take it
};

/// The cell of a row's numbers in a setting, the values its ties set filled in. Fails when a
/// sigma is negative, a free parameter is missing, an edge is not above 0, an angle lies at or
/// beyond 0 or 180 degrees, the angles close no volume, or the row breaks the setting's symmetry.
RowCell cellOfRow(const CellRowValues& values, const CellSetting& setting);

// The cells of a table's rows.
struct CellTable {
    std::optional<CellSource> source; // nothing when the header has no cell column
    CellLayout layout{};
    std::vector<MeasuredCell> cells; // one for each row of the table, when it has cells
};

/// Whether a header names a cell column, by the canonical names or those of `options`.
bool hasCellColumns(const std::vector<std::string>& header, const CellReadOptions& options);

/// The cells of every row of a table, by cellLayoutOf, cellSourceOf and cellOfRow. Fails on the
/// first problem of the header or a row, with the line, the column (1-based) and a reason
/// naming the row, or on the header's line.
std::optional<CellTable> readCellTable(const RawTable& table, const CellReadOptions& options,
                                       const std::vector<std::pair<int, std::string_view>>& taken,
                                       TableReadError& error);

/// The warning about the rows (1 for the first) whose V, as the file gives it, lies more than
/// 3 sigma from the volume of their cell; nothing when there are none.
std::optional<std::string> cellVolumeWarning(const std::vector<std::size_t>& rows);

/// Whether a file's V and sigV disagree with the cell's volume and its esd by more than 3 sigma
/// of their difference (never where neither has an esd).
bool volumeDisagrees(double V, double sigmaV, const CellQuantity& cellVolume);

} // namespace isoberg
