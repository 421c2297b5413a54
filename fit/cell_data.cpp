#include "fit/cell_data.h"

#include "model/number_text.h"

#include <algorithm>
#include <cmath>

namespace isoberg {

namespace {

constexpr std::array<std::string_view, cellColumnCount> columnNames{
    "a",    "b",    "c",    "alpha",    "beta",    "gamma",
    "siga", "sigb", "sigc", "sigAlpha", "sigBeta", "sigGamma"};

// A file's V stands beside its cell's within this many sigma of their difference.
constexpr double volumeSigmas = 3.0;

// The rows a warning names before it only counts them.
constexpr std::size_t namedRows = 5;

std::size_t indexOf(CellParameter parameter) {
    return static_cast<std::size_t>(parameter);
}

const std::vector<ColumnSpec>& cellColumnSpecs() {
    static const std::vector<ColumnSpec> specs = [] {
        std::vector<ColumnSpec> columns;
        columns.reserve(columnNames.size());
        for (const std::string_view name : columnNames) {
            columns.push_back({name, ColumnRole::Optional, false});
        }
        return columns;
    }();
    return specs;
}

std::optional<double> valueIn(const CellRowValues& values, CellColumn column) {
    return values[static_cast<std::size_t>(column)];
}

// Within 3 sigma (or the last digits of a double) of a right angle, as brokenTie allows it.
bool rightAngle(double angle, double sigma) {
    CellParameters cell;
    CellParameters esd{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    cell.alpha = angle;
    esd.alpha = sigma;
    return !brokenTie(cell, esd, usualSetting(CrystalSystem::Orthorhombic)).has_value();
}

bool hexagonalAngle(double angle, double sigma) {
    CellParameters cell;
    CellParameters esd{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    cell.gamma = angle;
    esd.gamma = sigma;
    return !brokenTie(cell, esd, usualSetting(CrystalSystem::Hexagonal)).has_value();
}

// An angle a row gives that is an angle of a cell, between 0 and 180 degrees.
std::optional<double> angleIn(const CellRowValues& values, CellParameter angle) {
    const auto value = valueIn(values, valueColumnOf(angle));
    return value && *value > 0.0 && *value < 180.0 ? value : std::nullopt;
}

// The sigma a row gives an angle, 0 for none or one that is no sigma.
double angleSigmaIn(const CellRowValues& values, CellParameter angle) {
    return std::max(valueIn(values, sigmaColumnOf(angle)).value_or(0.0), 0.0);
}

// Whether an angle's column is oblique: some row gives it off a right angle.
bool oblique(const std::vector<CellRowValues>& rows, CellParameter angle) {
    return std::any_of(rows.begin(), rows.end(), [&](const CellRowValues& values) {
        const auto value = angleIn(values, angle);
        return value && !rightAngle(*value, angleSigmaIn(values, angle));
    });
}

std::string parameterList(const std::vector<CellParameter>& parameters) {
    std::string text;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        text += (i == 0                       ? ""
                 : i + 1 == parameters.size() ? " and "
                                              : ", ") +
                std::string(cellParameterName(parameters[i]));
    }
    return text;
}

std::vector<CellParameter> freeParametersOf(const CellSetting& setting) {
    std::vector<CellParameter> free;
    for (const CellParameter parameter : allCellParameters) {
        if (tieOf(setting, parameter) == CellTie::Free) {
            free.push_back(parameter);
        }
    }
    return free;
}

// "a cubic", "an orthorhombic".
std::string withArticle(const std::string& name) {
    return (name.front() == 'o' ? "an " : "a ") + name;
}

std::string settingName(const CellSetting& setting) {
    std::string name(crystalSystemName(setting.system));
    if (!setting.axes.empty()) {
        name += " (" + std::string(setting.axes) + ")";
    }
    return name;
}

const CellSetting& settingOf(CrystalSystem system, std::string_view axes) {
    return *std::find_if(cellSettingTable.begin(), cellSettingTable.end(),
                         [&](const CellSetting& setting) {
                             return setting.system == system && setting.axes == axes;
                         });
}

TableReadError headerProblem(std::string message) {
    TableReadError error{std::move(message), 0, 0};
    error.columnMissing = true;
    return error;
}

// The setting that --system names, on the axes the header's columns give.
std::optional<const CellSetting*> settingOfOption(CrystalSystem system,
                                                  const std::vector<bool>& has,
                                                  const std::vector<CellRowValues>& rows,
                                                  TableReadError& error) {
    const auto column = [&](CellParameter parameter) { return has[indexOf(parameter)]; };
    const std::string option = "--system " + std::string(crystalSystemName(system));
    if (system == CrystalSystem::Trigonal) {
        if (column(CellParameter::C)) {
            return &settingOf(system, "hexagonal axes");
        }
        if (column(CellParameter::Alpha)) {
            return &settingOf(system, "rhombohedral axes");
        }
        error = headerProblem(option + ": the header has neither c (hexagonal axes) nor alpha "
                                       "(rhombohedral axes)");
        return std::nullopt;
    }
    if (system == CrystalSystem::Monoclinic) {
        // The unique axis is that of the one oblique angle; b where the angles do not tell.
        const std::array<std::pair<CellParameter, std::string_view>, 3> uniques{{
            {CellParameter::Beta, "unique axis b"},
            {CellParameter::Gamma, "unique axis c"},
            {CellParameter::Alpha, "unique axis a"},
        }};
        for (const auto& [angle, axes] : uniques) {
            if (column(angle) && oblique(rows, angle)) {
                return &settingOf(system, axes);
            }
        }
        for (const auto& [angle, axes] : uniques) {
            if (column(angle)) {
                return &settingOf(system, axes);
            }
        }
        error = headerProblem(option + ": the header has no beta column (a monoclinic cell "
                                       "needs a, b, c and beta, or alpha or gamma for another "
                                       "unique axis)");
        return std::nullopt;
    }
    return &usualSetting(system);
}

// The setting the header's columns and the angles give: the edges' columns decide between the
// systems of one, two and three edges, and the angles among those.
std::optional<const CellSetting*> settingOfColumns(const std::vector<bool>& has,
                                                   const std::vector<CellRowValues>& rows,
                                                   TableReadError& error) {
    const auto column = [&](CellParameter parameter) { return has[indexOf(parameter)]; };
    if (!column(CellParameter::A)) {
        error = headerProblem("the header has cell columns but no a column");
        return std::nullopt;
    }
    if (column(CellParameter::B) && !column(CellParameter::C)) {
        error = headerProblem("the header has a cell's b but no c column (a cell with b is "
                              "orthorhombic or lower: it needs a, b and c)");
        return std::nullopt;
    }
    if (!column(CellParameter::C)) {
        return column(CellParameter::Alpha) && oblique(rows, CellParameter::Alpha)
                   ? &settingOf(CrystalSystem::Trigonal, "rhombohedral axes")
                   : &usualSetting(CrystalSystem::Cubic);
    }
    if (!column(CellParameter::B)) {
        // gamma = 120 on the first row that gives an angle gamma makes a and c hexagonal; a row
        // that breaks it is told.
        const auto first = std::find_if(rows.begin(), rows.end(), [](const CellRowValues& values) {
            return angleIn(values, CellParameter::Gamma).has_value();
        });
        return first != rows.end() && hexagonalAngle(*valueIn(*first, CellColumn::Gamma),
                                                     angleSigmaIn(*first, CellParameter::Gamma))
                   ? &usualSetting(CrystalSystem::Hexagonal)
                   : &usualSetting(CrystalSystem::Tetragonal);
    }
    std::vector<CellParameter> obliqueAngles;
    for (const CellParameter angle :
         {CellParameter::Alpha, CellParameter::Beta, CellParameter::Gamma}) {
        if (column(angle) && oblique(rows, angle)) {
            obliqueAngles.push_back(angle);
        }
    }
    if (obliqueAngles.empty()) {
        return &usualSetting(CrystalSystem::Orthorhombic);
    }
    if (obliqueAngles.size() > 1) {
        return &usualSetting(CrystalSystem::Triclinic);
    }
    switch (obliqueAngles.front()) {
    case CellParameter::Alpha:
        return &settingOf(CrystalSystem::Monoclinic, "unique axis a");
    case CellParameter::Gamma:
        return &settingOf(CrystalSystem::Monoclinic, "unique axis c");
    default:
        return &settingOf(CrystalSystem::Monoclinic, "unique axis b");
    }
}

} // namespace

std::string_view cellColumnName(CellColumn column) {
    return columnNames[static_cast<std::size_t>(column)];
}

std::optional<CellColumn> cellColumnFromName(std::string_view name) {
    const std::string_view bare = splitHeaderName(name).name;
    for (std::size_t i = 0; i < cellColumnCount; ++i) {
        if (equalsIgnoringCase(bare, columnNames[i])) {
            return static_cast<CellColumn>(i);
        }
    }
    return std::nullopt;
}

std::string cellFaultText(const CellParameters& cell, const CellFault& fault) {
    const std::string name(cellParameterName(fault.parameter));
    const std::string value = shortestText(cellParameterOf(cell, fault.parameter));
    switch (fault.kind) {
    case CellFaultKind::NotFinite:
        return name + " " + value + " is not a finite number";
    case CellFaultKind::EdgeNotAbove0:
        return "the edge " + name + " " + value + " is not above 0";
    case CellFaultKind::AngleOutside:
        return "the angle " + name + " " + value + " is not between 0 and 180 degrees";
    case CellFaultKind::NoVolume:
        break;
    }
    return "the angles alpha " + shortestText(cell.alpha) + ", beta " + shortestText(cell.beta) +
           ", gamma " + shortestText(cell.gamma) +
           " close no cell (each must be less than the sum of the other two, and the three "
           "less than 360 degrees)";
}

CellColumn valueColumnOf(CellParameter parameter) {
    return static_cast<CellColumn>(indexOf(parameter));
}

CellColumn sigmaColumnOf(CellParameter parameter) {
    return static_cast<CellColumn>(indexOf(parameter) + cellParameterCount);
}

CellCovariance covarianceOf(const MeasuredCell& cell) {
    return cellCovariance(cell.esd, *cell.setting);
}

CellQuantity volumeOf(const MeasuredCell& cell) {
    return {cellVolume(cell.cell),
            propagatedSigma(cellVolumeGradient(cell.cell), covarianceOf(cell))};
}

CellQuantity cellParameterQuantity(const MeasuredCell& cell, CellParameter parameter) {
    return {cellParameterOf(cell.cell, parameter), cellParameterOf(cell.esd, parameter)};
}

CellQuantity dSpacingOf(const MeasuredCell& cell, const Eigen::Vector3d& hkl) {
    return {dSpacing(cell.cell, hkl),
            propagatedSigma(dSpacingGradient(cell.cell, hkl), covarianceOf(cell))};
}

std::string cellSourceText(const CellSource& source) {
    std::string text = settingName(*source.setting);
    if (source.fromOption) {
        return text + ", from --system";
    }
    return text + ", from the columns " + parameterList(source.columns);
}

bool hasCellColumns(const std::vector<std::string>& header, const CellReadOptions& options) {
    for (const std::string& cell : header) {
        const std::string_view name = splitHeaderName(cell).name;
        for (const CellParameter parameter : allCellParameters) {
            const CellColumn column = valueColumnOf(parameter);
            std::string_view wanted = cellColumnName(column);
            for (const auto& [mapped, text] : options.columnNames) {
                if (mapped == column) {
                    wanted = splitHeaderName(text).name;
                }
            }
            if (equalsIgnoringCase(name, wanted)) {
                return true;
            }
        }
    }
    return false;
}

RowCell cellOfRow(const CellRowValues& values, const CellSetting& setting) {
    RowCell result;
    const auto fail = [&result](CellColumn column, std::string problem) {
        result.column = column;
        result.problem = std::move(problem);
        return result;
    };
    MeasuredCell measured;
    measured.setting = &setting;
    CellParameters given = measured.cell;
    for (const CellParameter parameter : allCellParameters) {
        const auto value = valueIn(values, valueColumnOf(parameter));
        const auto sigma = valueIn(values, sigmaColumnOf(parameter));
        if (sigma && !(*sigma >= 0.0)) {
            return fail(sigmaColumnOf(parameter),
                        std::string(cellColumnName(sigmaColumnOf(parameter))) + " " +
                            shortestText(*sigma) + " is negative");
        }
        cellParameterOf(measured.esd, parameter) = sigma.value_or(0.0);
        if (!value) {
            if (tieOf(setting, parameter) == CellTie::Free) {
                result.missing = true;
                return fail(valueColumnOf(parameter),
                            "no " + std::string(cellParameterName(parameter)) + ", which " +
                                withArticle(settingName(setting)) + " cell needs");
            }
            continue;
        }
        cellParameterOf(given, parameter) = *value;
        CellParameters alone;
        cellParameterOf(alone, parameter) = *value;
        if (const auto fault = cellFault(alone)) {
            return fail(valueColumnOf(parameter), cellFaultText(alone, *fault));
        }
    }
    // Parameters the row leaves empty take their tied values before the symmetry is checked.
    for (const CellParameter parameter : allCellParameters) {
        if (!valueIn(values, valueColumnOf(parameter))) {
            cellParameterOf(given, parameter) = tiedValue(given, setting, parameter);
        }
    }
    if (const auto broken = brokenTie(given, measured.esd, setting)) {
        const std::string name(cellParameterName(*broken));
        const CellTie tie = tieOf(setting, *broken);
        const std::string rule =
            tie == CellTie::EqualsA ? name + " = a = " + shortestText(given.a)
            : tie == CellTie::EqualsAlpha
                ? name + " = alpha = " + shortestText(given.alpha)
                : name + " = " + shortestText(tiedValue(given, setting, *broken));
        result.symmetry = true;
        return fail(valueColumnOf(*broken),
                    name + " " + shortestText(cellParameterOf(given, *broken)) + " breaks " +
                        settingName(setting) + " symmetry (" + rule + ", within 3 esd's)");
    }
    measured.cell = withTies(given, setting);
    for (const CellParameter parameter : allCellParameters) {
        switch (tieOf(setting, parameter)) {
        case CellTie::Free:
            break;
        case CellTie::EqualsA:
            cellParameterOf(measured.esd, parameter) = measured.esd.a;
            break;
        case CellTie::EqualsAlpha:
            cellParameterOf(measured.esd, parameter) = measured.esd.alpha;
            break;
        case CellTie::Right:
        case CellTie::Hexagonal:
            cellParameterOf(measured.esd, parameter) = 0.0;
            break;
        }
    }
    if (const auto fault = cellFault(measured.cell)) {
        return fail(valueColumnOf(fault->parameter), cellFaultText(measured.cell, *fault));
    }
    result.cell = measured;
    return result;
}

std::optional<CellLayout> cellLayoutOf(const std::vector<std::string>& header,
                                       const CellReadOptions& options,
                                       const std::vector<std::pair<int, std::string_view>>& taken,
                                       TableReadError& error) {
    std::vector<std::pair<std::size_t, std::string>> mapped;
    for (const auto& [column, name] : options.columnNames) {
        mapped.emplace_back(static_cast<std::size_t>(column), name);
    }
    const auto indices = layoutOfColumns(header, cellColumnSpecs(), mapped, error);
    if (!indices) {
        return std::nullopt;
    }
    CellLayout layout{};
    std::copy(indices->begin(), indices->end(), layout.begin());
    for (std::size_t column = 0; column < cellColumnCount; ++column) {
        const int index = layout[column];
        for (const auto& [other, name] : taken) {
            if (index >= 0 && index == other) {
                error = {"columns " + std::string(name) + " and " +
                             std::string(columnNames[column]) + " would both read " +
                             quotedText(header[static_cast<std::size_t>(index)]),
                         0, static_cast<std::size_t>(index) + 1};
                return std::nullopt;
            }
        }
    }
    const bool anyParameter = std::any_of(
        allCellParameters.begin(), allCellParameters.end(), [&](CellParameter parameter) {
            return layout[static_cast<std::size_t>(valueColumnOf(parameter))] >= 0;
        });
    if (!anyParameter) {
        for (std::size_t column = cellParameterCount; column < cellColumnCount; ++column) {
            if (layout[column] >= 0) {
                error = headerProblem("the header has the cell's sigma " +
                                      std::string(columnNames[column]) +
                                      " but no cell parameter beside it");
                return std::nullopt;
            }
        }
        if (options.system) {
            error = headerProblem("--system " + std::string(crystalSystemName(*options.system)) +
                                  ": the header has no cell columns (a, b, c, alpha, beta, gamma)");
            return std::nullopt;
        }
    }
    return layout;
}

std::optional<CellRowValues> readCellRow(const RawTable::Row& row, const CellLayout& layout,
                                         TableReadError& error) {
    return readRowCells(row, cellColumnSpecs(), std::vector<int>(layout.begin(), layout.end()),
                        error);
}

std::optional<CellSource> cellSourceOf(const std::vector<CellParameter>& columns,
                                       const std::vector<CellRowValues>& rows,
                                       const CellReadOptions& options, TableReadError& error) {
    std::vector<bool> has(cellParameterCount, false);
    for (const CellParameter parameter : columns) {
        has[indexOf(parameter)] = true;
    }
    const auto setting = options.system ? settingOfOption(*options.system, has, rows, error)
                                        : settingOfColumns(has, rows, error);
    if (!setting) {
        return std::nullopt;
    }
    for (const CellParameter parameter : freeParametersOf(**setting)) {
        if (!has[indexOf(parameter)]) {
            error = headerProblem(
                (options.system
                     ? "--system " + std::string(crystalSystemName(*options.system)) + ": "
                     : std::string()) +
                "the header has no " + std::string(cellParameterName(parameter)) + " column (" +
                withArticle(settingName(**setting)) + " cell needs " +
                parameterList(freeParametersOf(**setting)) + ")");
            return std::nullopt;
        }
    }
    CellSource source;
    source.setting = *setting;
    source.fromOption = options.system.has_value();
    for (const CellParameter parameter : allCellParameters) {
        if (has[indexOf(parameter)]) {
            source.columns.push_back(parameter);
        }
    }
    return source;
}

std::optional<CellTable> readCellTable(const RawTable& table, const CellReadOptions& options,
                                       const std::vector<std::pair<int, std::string_view>>& taken,
                                       TableReadError& error) {
    const auto layout = cellLayoutOf(table.header, options, taken, error);
    if (!layout) {
        return std::nullopt;
    }
    CellTable cells;
    cells.layout = *layout;
    std::vector<CellParameter> columns;
    for (const CellParameter parameter : allCellParameters) {
        if (cells.layout[static_cast<std::size_t>(valueColumnOf(parameter))] >= 0) {
            columns.push_back(parameter);
        }
    }
    if (columns.empty()) {
        return cells;
    }
    std::vector<CellRowValues> rows;
    for (const RawTable::Row& row : table.rows) {
        auto values = readCellRow(row, cells.layout, error);
        if (!values) {
            return std::nullopt;
        }
        rows.push_back(std::move(*values));
    }
    if (rows.empty()) {
        return cells;
    }
    auto source = cellSourceOf(columns, rows, options, error);
    if (!source) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RowCell cell = cellOfRow(rows[i], *source->setting);
        if (!cell.cell) {
            const int index = cells.layout[static_cast<std::size_t>(cell.column)];
            error = {"row " + std::to_string(i + 1) + (cell.missing ? " has " : ": ") +
                         cell.problem + (cell.symmetry ? "; --system names another system" : ""),
                     table.rows[i].line, index >= 0 ? static_cast<std::size_t>(index) + 1 : 0};
            return std::nullopt;
        }
        cells.cells.push_back(*cell.cell);
    }
    cells.source = std::move(source);
    return cells;
}

bool volumeDisagrees(double V, double sigmaV, const CellQuantity& cellVolume) {
    const double sigma = std::hypot(sigmaV, cellVolume.sigma);
    return sigma > 0.0 && std::abs(V - cellVolume.value) > volumeSigmas * sigma;
}

std::optional<std::string> cellVolumeWarning(const std::vector<std::size_t>& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    std::string list;
    for (std::size_t i = 0; i < rows.size() && i < namedRows; ++i) {
        list += (i == 0 ? "" : ", ") + std::to_string(rows[i]);
    }
    if (rows.size() > namedRows) {
        list += ", ...";
    }
    return std::to_string(rows.size()) + (rows.size() == 1 ? " point (row " : " points (rows ") +
           list + (rows.size() == 1 ? ") has a V" : ") have a V") +
           " more than 3 sigma from the volume of " + (rows.size() == 1 ? "its" : "their") +
           " cell: the fit takes the file's V";
}

} // namespace isoberg
