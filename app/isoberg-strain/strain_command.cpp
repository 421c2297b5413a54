#include "strain_command.h"

#include "cli/command_frame.h"
#include "fit/cell_data.h"
#include "fit/data_table.h"
#include "model/number_text.h"

#include "engine/cell_strain.h"
#include "engine/unit_cell.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace isoberg {

namespace {

using cli::splitList;

using cli::optionProblem;
using Json = nlohmann::ordered_json;

constexpr std::string_view programName = "isoberg-strain";

// Significant digits of the text table's tensor components and of the frame's matrix; the
// directions' components and angles are given to fixed decimals.
constexpr int tensorDigits = 6;
constexpr int matrixDigits = 10;
constexpr int directionDecimals = 4;
constexpr int angleDecimals = 2;
// Principal values closer than this, relative to the largest, are taken as equal.
constexpr double equalValues = 1e-12;

enum class Opt : std::size_t {
    ReferenceRow,
    Reference,
    Measure,
    System,
    Columns,
    Format,
    Header,
    Count
};
constexpr std::size_t optionCount = static_cast<std::size_t>(Opt::Count);

struct OptionSpec {
    const char* name;
    const char* typeName; // nullptr for a flag
    const char* help;
};

constexpr std::array<OptionSpec, optionCount> optionSpecs{{
    {"--reference-row", "N", "the data row of the reference cell [default: 1, the first]"},
    {"--reference", "a,b,c,alpha,beta,gamma", "the reference cell, exact (A and degrees)"},
    {"--measure", "NAME", "lagrangian, eulerian or infinitesimal [default: lagrangian]"},
    {"--system", "NAME",
     "the crystal system of the cells: cubic, tetragonal, hexagonal, trigonal, orthorhombic, "
     "monoclinic, triclinic [default: from the columns]"},
    {"--columns", "MAP", "header names of columns: a=acell,c=ccell,P=press,..."},
    {"--format", "FORMAT", "output: table, csv or json [default: table]"},
    {"--header", nullptr, "CSV starts with the table's # lines"},
}};

using GivenOptions = std::array<std::optional<std::string>, optionCount>;

const std::optional<std::string>& valueOf(const GivenOptions& given, Opt option) {
    return given[static_cast<std::size_t>(option)];
}

std::string helpFooter() {
    return R"help(Examples:
  isoberg-strain stishovite_cell.csv
  isoberg-strain --reference-row 3 --measure eulerian --format json cells.csv
  isoberg-strain --reference 4.1776,4.1776,2.6652,90,90,90 --system tetragonal cells.csv

Data: a text file, or - for standard input, in the format of isoberg-fit: comma- or
blank-separated columns, # comment lines, and a header row naming the cell's columns a, b, c,
alpha, beta, gamma (A and degrees) with siga, sigb, sigc, sigAlpha, sigBeta, sigGamma, and P
and T where the file has them (shown beside each row). The crystal system (--system) fills in
what its symmetry ties; without it, it comes from the columns: a alone is cubic (rhombohedral
with an oblique alpha), a and c tetragonal (hexagonal where gamma is 120), a, b and c
orthorhombic, monoclinic with one oblique angle, triclinic with more.

Strain: with A0 and A the reference cell's and a cell's vectors as the columns of their
Cartesian matrices, the deformation gradient is F = A A0^-1 and
  lagrangian     E   = (F^T F - I)/2         in the reference cell's frame
  eulerian       e   = (I - F^-T F^-1)/2     in each cell's own frame
  infinitesimal  eps = (F + F^T)/2 - I       in the reference cell's frame.
Each frame is Cartesian with Z along the cell's c, X along a* and Y = Z x X (right-handed); the
output gives the reference cell's matrix A0 (the JSON each cell's A too). The principal values
of E and e do not depend on the frames; those of eps do where a frame turns with its cell (an
angle that changes). Every row gives the tensor, its principal values in ascending order with
their esd's, their directions as unit vectors with their angles to a, b and c (of the cell
whose frame the tensor is in), and the volume strain V/V0 - 1 with its esd. The esd's are
propagated to first order from the cell esd's of the reference row and of each row, taken as
independent; a reference given by --reference is exact.

Output: --format table (principal strains with esd's as -0.00152(12), then the tensors, then
the directions), csv (one line a row: row, P, T, the principal values and their sigmas, the
volume strain, the tensor's components 11, 22, 33, 23, 13, 12, the three directions and their
angles; --header adds the table's # lines first) or json.

Exit status: 0 done; 1 standard output could not be written; 2 bad input (an angle at or
beyond 0 or 180 degrees, a cell whose volume is not real, a symmetry a row breaks, a negative
sigma, a reference row that is not in the file), told in one line on standard error with
nothing written on standard output.)help";
}

// A number the row gives in a column of its own (P, T); nothing where it has none.
struct LabelColumns {
    std::vector<int> layout; // P, T
    std::vector<std::array<std::optional<double>, 2>> values;
};

const std::vector<ColumnSpec>& labelSpecs() {
    static const std::vector<ColumnSpec> specs{{"P", ColumnRole::Optional, false},
                                               {"T", ColumnRole::Optional, false}};
    return specs;
}

struct Settings {
    StrainMeasure measure = StrainMeasure::Lagrangian;
    std::string format = "table";
    bool header = false;
    std::optional<std::size_t> referenceRow;
    std::optional<CellParameters> referenceCell;
    CellReadOptions cells;
    std::vector<std::pair<std::size_t, std::string>> labelNames;
};

std::optional<std::size_t> rowNumber(std::string_view text) {
    std::size_t row = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), row);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || row == 0) {
        return std::nullopt;
    }
    return row;
}

std::optional<std::string> readSettings(const GivenOptions& given, Settings& settings) {
    if (const auto& text = valueOf(given, Opt::Measure)) {
        const auto measure = strainMeasureFromName(*text);
        if (!measure) {
            return optionProblem("--measure", "unknown measure " + quotedText(*text) +
                                                  " (use lagrangian, eulerian or infinitesimal)");
        }
        settings.measure = *measure;
    }
    if (const auto& text = valueOf(given, Opt::Format)) {
        if (*text != "table" && *text != "csv" && *text != "json") {
            return optionProblem("--format", "unknown format " + quotedText(*text) +
                                                 " (use table, csv or json)");
        }
        settings.format = *text;
    }
    settings.header = valueOf(given, Opt::Header).has_value();
    if (settings.header && settings.format != "csv") {
        return optionProblem("--header", "is for --format csv");
    }
    const auto& row = valueOf(given, Opt::ReferenceRow);
    const auto& cell = valueOf(given, Opt::Reference);
    if (row && cell) {
        return optionProblem("--reference", "give the reference cell or --reference-row, not both");
    }
    if (row) {
        settings.referenceRow = rowNumber(*row);
        if (!settings.referenceRow) {
            return optionProblem("--reference-row",
                                 quotedText(*row) + " is not a row number (1 for the first row)");
        }
    }
    if (cell) {
        const std::vector<std::string_view> items = splitList(*cell);
        if (items.size() != cellParameterCount) {
            return optionProblem("--reference", "give six numbers a,b,c,alpha,beta,gamma, not " +
                                                    std::to_string(items.size()));
        }
        CellParameters reference;
        for (std::size_t i = 0; i < cellParameterCount; ++i) {
            const Result<double> number = numberFromText(items[i]);
            if (!number) {
                return optionProblem("--reference",
                                     std::string(cellParameterName(allCellParameters[i])) + ": " +
                                         number.problem().text);
            }
            cellParameterOf(reference, allCellParameters[i]) = *number;
        }
        if (const auto fault = cellFault(reference)) {
            return optionProblem("--reference", cellFaultText(reference, *fault));
        }
        settings.referenceCell = reference;
    }
    if (const auto& text = valueOf(given, Opt::System)) {
        settings.cells.system = crystalSystemFromName(*text);
        if (!settings.cells.system) {
            return optionProblem("--system", "unknown crystal system " + quotedText(*text) +
                                                 " (use cubic, tetragonal, hexagonal, trigonal, "
                                                 "orthorhombic, monoclinic or triclinic)");
        }
    }
    if (const auto& text = valueOf(given, Opt::Columns)) {
        for (const std::string_view item : splitList(*text)) {
            const std::size_t equals = item.find('=');
            if (equals == std::string_view::npos || equals == 0 || equals + 1 == item.size()) {
                return optionProblem("--columns", quotedText(item) + " is not name=value");
            }
            const std::string_view name = item.substr(0, equals);
            const std::string header(item.substr(equals + 1));
            if (const auto column = cellColumnFromName(name)) {
                settings.cells.columnNames.emplace_back(*column, header);
            } else if (equalsIgnoringCase(name, "P") || equalsIgnoringCase(name, "T")) {
                settings.labelNames.emplace_back(equalsIgnoringCase(name, "P") ? 0U : 1U, header);
            } else {
                return optionProblem("--columns",
                                     "unknown column " + quotedText(name) +
                                         " (use a, b, c, alpha, beta, gamma, siga, sigb, sigc, "
                                         "sigAlpha, sigBeta, sigGamma, P or T)");
            }
        }
    }
    return std::nullopt;
}

std::string placeOf(const std::string& file, const TableReadError& error) {
    std::string place = file == "-" ? "standard input" : file;
    if (error.line > 0) {
        place += ", line " + std::to_string(error.line);
    }
    if (error.column > 0) {
        place += ", column " + std::to_string(error.column);
    }
    return place + ": " + error.message +
           (error.columnMissing ? "; --columns maps other names" : "");
}

// The cells of a file with the P and T of each row.
struct StrainData {
    RawTable table;
    CellTable cells;
    LabelColumns labels;
};

std::optional<StrainData> readData(std::string_view text, const Settings& settings,
                                   TableReadError& error) {
    StrainData data;
    data.table = splitTable(text);
    if (data.table.header.empty()) {
        error = {"no header row: the file holds no data", 0, 0};
        return std::nullopt;
    }
    auto labels = layoutOfColumns(data.table.header, labelSpecs(), settings.labelNames, error);
    if (!labels) {
        placeOnHeader(text, error);
        return std::nullopt;
    }
    data.labels.layout = *labels;
    const std::vector<std::pair<int, std::string_view>> taken{{(*labels)[0], "P"},
                                                              {(*labels)[1], "T"}};
    auto cells = readCellTable(data.table, settings.cells, taken, error);
    if (!cells) {
        if (error.line == 0) {
            placeOnHeader(text, error);
        }
        return std::nullopt;
    }
    if (data.table.rows.empty()) {
        error = {"the file has a header but no data rows", 0, 0};
        return std::nullopt;
    }
    if (!cells->source) {
        error = {"the header has no cell columns (a, b, c, alpha, beta, gamma)", 0, 0, true};
        placeOnHeader(text, error);
        return std::nullopt;
    }
    data.cells = std::move(*cells);
    for (const RawTable::Row& row : data.table.rows) {
        const auto values = readRowCells(row, labelSpecs(), data.labels.layout, error);
        if (!values) {
            return std::nullopt;
        }
        data.labels.values.push_back({(*values)[0], (*values)[1]});
    }
    return data;
}

// One row's strain.
struct StrainRow {
    std::size_t row;
    std::optional<double> P;
    std::optional<double> T;
    CellParameters cell;
    Eigen::Matrix3d A;
    CellStrain strain;
};

bool equalPrincipalValues(const CellStrain& strain) {
    const Eigen::Vector3d& v = strain.principal.values;
    const double scale = v.cwiseAbs().maxCoeff();
    return scale > 0.0 &&
           (v[1] - v[0] <= equalValues * scale || v[2] - v[1] <= equalValues * scale);
}

// A component of a tensor as text: exact zeros without a sign.
double unsigned0(double x) {
    return x + 0.0;
}

std::string valueText(double value, double sigma) {
    return sigma > 0.0 ? esdNotation(unsigned0(value), sigma)
                       : roundedText(unsigned0(value), tensorDigits);
}

std::string cellText(const CellParameters& cell, const std::optional<CellParameters>& esd) {
    std::string text;
    for (const CellParameter parameter : allCellParameters) {
        text +=
            (text.empty() ? "" : ", ") + std::string(cellParameterName(parameter)) + " " +
            (esd ? esdNotation(cellParameterOf(cell, parameter), cellParameterOf(*esd, parameter))
                 : shortestText(cellParameterOf(cell, parameter)));
    }
    return text;
}

// The lines that say what the numbers are: the measure, the cells, the reference, the frame and
// the notes.
std::vector<std::string> headerLines(const Settings& settings, const StrainData& data,
                                     const StrainReference& reference,
                                     const std::optional<MeasuredCell>& referenceCell,
                                     const std::vector<StrainRow>& rows) {
    const StrainMeasureInfo& info = strainMeasureInfo(settings.measure);
    std::vector<std::string> lines;
    lines.push_back(std::string(info.label) + " strain " + std::string(info.formula) +
                    ", F = A A0^-1 (the cell vectors as the columns of A)");
    lines.emplace_back("cells: " + cellSourceText(*data.cells.source));
    lines.push_back("reference: " +
                    (referenceCell
                         ? "row " + std::to_string(*settings.referenceRow) + " (" +
                               cellText(referenceCell->cell, referenceCell->esd) + ")"
                         : "given (" + cellText(reference.cell, std::nullopt) + "), exact"));
    lines.push_back("frame: Cartesian, Z along c, X along a*, Y = Z x X (right-handed), of " +
                    std::string(info.inReferenceFrame ? "the reference cell"
                                                      : "each cell (the JSON gives each A)"));
    lines.emplace_back("the reference cell's vectors as the columns of A0:");
    std::array<std::string, 9> numbers;
    std::size_t width = 0;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        numbers[k] = roundedText(unsigned0(reference.A0(static_cast<Eigen::Index>(k / 3),
                                                        static_cast<Eigen::Index>(k % 3))),
                                 matrixDigits);
        width = std::max(width, numbers[k].size());
    }
    for (std::size_t i = 0; i < 3; ++i) {
        std::string line = "  [";
        for (std::size_t j = 0; j < 3; ++j) {
            numbers[3 * i + j].resize(width, ' ');
            line += " " + numbers[3 * i + j];
        }
        lines.push_back(line + " ]");
    }
    lines.emplace_back("esd's: first order from the cell esd's, the reference's and each row's "
                       "taken as independent");
    lines.emplace_back("directions: unit vectors, each turned so that its largest component is "
                       "positive");
    if (settings.measure == StrainMeasure::Infinitesimal) {
        lines.emplace_back("note: eps keeps the rotation F carries: each cell is in its own frame, "
                           "which turns with the cell where an angle changes, and then eps and its "
                           "principal values depend on that choice (E and e do not)");
    } else {
        lines.push_back("note: the principal values of " + std::string(info.symbol) +
                        " do not depend on the Cartesian frames of the cells");
    }
    std::string equal;
    std::size_t equalRows = 0;
    for (const StrainRow& row : rows) {
        if (equalPrincipalValues(row.strain)) {
            equal += (equalRows++ == 0 ? "" : ", ") + std::to_string(row.row);
        }
    }
    if (equalRows > 0) {
        lines.push_back("note: equal principal values in " +
                        (equalRows == 1   ? "row " + equal
                         : equalRows <= 5 ? "rows " + equal
                                          : std::to_string(equalRows) + " of " +
                                                std::to_string(rows.size()) + " rows") +
                        ": the directions of equal values are any in the plane or space they "
                        "span; those given are one choice");
    }
    return lines;
}

std::string symbolOf(const Settings& settings) {
    return std::string(strainMeasureInfo(settings.measure).symbol);
}

// A text table: its columns padded to the widest cell, two blanks apart.
std::string alignedTable(const std::vector<std::vector<std::string>>& cells) {
    std::vector<std::size_t> widths;
    for (const auto& row : cells) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t j = 0; j < row.size(); ++j) {
            widths[j] = std::max(widths[j], row[j].size());
        }
    }
    std::string text;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t j = 0; j < row.size(); ++j) {
            line += row[j];
            if (j + 1 < row.size()) {
                line += std::string(widths[j] - row[j].size() + 2, ' ');
            }
        }
        text += line + "\n";
    }
    return text;
}

std::vector<std::string> labelHeads(const StrainData& data) {
    std::vector<std::string> heads{"row"};
    if (data.labels.layout[0] >= 0) {
        heads.emplace_back("P");
    }
    if (data.labels.layout[1] >= 0) {
        heads.emplace_back("T");
    }
    return heads;
}

std::vector<std::string> labelCells(const StrainData& data, const StrainRow& row, bool shortest) {
    std::vector<std::string> cells{std::to_string(row.row)};
    for (const auto& [index, value] :
         {std::pair{data.labels.layout[0], row.P}, std::pair{data.labels.layout[1], row.T}}) {
        if (index >= 0) {
            cells.push_back(value ? shortestText(*value) : std::string(shortest ? "" : "-"));
        }
    }
    return cells;
}

constexpr std::array<std::pair<int, int>, 6> voigtPairs{
    {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}};

std::string tableOutput(const Settings& settings, const StrainData& data,
                        const std::vector<std::string>& header,
                        const std::vector<StrainRow>& rows) {
    const std::string s = symbolOf(settings);
    std::string text;
    for (const std::string& line : header) {
        text += "# " + line + "\n";
    }
    std::vector<std::vector<std::string>> principal{labelHeads(data)};
    for (const char* suffix : {"1", "2", "3"}) {
        principal.front().push_back(s + suffix);
    }
    principal.front().emplace_back("V/V0-1");
    std::vector<std::vector<std::string>> tensors{labelHeads(data)};
    for (const auto& [i, j] : voigtPairs) {
        tensors.front().push_back(s + std::to_string(i + 1) + std::to_string(j + 1));
    }
    std::vector<std::vector<std::string>> directions{labelHeads(data)};
    for (const char* head : {"axis", "x", "y", "z", "to a", "to b", "to c"}) {
        directions.front().emplace_back(head);
    }
    for (const StrainRow& row : rows) {
        const CellStrain& strain = row.strain;
        std::vector<std::string> line = labelCells(data, row, false);
        for (Eigen::Index i = 0; i < 3; ++i) {
            line.push_back(valueText(strain.principal.values[i], strain.sigmaPrincipal[i]));
        }
        line.push_back(valueText(strain.volumeStrain, strain.sigmaVolumeStrain));
        principal.push_back(std::move(line));
        std::vector<std::string> tensor = labelCells(data, row, false);
        for (const auto& [i, j] : voigtPairs) {
            tensor.push_back(roundedText(unsigned0(strain.tensor(i, j)), tensorDigits));
        }
        tensors.push_back(std::move(tensor));
        for (Eigen::Index i = 0; i < 3; ++i) {
            std::vector<std::string> direction = labelCells(data, row, false);
            direction.push_back(s + std::to_string(i + 1));
            for (Eigen::Index k = 0; k < 3; ++k) {
                direction.push_back(
                    fixedText(unsigned0(strain.principal.directions(k, i)), directionDecimals));
            }
            for (Eigen::Index k = 0; k < 3; ++k) {
                direction.push_back(fixedText(strain.anglesToAxes(i, k), angleDecimals));
            }
            directions.push_back(std::move(direction));
        }
    }
    text += "\nprincipal strains (ascending) and the volume strain, value(esd)\n" +
            alignedTable(principal);
    text += "\ntensor components in the frame (1 = X, 2 = Y, 3 = Z)\n" + alignedTable(tensors);
    text += "\nprincipal directions (unit vectors in the frame) and their angles to a, b, c in "
            "degrees\n" +
            alignedTable(directions);
    return text;
}

std::string csvOutput(const Settings& settings, const StrainData& data,
                      const std::vector<std::string>& header, const std::vector<StrainRow>& rows) {
    const std::string s = symbolOf(settings);
    std::string text;
    if (settings.header) {
        for (const std::string& line : header) {
            text += "# " + line + "\n";
        }
    }
    std::vector<std::string> heads = labelHeads(data);
    for (const char* i : {"1", "2", "3"}) {
        heads.push_back(s + i);
        heads.push_back("sig" + s + i);
    }
    heads.emplace_back("volume_strain");
    heads.emplace_back("sig_volume_strain");
    for (const auto& [i, j] : voigtPairs) {
        heads.push_back(s + std::to_string(i + 1) + std::to_string(j + 1));
    }
    for (const char* i : {"1", "2", "3"}) {
        for (const char* part : {"x", "y", "z", "_to_a", "_to_b", "_to_c"}) {
            heads.push_back(std::string("d") + i + part);
        }
    }
    const auto line = [](const std::vector<std::string>& cells) {
        std::string joined;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            joined += (i == 0 ? "" : ",") + cells[i];
        }
        return joined + "\n";
    };
    text += line(heads);
    for (const StrainRow& row : rows) {
        const CellStrain& strain = row.strain;
        std::vector<std::string> cells = labelCells(data, row, true);
        for (Eigen::Index i = 0; i < 3; ++i) {
            cells.push_back(shortestText(unsigned0(strain.principal.values[i])));
            cells.push_back(shortestText(strain.sigmaPrincipal[i]));
        }
        cells.push_back(shortestText(unsigned0(strain.volumeStrain)));
        cells.push_back(shortestText(strain.sigmaVolumeStrain));
        for (const auto& [i, j] : voigtPairs) {
            cells.push_back(shortestText(unsigned0(strain.tensor(i, j))));
        }
        for (Eigen::Index i = 0; i < 3; ++i) {
            for (Eigen::Index k = 0; k < 3; ++k) {
                cells.push_back(shortestText(unsigned0(strain.principal.directions(k, i))));
            }
            for (Eigen::Index k = 0; k < 3; ++k) {
                cells.push_back(shortestText(strain.anglesToAxes(i, k)));
            }
        }
        text += line(cells);
    }
    return text;
}

Json matrixJson(const Eigen::Matrix3d& m) {
    Json rows = Json::array();
    for (Eigen::Index i = 0; i < 3; ++i) {
        rows.push_back({unsigned0(m(i, 0)), unsigned0(m(i, 1)), unsigned0(m(i, 2))});
    }
    return rows;
}

Json cellJson(const CellParameters& cell) {
    Json object = Json::object();
    for (const CellParameter parameter : allCellParameters) {
        object[std::string(cellParameterName(parameter))] = cellParameterOf(cell, parameter);
    }
    return object;
}

std::string jsonOutput(const Settings& settings, const StrainData& data,
                       const std::vector<std::string>& header, const StrainReference& reference,
                       const std::optional<MeasuredCell>& referenceCell,
                       const std::vector<StrainRow>& rows) {
    const StrainMeasureInfo& info = strainMeasureInfo(settings.measure);
    const CellSetting& setting = *data.cells.source->setting;
    Json document = Json::object();
    document["measure"] = std::string(info.name);
    document["formula"] = std::string(info.formula);
    document["deformation_gradient"] = "F = A A0^-1, the cell vectors as the columns of A";
    document["frame"] = {{"axes", "Z along c, X along a*, Y = Z x X (right-handed)"},
                         {"of", info.inReferenceFrame ? "reference" : "each cell"},
                         {"reference_matrix", matrixJson(reference.A0)}};
    document["cells"] = {{"system", std::string(crystalSystemName(setting.system))},
                         {"axes", std::string(setting.axes)},
                         {"system_from", data.cells.source->fromOption ? "option" : "columns"}};
    Json referenceJson = Json::object();
    referenceJson["row"] = referenceCell ? Json(*settings.referenceRow) : Json(nullptr);
    referenceJson["cell"] = cellJson(reference.cell);
    referenceJson["sigma"] = referenceCell ? cellJson(referenceCell->esd) : Json(nullptr);
    document["reference"] = referenceJson;
    Json notes = Json::array();
    for (const std::string& line : header) {
        if (line.starts_with("note: ")) {
            notes.push_back(line.substr(6));
        }
    }
    document["notes"] = notes;
    Json list = Json::array();
    for (const StrainRow& row : rows) {
        const CellStrain& strain = row.strain;
        Json item = Json::object();
        item["row"] = row.row;
        if (data.labels.layout[0] >= 0) {
            item["P"] = row.P ? Json(*row.P) : Json(nullptr);
        }
        if (data.labels.layout[1] >= 0) {
            item["T"] = row.T ? Json(*row.T) : Json(nullptr);
        }
        item["cell"] = cellJson(row.cell);
        item["cell_matrix"] = matrixJson(row.A);
        item["tensor"] = matrixJson(strain.tensor);
        item["principal"] = {unsigned0(strain.principal.values[0]),
                             unsigned0(strain.principal.values[1]),
                             unsigned0(strain.principal.values[2])};
        item["sigma_principal"] = {strain.sigmaPrincipal[0], strain.sigmaPrincipal[1],
                                   strain.sigmaPrincipal[2]};
        item["directions"] = matrixJson(strain.principal.directions.transpose());
        item["angles_to_axes"] = matrixJson(strain.anglesToAxes);
        item["volume_strain"] = unsigned0(strain.volumeStrain);
        item["sigma_volume_strain"] = strain.sigmaVolumeStrain;
        list.push_back(std::move(item));
    }
    document["rows"] = std::move(list);
    return document.dump(2) + "\n";
}

} // namespace

int runStrainCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    cli::CommandFrame frame(programName,
                            "isoberg-strain: the finite strain from a reference unit cell to each "
                            "cell of a data file (Lagrangian, Eulerian or infinitesimal), with its "
                            "principal strains, their directions and esd's, and the volume strain.",
                            ISOBERG_STRAIN_VERSION, helpFooter());
    GivenOptions given;
    std::string file;
    frame.app()
        .add_option("FILE", file, "Data file of cells, or - for standard input")
        ->required()
        ->type_name("FILE");
    for (std::size_t i = 0; i < optionCount; ++i) {
        frame.addOption(optionSpecs[i].name, optionSpecs[i].typeName, optionSpecs[i].help,
                        given[i]);
    }
    frame.collectRepeats();
    if (const auto status =
            frame.parse(argc, argv, out, err, "no data file: give FILE, or - for standard input")) {
        return *status;
    }
    std::optional<std::string> problem = frame.extrasProblem("one data file is read");
    if (!problem) {
        problem = frame.readValues();
    }
    Settings settings;
    if (!problem) {
        problem = readSettings(given, settings);
    }
    if (problem) {
        return frame.fail(err, cli::exitBadInput, *problem);
    }
    std::string text;
    if (const auto reason = cli::readFileOrInput(file, in, text)) {
        return frame.fail(err, cli::exitBadInput, *reason);
    }
    TableReadError readError;
    const auto data = readData(text, settings, readError);
    if (!data) {
        return frame.fail(err, cli::exitBadInput, placeOf(file, readError));
    }
    const std::size_t rowCount = data->cells.cells.size();
    std::optional<MeasuredCell> referenceCell;
    StrainReference reference;
    if (settings.referenceCell) {
        reference = strainReference(*settings.referenceCell, CellCovariance::Zero());
    } else {
        const std::size_t row = settings.referenceRow.value_or(1);
        if (row > rowCount) {
            return frame.fail(
                err, cli::exitBadInput,
                optionProblem("--reference-row", std::to_string(row) +
                                                     " is not a row of the data, which have " +
                                                     std::to_string(rowCount) + " rows"));
        }
        settings.referenceRow = row;
        referenceCell = data->cells.cells[row - 1];
        reference = strainReference(referenceCell->cell, covarianceOf(*referenceCell));
    }
    // The reference row's own strain is exactly 0, its esd too: both cells are one measurement.
    StrainReference exact = reference;
    exact.covariance.setZero();
    std::vector<StrainRow> rows;
    for (std::size_t i = 0; i < rowCount; ++i) {
        const MeasuredCell& cell = data->cells.cells[i];
        const bool isReference = referenceCell && *settings.referenceRow == i + 1;
        StrainRow row{i + 1,
                      data->labels.values[i][0],
                      data->labels.values[i][1],
                      cell.cell,
                      cellMatrix(cell.cell),
                      isReference
                          ? cellStrain(exact, cell.cell, CellCovariance::Zero(), settings.measure)
                          : cellStrain(reference, cell.cell, covarianceOf(cell), settings.measure)};
        rows.push_back(std::move(row));
    }
    const std::vector<std::string> header =
        headerLines(settings, *data, reference, referenceCell, rows);
    const std::string output =
        settings.format == "json"
            ? jsonOutput(settings, *data, header, reference, referenceCell, rows)
        : settings.format == "csv" ? csvOutput(settings, *data, header, rows)
                                   : tableOutput(settings, *data, header, rows);
    out << output;
    out.flush();
    if (!out) {
        return frame.fail(err, cli::exitOutputFailed, "cannot write standard output");
    }
    return cli::exitDone;
}

} // namespace isoberg
