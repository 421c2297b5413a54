#pragma once

#include "data_sheet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How to read a data file whose columns are not named as the fit library names them: the
// delimiter, the decimal mark, which line is the header, what each column holds and the units.
// The import dialog shows and edits it; the window remembers it for files of the same header.
namespace isoberg::fitgui {

enum class Delimiter { Comma, Semicolon, Tab, Blanks };

struct ImportLayout {
    Delimiter delimiter = Delimiter::Comma;
    bool decimalComma = false;
    // The header among the lines that are neither blank nor comments: 0 for the first, none
    // for a file of numbers alone.
    std::optional<std::size_t> headerLine = 0;
    // What each of the file's columns holds (none: not read).
    std::vector<std::optional<Column>> roles;
    std::string pressureUnit, volumeUnit;
    bool operator==(const ImportLayout&) const = default;
};

/// The lines of a text that are neither blank nor comments ("#").
std::vector<std::string_view> dataLines(std::string_view text);

/// One line split by the layout's delimiter and decimal mark, each field trimmed (a decimal
/// comma made a point).
std::vector<std::string> splitLine(std::string_view line, const ImportLayout& layout);

/// The header's fields by the layout, or none.
std::vector<std::string> headerOf(std::string_view text, const ImportLayout& layout);

/// A first layout for a text: its delimiter (tabs, then semicolons, then commas, else blanks),
/// a decimal comma where semicolons or tabs separate fields that hold commas, a header when the
/// first line is not all numbers, and each column's role from its name: the fit library's names
/// (a cell's too) and words such as "Pressure", "Volume", "Temperature", with "sig", "err" or
/// "σ" for a sigma, and a cell's angles by their Greek letters.
ImportLayout guessLayout(std::string_view text);

/// The role of a column from its name, as guessLayout reads it.
std::optional<Column> roleOfName(std::string_view name);

/// Why the layout cannot be read (no V nor cell columns, no P or gauge, a role given twice), or
/// empty.
std::string layoutProblem(const ImportLayout& layout);

/// The rows of the text by the layout, for the table.
SheetBlock blockOfLayout(std::string_view text, const ImportLayout& layout);

/// Whether a file's header names computed energies (V and E, no P): an energy-volume file.
bool isEnergyVolumeHeader(const std::vector<std::string>& header);

} // namespace isoberg::fitgui
