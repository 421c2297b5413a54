#include "fit/pv_data.h"

#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace isoberg {

namespace {

constexpr std::array<std::string_view, pvColumnCount> columnNames{
    "P",       "sigP", "V",       "sigV",   "T",         "use", "sigT", "Vstd",
    "sigVstd", "aStd", "sigaStd", "lambda", "sigLambda", "nu",  "sigNu"};

static_assert(
    [] {
        for (std::size_t i = 0; i < gaugeColumns.size(); ++i) {
            if (static_cast<std::size_t>(gaugeColumns[i].kind) != i) {
                return false;
            }
        }
        return true;
    }(),
    "the gauge columns are listed in the order of their kinds");

// The columns of a P-V file in PvColumn order, as the shared reader takes them. P is required
// on every row unless a gauge column may give it; the header's lack of both is found by
// layoutOfHeader. V is required unless cell columns may give it.
const std::vector<ColumnSpec>& pvColumnSpecs(bool withGauge, bool withCells = false) {
    const auto specsWith = [](ColumnRole pressure, bool cells) {
        std::vector<ColumnSpec> specs{
            {columnNames[0], pressure, false},
            {columnNames[1], ColumnRole::Optional, false},
            {columnNames[2], cells ? ColumnRole::Optional : ColumnRole::Required, !cells},
            {columnNames[3], ColumnRole::Optional, false},
            {columnNames[4], ColumnRole::Required, false},
            {columnNames[5], ColumnRole::Use, false},
            {columnNames[6], ColumnRole::Optional, false},
        };
        for (std::size_t i = specs.size(); i < pvColumnCount; ++i) {
            specs.push_back({columnNames[i], ColumnRole::Optional, false});
        }
        return specs;
    };
    static const std::array<std::vector<ColumnSpec>, 4> specs{
        specsWith(ColumnRole::Required, false), specsWith(ColumnRole::Optional, false),
        specsWith(ColumnRole::Required, true), specsWith(ColumnRole::Optional, true)};
    return specs[(withGauge ? 1U : 0U) + (withCells ? 2U : 0U)];
}

// The gauge column a layout has, if any (layoutOfHeader refuses more than one).
std::optional<GaugeColumn> gaugeOf(const ColumnLayout& layout) {
    for (const GaugeColumn& gauge : gaugeColumns) {
        if (layout.of(gauge.value) >= 0) {
            return gauge;
        }
    }
    return std::nullopt;
}

// What is wrong with the gauge columns of a layout for the scale of `options`, if anything.
std::optional<PvReadError> gaugeProblem(const ColumnLayout& layout, const PvReadOptions& options) {
    std::vector<GaugeColumn> present;
    for (const GaugeColumn& gauge : gaugeColumns) {
        if (layout.of(gauge.value) >= 0) {
            present.push_back(gauge);
        }
    }
    // In the header's order, so that the message points at the second.
    // std::sort: the WebAssembly build's C++ library has no ranges.
    std::sort(present.begin(), present.end(), [&](const GaugeColumn& a, const GaugeColumn& b) {
        return layout.of(a.value) < layout.of(b.value);
    });
    const auto at = [&](PvColumn column) {
        return static_cast<std::size_t>(layout.of(column)) + 1;
    };
    if (present.size() > 1) {
        return PvReadError{"the header has two gauge columns, " +
                               std::string(pvColumnName(present[0].value)) + " and " +
                               std::string(pvColumnName(present[1].value)) +
                               ": one gauge gives the pressures",
                           0, at(present[1].value)};
    }
    if (present.empty()) {
        if (options.gauge) {
            return PvReadError{"a pressure scale is given but the header has no gauge column (" +
                                   gaugeColumnNamesText(&*options.gauge) + ")",
                               0, 0, true};
        }
        if (layout.of(PvColumn::P) < 0) {
            return PvReadError{"the header has no P column (names: P, sigP, V, sigV, T, use, "
                               "sigT, or a gauge's " +
                                   gaugeColumnNamesText() + " with its sigma)",
                               0, 0, true};
        }
        return std::nullopt;
    }
    const GaugeColumn gauge = present.front();
    const std::string name(pvColumnName(gauge.value));
    if (!options.gauge && options.scaleLater) {
        return std::nullopt;
    }
    if (!options.gauge) {
        PvReadError error{"column " + name + " is a gauge's reading: its pressures need a scale", 0,
                          at(gauge.value)};
        error.scaleMissing = true;
        return error;
    }
    if (!options.gauge->reads(gauge.kind)) {
        return PvReadError{"the scale " + options.gauge->name() +
                               (options.gauge->volumeScale != nullptr ? " is a volume scale"
                                                                      : " is an optical scale") +
                               ": it reads " + gaugeColumnNamesText(&*options.gauge) + ", not " +
                               name,
                           0, at(gauge.value)};
    }
    return std::nullopt;
}

// "P, sigP in GPa; V, sigV in A^3" gives the unit of each named quantity.
void readUnitsComment(std::string_view comment, std::string& pressure, std::string& volume) {
    comment = trimmed(comment);
    constexpr std::string_view key = "units:";
    if (comment.size() < key.size() || !equalsIgnoringCase(comment.substr(0, key.size()), key)) {
        return;
    }
    comment.remove_prefix(key.size());
    while (!comment.empty()) {
        const std::size_t semicolon = comment.find(';');
        const std::string_view group = comment.substr(0, semicolon);
        comment = semicolon == std::string_view::npos ? std::string_view{}
                                                      : comment.substr(semicolon + 1);
        const std::size_t in = group.find(" in ");
        if (in == std::string_view::npos) {
            continue;
        }
        // A sentence after the last unit ("A^3 per cell. Esds as printed.") is no part of it.
        const std::string_view unit =
            trimmed(group.substr(in + 4).substr(0, group.substr(in + 4).find(". ")));
        std::string_view names = group.substr(0, in);
        while (!names.empty()) {
            const std::size_t comma = names.find(',');
            const std::string_view name = trimmed(names.substr(0, comma));
            names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
            const auto column = pvColumnFromName(name);
            if (column == PvColumn::P && pressure.empty()) {
                pressure = unit;
            } else if (column == PvColumn::V && volume.empty()) {
                volume = unit;
            }
        }
    }
}

} // namespace

std::string_view pvColumnName(PvColumn column) {
    return columnNames[static_cast<std::size_t>(column)];
}

const GaugeColumn& gaugeColumnOf(GaugeKind kind) {
    return gaugeColumns[static_cast<std::size_t>(kind)];
}

std::string gaugeColumnNamesText(const PressureGauge* gauge) {
    std::vector<std::string> names;
    for (const GaugeColumn& column : gaugeColumns) {
        if (gauge == nullptr || gauge->reads(column.kind)) {
            names.emplace_back(pvColumnName(column.value));
        }
    }
    return alternativesText(names);
}

std::string pvColumnNameList() {
    std::string names;
    for (const std::string_view name : columnNames) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
}

std::optional<PvColumn> pvColumnFromName(std::string_view name) {
    const std::string_view bare = splitHeaderName(name).name;
    for (std::size_t i = 0; i < pvColumnCount; ++i) {
        if (equalsIgnoringCase(bare, columnNames[i])) {
            return static_cast<PvColumn>(i);
        }
    }
    return std::nullopt;
}

namespace {

// layoutOfHeader's work; with cells, a header of cell columns needs no V.
std::optional<ColumnLayout> headerLayout(const std::vector<std::string>& header,
                                         const PvReadOptions& options, bool withCells,
                                         PvReadError& error) {
    std::vector<std::pair<std::size_t, std::string>> mapped;
    for (const auto& [column, name] : options.columnNames) {
        mapped.emplace_back(static_cast<std::size_t>(column), name);
    }
    const auto indices = layoutOfColumns(
        header, pvColumnSpecs(false, withCells && hasCellColumns(header, options.cells)), mapped,
        error);
    if (!indices) {
        return std::nullopt;
    }
    ColumnLayout layout;
    std::copy(indices->begin(), indices->end(), layout.index.begin());
    if (auto problem = gaugeProblem(layout, options)) {
        error = std::move(*problem);
        return std::nullopt;
    }
    return layout;
}

} // namespace

std::optional<ColumnLayout> layoutOfHeader(const std::vector<std::string>& header,
                                           const PvReadOptions& options, PvReadError& error,
                                           bool cellsGiveV) {
    return headerLayout(header, options, cellsGiveV, error);
}

std::string pointProblem(const PvPoint& point) {
    if (!std::isfinite(point.P) || !std::isfinite(point.V) || !std::isfinite(point.sigP) ||
        !std::isfinite(point.sigV)) {
        return "a value is not a finite number";
    }
    if (!(point.V > 0.0)) {
        return "the volume " + shortestText(point.V) + " is not above 0";
    }
    if (point.sigP < 0.0) {
        return "sigP " + shortestText(point.sigP) + " is negative";
    }
    if (point.sigV < 0.0) {
        return "sigV " + shortestText(point.sigV) + " is negative";
    }
    return {};
}

std::string temperatureProblemOf(const PvPoint& point) {
    if (!(point.T > 0.0 && std::isfinite(point.T))) {
        return "the temperature " + shortestText(point.T) + " K is not above 0 K";
    }
    if (!(point.sigT >= 0.0 && std::isfinite(point.sigT))) {
        return "sigT " + shortestText(point.sigT) + " is not a sigma (not finite or negative)";
    }
    return {};
}

namespace {

// One data row: readPvRow's work, with the pressure made by `gauge` where the layout has a
// gauge column and the row a reading, and the row's unit cell `measured`, which gives V and sigV
// where the row has no V. A point without a T column is at `temperature`.
std::optional<PvPoint> readRow(const RawTable::Row& row, const ColumnLayout& layout,
                               std::size_t rowNumber, const PressureGauge* gauge,
                               std::optional<double> temperature, const MeasuredCell* measured,
                               bool& fromGauge, PvReadError& error) {
    PvPoint point;
    point.row = rowNumber;
    point.line = row.line;
    const std::optional<GaugeColumn> gaugeColumn = gaugeOf(layout);
    const auto cells =
        readRowCells(row, pvColumnSpecs(gaugeColumn.has_value(), measured != nullptr),
                     std::vector<int>(layout.index.begin(), layout.index.end()), error);
    if (!cells) {
        return std::nullopt;
    }
    const auto cell = [&](PvColumn column) { return (*cells)[static_cast<std::size_t>(column)]; };
    point.P = cell(PvColumn::P).value_or(0.0);
    point.sigP = cell(PvColumn::SigP).value_or(0.0);
    point.V = cell(PvColumn::V).value_or(0.0);
    point.sigV = cell(PvColumn::SigV).value_or(0.0);
    point.T = cell(PvColumn::T).value_or(std::nan(""));
    point.sigT = cell(PvColumn::SigT).value_or(0.0);
    point.use = cell(PvColumn::Use).value_or(1.0) == 1.0;
    if (measured != nullptr) {
        point.cell = *measured;
        if (!cell(PvColumn::V)) {
            const CellQuantity volume = volumeOf(*measured);
            point.V = volume.value;
            point.sigV = volume.sigma;
        }
    }
    fromGauge = false;
    if (gauge != nullptr && gaugeColumn) {
        const auto made = applyGaugeReading(
            point, *gauge, gaugeColumn->kind, cell(gaugeColumn->value),
            cell(gaugeColumn->sigma).value_or(0.0), cell(PvColumn::P).has_value(), temperature);
        if (!made) {
            error = {made.problem().message(), row.line,
                     static_cast<std::size_t>(layout.of(gaugeColumn->value)) + 1};
            return std::nullopt;
        }
        fromGauge = *made;
    }
    const std::string problem = pointProblem(point);
    if (!problem.empty()) {
        const PvColumn culprit = !(point.V > 0.0)   ? PvColumn::V
                                 : point.sigP < 0.0 ? PvColumn::SigP
                                                    : PvColumn::SigV;
        error = {problem, row.line, static_cast<std::size_t>(layout.of(culprit) + 1)};
        return std::nullopt;
    }
    if (layout.of(PvColumn::T) >= 0) {
        if (const std::string hot = temperatureProblemOf(point); !hot.empty()) {
            const PvColumn culprit = point.T > 0.0 ? PvColumn::SigT : PvColumn::T;
            error = {hot, row.line, static_cast<std::size_t>(layout.of(culprit) + 1)};
            return std::nullopt;
        }
    }
    return point;
}

} // namespace

Result<bool> applyGaugeReading(PvPoint& point, const PressureGauge& gauge, GaugeKind kind,
                               std::optional<double> reading, double sigma, bool hasP,
                               std::optional<double> temperature) {
    // No standard was read on a row whose reading is empty or 0: its own P stands.
    if (!reading || !(*reading > 0.0)) {
        if (!hasP) {
            return Problem{"",
                           "row " + std::to_string(point.row) + " has no gauge reading and no P"};
        }
        return false;
    }
    const std::optional<double> T = std::isfinite(point.T) ? std::optional(point.T) : temperature;
    const auto pressure = gaugePointPressure(gauge, {kind, *reading, sigma}, T, point.sigT);
    if (!pressure) {
        return Problem{"", pressure.problem().message()};
    }
    point.P = pressure->P;
    point.sigP = pressure->sigma;
    point.outsideScale = pressure->outsideTemperatures;
    return true;
}

void recordGaugePressures(PvData& data, const PressureGauge& gauge, GaugeKind kind, bool hasSigma,
                          const std::set<std::size_t>& gaugeRows) {
    // Every scale gives GPa, and a gauge column may stand where no P column is.
    data.pressureScale = gauge.name();
    data.pressureUnit = "GPa";
    data.hasSigP = true;
    data.gaugePressures = static_cast<std::size_t>(
        std::count_if(data.points.begin(), data.points.end(),
                      [&](const PvPoint& point) { return gaugeRows.contains(point.row); }));
    std::vector<std::size_t> outside;
    for (const PvPoint& point : data.points) {
        if (point.outsideScale) {
            outside.push_back(point.row);
        }
    }
    data.warnings =
        gaugeWarnings(gauge, pvColumnName(gaugeColumnOf(kind).sigma), hasSigma, outside);
}

std::optional<PvPoint> readPvRow(const RawTable::Row& row, const ColumnLayout& layout,
                                 std::size_t rowNumber, const MeasuredCell* cell,
                                 PvReadError& error) {
    bool fromGauge = false;
    return readRow(row, layout, rowNumber, nullptr, std::nullopt, cell, fromGauge, error);
}

void recordCells(PvData& data) {
    // Cells are in A.
    if (data.volumeUnit.empty()) {
        data.volumeUnit = "A^3";
    }
    // A refinement's own V carries correlations its cell's esd's lack; it stands, and a V far
    // from its cell's is named.
    std::vector<std::size_t> disagreeing;
    for (const PvPoint& point : data.points) {
        if (point.cell && volumeDisagrees(point.V, point.sigV, volumeOf(*point.cell))) {
            disagreeing.push_back(point.row);
        }
    }
    if (auto warning = cellVolumeWarning(disagreeing)) {
        data.warnings.push_back(std::move(*warning));
    }
}

std::pair<std::string, std::string> unitsOfTable(const RawTable& table) {
    std::string pressure = headerUnit(table, pvColumnName(PvColumn::P));
    std::string volume = headerUnit(table, pvColumnName(PvColumn::V));
    for (const std::string& comment : table.comments) {
        readUnitsComment(comment, pressure, volume);
    }
    return {pressure, volume};
}

std::optional<PvData> readPvData(std::string_view text, const PvReadOptions& options,
                                 PvReadError& error) {
    const RawTable table = splitTable(text);
    if (table.header.empty()) {
        error = {"no header row: the file holds no data", 0, 0};
        return std::nullopt;
    }
    const auto layout = headerLayout(table.header, options, true, error);
    if (!layout) {
        placeOnHeader(text, error);
        return std::nullopt;
    }
    PvData data;
    data.hasSigP = layout->of(PvColumn::SigP) >= 0;
    data.hasSigV = layout->of(PvColumn::SigV) >= 0;
    data.hasT = layout->of(PvColumn::T) >= 0;
    data.hasSigT = layout->of(PvColumn::SigT) >= 0;
    std::tie(data.pressureUnit, data.volumeUnit) = unitsOfTable(table);
    std::vector<std::pair<int, std::string_view>> taken;
    for (std::size_t column = 0; column < pvColumnCount; ++column) {
        taken.emplace_back(layout->index[column], columnNames[column]);
    }
    auto cells = readCellTable(table, options.cells, taken, error);
    if (!cells) {
        if (error.line == 0) {
            placeOnHeader(text, error);
        }
        return std::nullopt;
    }
    if (cells->source) {
        data.cells = cells->source;
        data.cells->volumesFromCells = layout->of(PvColumn::V) < 0;
    }

    const std::set<std::size_t> excluded(options.excludedRows.begin(), options.excludedRows.end());
    std::set<std::size_t> gaugeRows;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        bool fromGauge = false;
        auto point = readRow(table.rows[i], *layout, i + 1,
                             options.gauge ? &*options.gauge : nullptr, options.temperature,
                             cells->source ? &cells->cells[i] : nullptr, fromGauge, error);
        if (!point) {
            return std::nullopt;
        }
        if (fromGauge) {
            gaugeRows.insert(point->row);
        }
        if (excluded.contains(point->row)) {
            point->use = false;
        }
        data.points.push_back(*point);
    }
    if (auto problem = dataRowsProblem(excluded, data.points.size())) {
        error = std::move(*problem);
        return std::nullopt;
    }
    if (options.temperature) {
        if (!data.hasT) {
            // Without a T column every row is taken to be at the temperature asked for.
            for (PvPoint& point : data.points) {
                point.T = *options.temperature;
            }
        } else {
            const double T = *options.temperature;
            std::erase_if(data.points, [T](const PvPoint& point) { return point.T != T; });
            if (data.points.empty()) {
                error = {"no data row is at the temperature " + shortestText(T), 0, 0};
                return std::nullopt;
            }
        }
    } else if (data.hasT && !options.allTemperatures && !atOneTemperature(data, error)) {
        error.column = static_cast<std::size_t>(layout->of(PvColumn::T)) + 1;
        return std::nullopt;
    }
    if (const auto gaugeColumn = gaugeOf(*layout); gaugeColumn && options.gauge) {
        recordGaugePressures(data, *options.gauge, gaugeColumn->kind,
                             layout->of(gaugeColumn->sigma) >= 0, gaugeRows);
    }
    if (data.cells) {
        recordCells(data);
        if (data.cells->volumesFromCells) {
            data.hasSigV = std::any_of(data.points.begin(), data.points.end(),
                                       [](const PvPoint& point) { return point.sigV > 0.0; });
        }
    }
    return data;
}

std::optional<PvTable> readPvTable(std::string_view text, const PvReadOptions& options,
                                   PvReadError& error) {
    const RawTable table = splitTable(text);
    if (table.header.empty()) {
        error = {"no header row: the file holds no data", 0, 0};
        return std::nullopt;
    }
    PvReadOptions named;
    named.columnNames = options.columnNames;
    named.scaleLater = true;
    const auto layout = layoutOfHeader(table.header, named, error);
    if (!layout) {
        placeOnHeader(text, error);
        return std::nullopt;
    }
    PvTable columns;
    for (std::size_t i = 0; i < pvColumnCount; ++i) {
        if (layout->index[i] >= 0) {
            columns.columns.push_back(static_cast<PvColumn>(i));
        }
    }
    std::sort(columns.columns.begin(), columns.columns.end(),
              [&](PvColumn a, PvColumn b) { return layout->of(a) < layout->of(b); });
    columns.values.resize(columns.columns.size());
    const std::vector<ColumnSpec>& specs = pvColumnSpecs(gaugeOf(*layout).has_value(), false);
    const std::vector<int> cellOf(layout->index.begin(), layout->index.end());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        bool fromGauge = false;
        if (!readRow(table.rows[i], *layout, i + 1, nullptr, std::nullopt, nullptr, fromGauge,
                     error)) {
            return std::nullopt;
        }
        const auto cells = readRowCells(table.rows[i], specs, cellOf, error);
        if (!cells) {
            return std::nullopt;
        }
        for (std::size_t c = 0; c < columns.columns.size(); ++c) {
            const PvColumn column = columns.columns[c];
            const bool sigma =
                std::any_of(gaugeColumns.begin(), gaugeColumns.end(),
                            [&](const GaugeColumn& gauge) { return gauge.sigma == column; }) ||
                column == PvColumn::SigP || column == PvColumn::SigV || column == PvColumn::SigT;
            columns.values[c].push_back(
                (*cells)[static_cast<std::size_t>(column)].value_or(sigma ? 0.0 : std::nan("")));
        }
        columns.lines.push_back(table.rows[i].line);
    }
    if (auto problem = dataRowsProblem({}, table.rows.size())) {
        error = std::move(*problem);
        return std::nullopt;
    }
    std::tie(columns.pressureUnit, columns.volumeUnit) = unitsOfTable(table);
    return columns;
}

bool atOneTemperature(const PvData& data, PvReadError& error) {
    for (const PvPoint& point : data.points) {
        if (point.T != data.points.front().T) {
            error = {"the data are at more than one temperature (" +
                         shortestText(data.points.front().T) + " and " + shortestText(point.T) +
                         " on line " + std::to_string(point.line) + ")",
                     point.line, 0};
            error.temperaturesMixed = true;
            return false;
        }
    }
    return true;
}

} // namespace isoberg
