#include "data_sheet.h"

#include "fit/fit_report.h"
#include "fit/pv_data.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <tuple>

namespace isoberg::fitgui {
namespace {

// The columns before the cell's.
constexpr std::size_t firstCellColumn = static_cast<std::size_t>(Column::A);
constexpr std::array<std::string_view, firstCellColumn> names{"P", "sigP", "V",     "sigV",
                                                              "T", "sigT", "gauge", "sigGauge"};
constexpr std::array<std::string_view, dataColumnCount> titles{
    "P", "σP", "V", "σV", "T", "σT", "gauge", "σgauge", "a", "σa",
    "b", "σb", "c", "σc", "α", "σα", "β",     "σβ",     "γ", "σγ"};
// The data file's column of each table column that has one of its own (a gauge's has one per
// kind).
constexpr std::size_t fileColumnCount = 6;
constexpr std::array<PvColumn, fileColumnCount> fileColumns{
    PvColumn::P, PvColumn::SigP, PvColumn::V, PvColumn::SigV, PvColumn::T, PvColumn::SigT};

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return result;
}

std::vector<std::string> splitOn(std::string_view line, char separator) {
    std::vector<std::string> fields;
    while (true) {
        const std::size_t end = line.find(separator);
        fields.emplace_back(trimmed(line.substr(0, end)));
        if (end == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(end + 1);
    }
}

// A field such as "1,5" or "-0,25e3": digits, one comma, digits, and no dot.
std::string withDecimalPoint(std::string field) {
    if (std::count(field.begin(), field.end(), ',') == 1 && field.find('.') == std::string::npos) {
        std::string candidate = field;
        std::replace(candidate.begin(), candidate.end(), ',', '.');
        if (parseNumber(candidate)) {
            return candidate;
        }
    }
    return field;
}

} // namespace

std::string_view columnName(Column column) {
    if (const auto cell = cellColumnOf(column)) {
        return cellColumnName(*cell);
    }
    return names[static_cast<std::size_t>(column)];
}

std::string_view columnTitle(Column column) {
    return titles[static_cast<std::size_t>(column)];
}

std::optional<CellColumn> cellColumnOf(Column column) {
    const auto c = static_cast<std::size_t>(column);
    if (c < firstCellColumn) {
        return std::nullopt;
    }
    const auto parameter = static_cast<CellParameter>((c - firstCellColumn) / 2);
    return (c - firstCellColumn) % 2 == 0 ? isoberg::valueColumnOf(parameter)
                                          : isoberg::sigmaColumnOf(parameter);
}

Column columnOf(CellColumn column) {
    const auto c = static_cast<std::size_t>(column);
    // The file's order is the values, then their sigmas; the table's each value by its sigma.
    return static_cast<Column>(firstCellColumn + 2 * (c % cellParameterCount) +
                               c / cellParameterCount);
}

std::pair<PvColumn, PvColumn> gaugeFileColumns(GaugeKind kind) {
    const GaugeColumn& column = gaugeColumnOf(kind);
    return {column.value, column.sigma};
}

std::optional<Column> columnFromName(std::string_view name) {
    for (std::size_t i = 0; i < dataColumnCount; ++i) {
        if (sameLetters(name, columnName(static_cast<Column>(i)))) {
            return static_cast<Column>(i);
        }
    }
    return std::nullopt;
}

bool hasCellText(const DataRow& row) {
    return std::any_of(row.cells.begin() + firstCellColumn, row.cells.end(),
                       [](const std::string& cell) { return !trimmed(cell).empty(); });
}

SheetCells readSheetCells(const std::vector<DataRow>& rows) {
    SheetCells cells;
    cells.rows.resize(rows.size());
    // The table's cell columns as a data file's: those that hold text in some row, by name.
    RawTable table;
    std::vector<Column> columns;
    for (std::size_t c = firstCellColumn; c < dataColumnCount; ++c) {
        if (std::any_of(rows.begin(), rows.end(),
                        [c](const DataRow& row) { return !trimmed(row.cells[c]).empty(); })) {
            columns.push_back(static_cast<Column>(c));
            table.header.emplace_back(columnName(static_cast<Column>(c)));
        }
    }
    if (columns.empty()) {
        return cells;
    }
    const auto fail = [&](std::size_t r, Column column, std::string problem) {
        RowCell& cell = cells.rows[r];
        cell.column = *cellColumnOf(column);
        cell.problem = std::move(problem);
    };
    // The row's first cell column that holds text, where a problem of the columns is marked.
    const auto firstText = [&](std::size_t r) {
        return *std::find_if(columns.begin(), columns.end(), [&](Column column) {
            return !trimmed(rows[r].cells[static_cast<std::size_t>(column)]).empty();
        });
    };
    TableReadError error;
    const auto layout = cellLayoutOf(table.header, {}, {}, error);
    std::vector<std::size_t> read; // the rows whose cells are numbers
    std::vector<CellRowValues> values;
    for (std::size_t r = 0; r < rows.size() && layout; ++r) {
        if (!hasCellText(rows[r])) {
            continue;
        }
        RawTable::Row row{{}, r + 1};
        for (const Column column : columns) {
            row.cells.push_back(rows[r].cells[static_cast<std::size_t>(column)]);
        }
        TableReadError rowError;
        if (auto numbers = readCellRow(row, *layout, rowError)) {
            read.push_back(r);
            values.push_back(std::move(*numbers));
        } else {
            fail(r, rowError.column > 0 ? columns[rowError.column - 1] : firstText(r),
                 rowError.message);
        }
    }
    std::vector<CellParameter> parameters;
    for (const CellParameter parameter : allCellParameters) {
        if (std::ranges::find(columns, columnOf(isoberg::valueColumnOf(parameter))) !=
            columns.end()) {
            parameters.push_back(parameter);
        }
    }
    const auto source = layout ? cellSourceOf(parameters, values, {}, error) : std::nullopt;
    if (!source) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (hasCellText(rows[r]) && cells.rows[r].problem.empty()) {
                fail(r, firstText(r), error.message);
            }
        }
        return cells;
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        cells.rows[read[i]] = cellOfRow(values[i], *source->setting);
    }
    cells.source = source;
    return cells;
}

RowReading readRow(const DataRow& row, const RowCell& rowCell) {
    RowReading reading;
    const bool blank = std::all_of(row.cells.begin(), row.cells.end(),
                                   [](const std::string& cell) { return trimmed(cell).empty(); });
    if (blank) {
        return reading;
    }
    reading.status = RowReading::Status::Bad;
    const auto empty = [&row](Column column) {
        return trimmed(row.cells[static_cast<std::size_t>(column)]).empty();
    };
    // A gauge's reading may stand for P, which the scale then gives; a cell for V.
    reading.hasP = !empty(Column::P);
    const bool cellText = hasCellText(row);
    for (const Column needed : {Column::P, Column::V}) {
        const bool givenElse = needed == Column::P ? !empty(Column::Gauge) : cellText;
        if (empty(needed) && !givenElse) {
            reading.badColumn = needed;
            reading.reason = std::string(columnName(needed)) +
                             (needed == Column::P ? " is missing (and no gauge reading gives it)"
                                                  : " is missing");
            return reading;
        }
    }
    // Each cell read as the file format's column, the gauge's as a cell volume (whatever its
    // kind, a number above 0); an empty T is no temperature.
    ColumnLayout layout;
    for (std::size_t c = 0; c < fileColumnCount; ++c) {
        layout.index[static_cast<std::size_t>(fileColumns[c])] = static_cast<int>(c);
    }
    layout.index[static_cast<std::size_t>(PvColumn::Vstd)] = static_cast<int>(Column::Gauge);
    layout.index[static_cast<std::size_t>(PvColumn::SigVstd)] = static_cast<int>(Column::SigGauge);
    const bool hasT = !empty(Column::T);
    if (!hasT) {
        layout.index[static_cast<std::size_t>(PvColumn::T)] = -1;
    }
    if (!reading.hasP) {
        layout.index[static_cast<std::size_t>(PvColumn::P)] = -1;
    }
    for (const Column gaugeColumn : {Column::Gauge, Column::SigGauge}) {
        const std::string& text = row.cells[static_cast<std::size_t>(gaugeColumn)];
        if (empty(gaugeColumn)) {
            continue;
        }
        const auto value = parseNumber(text);
        if (!value || !std::isfinite(*value) || *value < 0.0) {
            reading.badColumn = gaugeColumn;
            reading.reason = "the gauge's " +
                             std::string(gaugeColumn == Column::Gauge ? "reading" : "sigma") +
                             " \"" + std::string(trimmed(text)) + "\" is not a number of 0 or more";
            return reading;
        }
        (gaugeColumn == Column::Gauge ? reading.gauge : reading.sigGauge) = *value;
    }
    // A reading of 0 is no reading, as in a data file: the row's own P stands.
    if (reading.gauge == 0.0) {
        reading.gauge.reset();
        if (!reading.hasP) {
            reading.badColumn = Column::P;
            reading.reason = "P is missing (and the gauge reading is 0, no reading)";
            return reading;
        }
    }
    if (!rowCell.problem.empty()) {
        reading.badColumn = columnOf(rowCell.column);
        reading.reason = rowCell.missing ? "the row has " + rowCell.problem : rowCell.problem;
        return reading;
    }
    reading.volumeFromCell = empty(Column::V);
    if (reading.volumeFromCell && !rowCell.cell) {
        reading.badColumn = Column::V;
        reading.reason = "V is missing";
        return reading;
    }
    if (reading.volumeFromCell) {
        layout.index[static_cast<std::size_t>(PvColumn::V)] = -1;
        layout.index[static_cast<std::size_t>(PvColumn::SigV)] = -1;
    }
    const RawTable::Row raw{{row.cells.begin(), row.cells.end()}, 0};
    PvReadError error;
    const auto point = readPvRow(raw, layout, 0, rowCell.cell ? &*rowCell.cell : nullptr, error);
    if (!point) {
        reading.reason = error.message;
        if (error.column >= 1 && error.column <= dataColumnCount) {
            reading.badColumn = static_cast<Column>(error.column - 1);
        }
        return reading;
    }
    reading.status = RowReading::Status::Point;
    reading.cell = point->cell;
    reading.P = point->P;
    reading.sigP = point->sigP;
    reading.V = point->V;
    reading.sigV = point->sigV;
    if (hasT) {
        reading.T = point->T;
    }
    reading.sigT = point->sigT;
    return reading;
}

SheetPoints sheetPoints(const std::vector<DataRow>& rows, const std::vector<RowReading>& readings,
                        const std::string& pressureUnit, const std::string& volumeUnit,
                        const SheetOptions& options) {
    const bool overTemperature = options.overTemperature;
    const bool gauged = options.gauge && options.gaugeKind;
    SheetPoints sheet;
    sheet.data.pressureUnit = pressureUnit;
    sheet.data.volumeUnit = volumeUnit;
    if (gauged) {
        // Every scale gives GPa, as the fit library's reader says of a file's gauge.
        sheet.data.pressureScale = options.gauge->name();
        sheet.data.pressureUnit = "GPa";
    }
    const auto problem = [&sheet](std::string text) {
        if (sheet.problem.empty()) {
            sheet.problem = std::move(text);
        }
    };
    bool gaugeSigma = false;
    std::vector<std::size_t> outside;
    PvData heated; // the used points that give a temperature
    for (std::size_t r = 0; r < rows.size() && r < readings.size(); ++r) {
        const RowReading& reading = readings[r];
        if (reading.status != RowReading::Status::Point) {
            continue;
        }
        PvPoint point;
        point.P = reading.P;
        point.sigP = reading.sigP;
        point.V = reading.V;
        point.sigV = reading.sigV;
        point.T = reading.T.value_or(std::nan(""));
        point.sigT = reading.sigT;
        point.use = rows[r].use;
        point.cell = reading.cell;
        point.row = r + 1;
        point.line = r + 1;
        std::optional<GaugePointPressure> fromGauge;
        if (reading.gauge && gauged) {
            const auto pressure = gaugePointPressure(
                *options.gauge,
                {*options.gaugeKind, *reading.gauge, reading.sigGauge.value_or(0.0)}, reading.T,
                reading.sigT);
            if (pressure) {
                fromGauge = *pressure;
                point.P = pressure->P;
                point.sigP = pressure->sigma;
                point.outsideScale = pressure->outsideTemperatures;
                ++sheet.data.gaugePressures;
                gaugeSigma = gaugeSigma || reading.sigGauge.has_value();
                if (point.outsideScale) {
                    outside.push_back(point.row);
                }
            } else if (point.use) {
                problem("row " + std::to_string(r + 1) + ": " + pressure.problem().message());
            }
        } else if (!reading.hasP && point.use) {
            problem("row " + std::to_string(r + 1) +
                    " has a gauge reading but no P: choose the gauge's reading and scale in the "
                    "Model panel, or type P");
        }
        sheet.gaugePressures.push_back(fromGauge);
        sheet.data.hasSigP = sheet.data.hasSigP || point.sigP > 0.0;
        sheet.data.hasSigV = sheet.data.hasSigV || point.sigV > 0.0;
        sheet.data.hasT = sheet.data.hasT || reading.T.has_value();
        sheet.data.hasSigT = sheet.data.hasSigT || point.sigT > 0.0;
        if (overTemperature && point.use && !reading.T) {
            problem("row " + std::to_string(r + 1) +
                    " has no T: a fit over temperature needs each point's temperature, so type "
                    "it in the T column or untick the row");
        }
        if (point.use && reading.T) {
            heated.points.push_back(point);
        }
        sheet.data.points.push_back(point);
        sheet.rows.push_back(static_cast<int>(r));
    }
    if (gauged) {
        if (sheet.data.gaugePressures == 0) {
            problem("a pressure scale is chosen but no row has a gauge reading: type or paste them "
                    "in the gauge column, or choose Gauge: none in the Model panel");
        }
        sheet.data.hasSigP = true;
        sheet.data.warnings =
            gaugeWarnings(*options.gauge, pvColumnName(gaugeFileColumns(*options.gaugeKind).second),
                          gaugeSigma, outside);
    }
    if (options.cells) {
        sheet.data.cells = options.cells;
        sheet.data.cells->volumesFromCells =
            std::all_of(readings.begin(), readings.end(), [](const RowReading& reading) {
                return reading.status != RowReading::Status::Point || reading.volumeFromCell;
            });
        recordCells(sheet.data);
    }
    PvReadError error;
    if (overTemperature || !sheet.problem.empty()) {
        return sheet;
    }
    if (!atOneTemperature(heated, error)) {
        sheet.problem = "the used points are at more than one temperature (" +
                        shortestText(heated.points.front().T) + " in row " +
                        std::to_string(heated.points.front().row) + ", another in row " +
                        std::to_string(error.line) +
                        "); choose a thermal model in the Model panel to fit them over "
                        "temperature, or untick the points that are not at one temperature";
    } else if (!heated.points.empty()) {
        sheet.temperature = heated.points.front().T;
    }
    return sheet;
}

std::vector<std::vector<std::string>> splitPastedBlock(std::string_view text) {
    std::vector<std::string_view> kept;
    for (const std::string_view rawLine : lines(text)) {
        const std::string_view line = rawLine.substr(0, rawLine.find_last_not_of("\r\n") + 1);
        const std::string_view bare = trimmed(line);
        if (!bare.empty() && bare.front() != '#') {
            kept.push_back(line);
        }
    }
    const auto holds = [&kept](char c) {
        return std::any_of(kept.begin(), kept.end(), [c](std::string_view line) {
            return line.find(c) != std::string_view::npos;
        });
    };
    const bool tabs = holds('\t');
    const bool semicolons = !tabs && holds(';');
    std::vector<std::vector<std::string>> rows;
    for (const std::string_view line : kept) {
        std::vector<std::string> fields;
        if (tabs || semicolons) {
            fields = splitOn(line, tabs ? '\t' : ';');
            for (std::string& field : fields) {
                field = withDecimalPoint(std::move(field));
            }
        } else {
            fields = splitTable(line).header;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::optional<SheetBlock> readSheetText(std::string_view text, const std::vector<Column>& columns,
                                        std::string& error) {
    const auto fields = splitPastedBlock(text);
    if (fields.empty()) {
        error = "the text holds no data";
        return std::nullopt;
    }
    SheetBlock block;
    const auto namesColumn = [](const std::string& field) {
        return pvColumnFromName(field).has_value() || cellColumnFromName(field).has_value();
    };
    const bool header = std::any_of(fields.front().begin(), fields.front().end(), namesColumn);
    if (!header && !columns.empty()) {
        // The columns the fields fill, and no more: a narrower block leaves the others as they are.
        std::size_t widest = 0;
        for (const auto& line : fields) {
            widest = std::max(widest, line.size());
        }
        block.columns.assign(columns.begin(),
                             columns.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(widest, columns.size())));
        for (const auto& line : fields) {
            DataRow row;
            for (std::size_t f = 0; f < line.size() && f < columns.size(); ++f) {
                row.cells[static_cast<std::size_t>(columns[f])] = line[f];
            }
            block.rows.push_back(std::move(row));
        }
        return block;
    }
    PvReadError readError;
    PvReadOptions layoutOptions;
    layoutOptions.scaleLater = true;
    const auto layout = layoutOfHeader(fields.front(), layoutOptions, readError, true);
    if (!layout) {
        error = readError.message;
        return std::nullopt;
    }
    std::vector<std::pair<int, std::string_view>> taken;
    for (std::size_t c = 0; c < pvColumnCount; ++c) {
        taken.emplace_back(layout->index[c], pvColumnName(static_cast<PvColumn>(c)));
    }
    const auto cells = cellLayoutOf(fields.front(), {}, taken, readError);
    if (!cells) {
        error = readError.message;
        return std::nullopt;
    }
    const auto cellOf = [](const std::vector<std::string>& line, int field) -> const std::string* {
        return field >= 0 && static_cast<std::size_t>(field) < line.size()
                   ? &line[static_cast<std::size_t>(field)]
                   : nullptr;
    };
    // The file's gauge column, of whichever kind, fills the table's.
    std::pair<PvColumn, PvColumn> gauge{};
    for (const GaugeColumn& column : gaugeColumns) {
        if (layout->of(column.value) >= 0) {
            block.gaugeKind = column.kind;
            gauge = {column.value, column.sigma};
        }
    }
    const auto fieldOf = [&layout, &cells, &block, &gauge](std::size_t c) {
        if (c < fileColumnCount) {
            return layout->index[static_cast<std::size_t>(fileColumns[c])];
        }
        if (const auto cell = cellColumnOf(static_cast<Column>(c))) {
            return (*cells)[static_cast<std::size_t>(*cell)];
        }
        if (!block.gaugeKind) {
            return -1;
        }
        return layout->of(static_cast<Column>(c) == Column::Gauge ? gauge.first : gauge.second);
    };
    for (std::size_t c = 0; c < dataColumnCount; ++c) {
        if (fieldOf(c) >= 0) {
            block.columns.push_back(static_cast<Column>(c));
        }
    }
    for (std::size_t f = 0; f < fields.front().size(); ++f) {
        if (namesColumn(fields.front()[f])) {
            continue;
        }
        SheetBlock::UnreadColumn unread{fields.front()[f], {}};
        for (std::size_t l = 1; l < fields.size(); ++l) {
            const std::string* cell = cellOf(fields[l], static_cast<int>(f));
            unread.cells.push_back(cell != nullptr ? *cell : std::string());
        }
        block.unreadColumns.push_back(std::move(unread));
    }
    const int use = layout->of(PvColumn::Use);
    block.givesUse = use >= 0;
    for (std::size_t l = 1; l < fields.size(); ++l) {
        DataRow row;
        for (std::size_t c = 0; c < dataColumnCount; ++c) {
            if (const std::string* cell = cellOf(fields[l], fieldOf(c))) {
                row.cells[c] = *cell;
            }
        }
        if (const std::string* cell = cellOf(fields[l], use)) {
            row.use = parseNumber(*cell).value_or(1.0) != 0.0;
        }
        block.rows.push_back(std::move(row));
    }
    // The units come from the header's cells and the comments, as a data file's do.
    RawTable named;
    named.header = fields.front();
    named.comments = splitTable(text).comments;
    std::tie(block.pressureUnit, block.volumeUnit) = unitsOfTable(named);
    block.header = dataFileHeaderOf(named);
    return block;
}

} // namespace isoberg::fitgui
