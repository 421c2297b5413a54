#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text format that measured and computed data share: a header row naming the columns,
// comment lines, and rows of numbers split at commas or blanks. P-V data and E-V data read
// their files through these functions with their own sets of columns.
namespace isoberg {

// Why a text could not be read: a one-line message, with the place where it applies (0 when
// it applies to no single line or column).
struct TableReadError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;
    // The header lacks a column that other names could stand for: each program says how its
    // user maps names.
    bool columnMissing = false;
    // A gauge column needs a scale, which each program takes its own way.
    bool scaleMissing = false;
    // The rows are at more than one temperature: each program says how its user picks the rows
    // of one or fits them all over temperature.
    bool temperaturesMixed = false;
};

// The text split into cells: the header row's names and every data row's fields, with their
// line numbers. Comment lines ("#") and blank lines are skipped; a line holding a comma is
// split at commas, any other at runs of blanks and tabs.
struct RawTable {
    std::vector<std::string> header;
    struct Row {
        std::vector<std::string> cells;
        std::size_t line = 0;
    };
    std::vector<Row> rows;
    std::vector<std::string> comments; // the comment lines' text after '#'
};

/// Splits a text into its header and rows (the first line that is neither blank nor a comment
/// is the header; a UTF-8 byte-order mark before it is skipped). Never fails: an empty text
/// gives an empty table.
RawTable splitTable(std::string_view text);

/// Places a problem of the header's layout in `text`: on the header's line when it names a
/// column of the header or no line at all.
void placeOnHeader(std::string_view text, TableReadError& error);

// A header cell as its name and the unit in brackets or parentheses after it ("P (GPa)").
struct HeaderName {
    std::string_view name;
    std::string_view unit;
};
HeaderName splitHeaderName(std::string_view cell);

// What a column of a data set is to its reader.
enum class ColumnRole {
    Required, // every row has a number in it
    Optional, // an empty or missing cell means "not given" (a sigma: the value is exact)
    Use,      // 1 or 0: the row is used or left out; an empty cell means used
};

struct ColumnSpec {
    std::string_view name; // canonical header name: "P", "sigE"
    ColumnRole role = ColumnRole::Required;
    bool inHeader = true; // the header must name it (others may be absent from the file)
};

/// Where each column is in the header, -1 where the header has none: by the canonical names
/// (without regard to case, a unit after a name ignored) or by the names `mapped` gives for
/// some (column index, header name). Fails when a column the header must have is missing, a
/// name is given twice, or a mapped name is not in the header.
std::optional<std::vector<int>>
layoutOfColumns(const std::vector<std::string>& header, const std::vector<ColumnSpec>& columns,
                const std::vector<std::pair<std::size_t, std::string>>& mapped,
                TableReadError& error);

/// The numbers of one row by the layout, nothing where a column is absent or an optional
/// cell empty; a use column gives 1 or 0. Fails, with the column (1-based) and reason, on a
/// missing required field, a text that is not a number, or a use that is neither 0 nor 1.
std::optional<std::vector<std::optional<double>>>
readRowCells(const RawTable::Row& row, const std::vector<ColumnSpec>& columns,
             const std::vector<int>& layout, TableReadError& error);

/// The problem of a file's `rows` data rows: excluded rows (1 for the first row) beyond them,
/// or none at all.
std::optional<TableReadError> dataRowsProblem(const std::set<std::size_t>& excluded,
                                              std::size_t rows);

/// Where a problem lies, as a one-line message names it: the source of the text ("standard
/// input" for "-"), then ", line N" and ", column M" where the problem has them.
std::string placeOfProblem(std::string_view source, const TableReadError& error);

/// The unit the header gives after a column's name ("V (A^3)" gives "A^3"), or empty.
std::string headerUnit(const RawTable& table, std::string_view name);

} // namespace isoberg
