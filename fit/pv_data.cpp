#include "fit/pv_data.h"

#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace isoberg {

namespace {

constexpr std::array<std::string_view, pvColumnCount> columnNames{"P",    "sigP", "V",
                                                                  "sigV", "T",    "use"};

// Blanks separate the cells of a line that holds no comma.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A header cell split into its name and the unit in brackets or parentheses after it.
struct HeaderName {
    std::string_view name;
    std::string_view unit;
};

HeaderName splitHeaderName(std::string_view cell) {
    cell = trimmed(cell);
    const std::size_t open = cell.find_first_of("([");
    if (open == std::string_view::npos || open == 0) {
        return {cell, {}};
    }
    const char close = cell[open] == '(' ? ')' : ']';
    const std::size_t end = cell.find(close, open + 1);
    if (end == std::string_view::npos || trimmed(cell.substr(end + 1)).size() != 0) {
        return {cell, {}};
    }
    return {trimmed(cell.substr(0, open)), trimmed(cell.substr(open + 1, end - open - 1))};
}

std::vector<std::string> splitLine(std::string_view line) {
    std::vector<std::string> cells;
    if (line.find(',') != std::string_view::npos) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            cells.emplace_back(trimmed(line.substr(start, comma - start)));
            if (comma == std::string_view::npos) {
                break;
            }
            start = comma + 1;
        }
        return cells;
    }
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            cells.emplace_back(line.substr(start, i - start));
        }
    }
    return cells;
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
        const std::string_view unit = trimmed(group.substr(in + 4));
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

std::optional<PvColumn> pvColumnFromName(std::string_view name) {
    const std::string_view bare = splitHeaderName(name).name;
    for (std::size_t i = 0; i < pvColumnCount; ++i) {
        if (equalsIgnoringCase(bare, columnNames[i])) {
            return static_cast<PvColumn>(i);
        }
    }
    return std::nullopt;
}

RawTable splitTable(std::string_view text) {
    RawTable table;
    std::size_t lineNumber = 0;
    bool haveHeader = false;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = trimmed(line);
        if (line.empty()) {
            continue;
        }
        if (line.front() == '#') {
            table.comments.emplace_back(line.substr(1));
            continue;
        }
        if (!haveHeader) {
            table.header = splitLine(line);
            haveHeader = true;
            continue;
        }
        table.rows.push_back({splitLine(line), lineNumber});
    }
    return table;
}

std::optional<ColumnLayout> layoutOfHeader(const std::vector<std::string>& header,
                                           const PvReadOptions& options, PvReadError& error) {
    std::array<std::string, pvColumnCount> wanted;
    for (const auto& [column, name] : options.columnNames) {
        std::string& slot = wanted[static_cast<std::size_t>(column)];
        if (!slot.empty()) {
            error = {"column " + std::string(pvColumnName(column)) + " is mapped twice", 0, 0};
            return std::nullopt;
        }
        slot = name;
    }
    ColumnLayout layout;
    for (std::size_t cell = 0; cell < header.size(); ++cell) {
        const std::string_view name = splitHeaderName(header[cell]).name;
        for (std::size_t column = 0; column < pvColumnCount; ++column) {
            const bool matches =
                wanted[column].empty()
                    ? equalsIgnoringCase(name, columnNames[column])
                    : equalsIgnoringCase(name, splitHeaderName(wanted[column]).name);
            if (!matches) {
                continue;
            }
            if (layout.index[column] >= 0) {
                error = {"the header names column " + quotedText(name) + " twice", 0, cell + 1};
                return std::nullopt;
            }
            layout.index[column] = static_cast<int>(cell);
        }
    }
    for (std::size_t column = 0; column < pvColumnCount; ++column) {
        if (!wanted[column].empty() && layout.index[column] < 0) {
            error = {"the header has no column " + quotedText(wanted[column]) + " (for " +
                         std::string(columnNames[column]) + ")",
                     0, 0};
            return std::nullopt;
        }
    }
    for (const PvColumn column : {PvColumn::P, PvColumn::V}) {
        if (layout.of(column) < 0) {
            error = {"the header has no " + std::string(pvColumnName(column)) +
                         " column (names: P, sigP, V, sigV, T, use)",
                     0, 0, true};
            return std::nullopt;
        }
    }
    return layout;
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

std::optional<PvPoint> readPvRow(const RawTable::Row& row, const ColumnLayout& layout,
                                 std::size_t rowNumber, PvReadError& error) {
    PvPoint point;
    point.row = rowNumber;
    point.line = row.line;
    point.T = std::nan("");
    for (std::size_t column = 0; column < pvColumnCount; ++column) {
        const int index = layout.index[column];
        if (index < 0) {
            continue;
        }
        const auto cell = static_cast<std::size_t>(index);
        const std::string_view name = columnNames[column];
        const auto kind = static_cast<PvColumn>(column);
        const bool optional =
            kind == PvColumn::SigP || kind == PvColumn::SigV || kind == PvColumn::Use;
        // An empty or missing sigma means an exact value; an empty use cell a used row.
        if (optional && (cell >= row.cells.size() || trimmed(row.cells[cell]).empty())) {
            continue;
        }
        if (cell >= row.cells.size()) {
            error = {"the row has no " + std::string(name) + " field", row.line, cell + 1};
            return std::nullopt;
        }
        const std::string& text = row.cells[cell];
        const auto value = parseNumber(text);
        if (!value) {
            error = {std::string(name) + " " + quotedText(text) + " is not a number", row.line,
                     cell + 1};
            return std::nullopt;
        }
        switch (kind) {
        case PvColumn::P:
            point.P = *value;
            break;
        case PvColumn::SigP:
            point.sigP = *value;
            break;
        case PvColumn::V:
            point.V = *value;
            break;
        case PvColumn::SigV:
            point.sigV = *value;
            break;
        case PvColumn::T:
            point.T = *value;
            break;
        case PvColumn::Use:
            if (*value != 0.0 && *value != 1.0) {
                error = {"use " + quotedText(text) + " is neither 0 nor 1", row.line, cell + 1};
                return std::nullopt;
            }
            point.use = *value == 1.0;
            break;
        }
    }
    const std::string problem = pointProblem(point);
    if (!problem.empty()) {
        const PvColumn culprit = !(point.V > 0.0)   ? PvColumn::V
                                 : point.sigP < 0.0 ? PvColumn::SigP
                                                    : PvColumn::SigV;
        error = {problem, row.line, static_cast<std::size_t>(layout.of(culprit) + 1)};
        return std::nullopt;
    }
    return point;
}

std::pair<std::string, std::string> unitsOfTable(const RawTable& table) {
    std::string pressure;
    std::string volume;
    for (const std::string& cell : table.header) {
        const HeaderName name = splitHeaderName(cell);
        if (name.unit.empty()) {
            continue;
        }
        if (equalsIgnoringCase(name.name, "P") && pressure.empty()) {
            pressure = name.unit;
        } else if (equalsIgnoringCase(name.name, "V") && volume.empty()) {
            volume = name.unit;
        }
    }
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
    const auto layout = layoutOfHeader(table.header, options, error);
    if (!layout) {
        if (error.column != 0 || error.line == 0) {
            // The header is the first line that is neither blank nor a comment.
            std::size_t line = 1;
            for (std::string_view rest = text; !rest.empty(); ++line) {
                const std::size_t end = rest.find('\n');
                const std::string_view current = trimmed(rest.substr(0, end));
                if (!current.empty() && current.front() != '#') {
                    break;
                }
                rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            }
            error.line = line;
        }
        return std::nullopt;
    }
    PvData data;
    data.hasSigP = layout->of(PvColumn::SigP) >= 0;
    data.hasSigV = layout->of(PvColumn::SigV) >= 0;
    data.hasT = layout->of(PvColumn::T) >= 0;
    std::tie(data.pressureUnit, data.volumeUnit) = unitsOfTable(table);

    const std::set<std::size_t> excluded(options.excludedRows.begin(), options.excludedRows.end());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        auto point = readPvRow(table.rows[i], *layout, i + 1, error);
        if (!point) {
            return std::nullopt;
        }
        if (excluded.contains(point->row)) {
            point->use = false;
        }
        data.points.push_back(*point);
    }
    for (const std::size_t row : excluded) {
        if (row == 0 || row > data.points.size()) {
            error = {"the excluded row " + std::to_string(row) +
                         " is not a row of the data, which have " +
                         std::to_string(data.points.size()) + " rows",
                     0, 0};
            return std::nullopt;
        }
    }
    if (data.points.empty()) {
        error = {"the file has a header but no data rows", 0, 0};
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
    } else if (data.hasT && !atOneTemperature(data, error)) {
        error.column = static_cast<std::size_t>(layout->of(PvColumn::T)) + 1;
        return std::nullopt;
    }
    return data;
}

bool atOneTemperature(const PvData& data, PvReadError& error) {
    for (const PvPoint& point : data.points) {
        if (point.T != data.points.front().T) {
            error = {"the data are at more than one temperature (" +
                         shortestText(data.points.front().T) + " and " + shortestText(point.T) +
                         " on line " + std::to_string(point.line) +
                         "); fit the rows of one temperature at a time",
                     point.line, 0};
            return false;
        }
    }
    return true;
}

} // namespace isoberg
