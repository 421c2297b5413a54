#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The data of the fit window as the user typed it: every cell is kept as text, so nothing typed
// is lost, and each row is read on its own. A row that does not read is left out of the fit and
// says why; a blank row is simply not a point yet.
namespace isoberg::fitgui {

// The data columns, in the order the table shows them.
enum class Column : std::size_t { P, SigP, V, SigV, T };
inline constexpr std::size_t dataColumnCount = 5;

/// The name of a column in files and headers: "P", "sigP", "V", "sigV", "T".
std::string_view columnName(Column column);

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
};

/// Reads one row: P and V are needed, V above 0, the sigmas not negative.
RowReading readRow(const DataRow& row);

/// Splits a block pasted from the clipboard into rows of fields. A block with a tab in it comes
/// from a spreadsheet: fields are separated by tabs only, so a comma inside a field can only be a
/// decimal comma, and "1,5" reads as 1.5. Without tabs, a block with semicolons is the CSV of a
/// decimal-comma desktop (semicolons separate, commas are decimals); otherwise commas, or else
/// blanks, separate the fields. Empty lines are dropped.
std::vector<std::vector<std::string>> splitPastedBlock(std::string_view text);

/// The columns a first pasted line names when every field of it is a column name.
std::optional<std::vector<Column>> headerColumns(const std::vector<std::string>& fields);

} // namespace isoberg::fitgui
