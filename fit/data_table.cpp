#include "fit/data_table.h"

#include "model/number_text.h"

namespace isoberg {

namespace {

// Blanks separate the cells of a line that holds no comma.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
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

// The UTF-8 byte-order mark that spreadsheets write before a file's first line; it is no part
// of the first line's text.
std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return text.starts_with(mark) ? text.substr(mark.size()) : text;
}

std::string nameList(const std::vector<ColumnSpec>& columns) {
    std::string names;
    for (const ColumnSpec& column : columns) {
        names += (names.empty() ? "" : ", ") + std::string(column.name);
    }
    return names;
}

} // namespace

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

RawTable splitTable(std::string_view text) {
    text = withoutByteOrderMark(text);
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

void placeOnHeader(std::string_view text, TableReadError& error) {
    if (error.column == 0 && error.line != 0) {
        return;
    }
    std::size_t line = 1;
    for (std::string_view rest = withoutByteOrderMark(text); !rest.empty(); ++line) {
        const std::size_t end = rest.find('\n');
        const std::string_view current = trimmed(rest.substr(0, end));
        if (!current.empty() && current.front() != '#') {
            break;
        }
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    error.line = line;
}

std::optional<std::vector<int>>
layoutOfColumns(const std::vector<std::string>& header, const std::vector<ColumnSpec>& columns,
                const std::vector<std::pair<std::size_t, std::string>>& mapped,
                TableReadError& error) {
    std::vector<std::string> wanted(columns.size());
    for (const auto& [column, name] : mapped) {
        std::string& slot = wanted.at(column);
        if (!slot.empty()) {
            error = {"column " + std::string(columns[column].name) + " is mapped twice", 0, 0};
            return std::nullopt;
        }
        slot = name;
    }
    std::vector<int> layout(columns.size(), -1);
    for (std::size_t cell = 0; cell < header.size(); ++cell) {
        const std::string_view name = splitHeaderName(header[cell]).name;
        for (std::size_t column = 0; column < columns.size(); ++column) {
            const bool matches =
                wanted[column].empty()
                    ? equalsIgnoringCase(name, columns[column].name)
                    : equalsIgnoringCase(name, splitHeaderName(wanted[column]).name);
            if (!matches) {
                continue;
            }
            if (layout[column] >= 0) {
                error = {"the header names column " + quotedText(name) + " twice", 0, cell + 1};
                return std::nullopt;
            }
            // A mapping that points a column at another's name would read one field as both.
            for (std::size_t other = 0; other < column; ++other) {
                if (layout[other] == static_cast<int>(cell)) {
                    error = {"columns " + std::string(columns[other].name) + " and " +
                                 std::string(columns[column].name) + " would both read " +
                                 quotedText(name),
                             0, cell + 1};
                    return std::nullopt;
                }
            }
            layout[column] = static_cast<int>(cell);
        }
    }
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (!wanted[column].empty() && layout[column] < 0) {
            error = {"the header has no column " + quotedText(wanted[column]) + " (for " +
                         std::string(columns[column].name) + ")",
                     0, 0};
            return std::nullopt;
        }
    }
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column].inHeader && layout[column] < 0) {
            error = {"the header has no " + std::string(columns[column].name) +
                         " column (names: " + nameList(columns) + ")",
                     0, 0, true};
            return std::nullopt;
        }
    }
    return layout;
}

std::optional<std::vector<std::optional<double>>>
readRowCells(const RawTable::Row& row, const std::vector<ColumnSpec>& columns,
             const std::vector<int>& layout, TableReadError& error) {
    std::vector<std::optional<double>> values(columns.size());
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const int index = layout[column];
        if (index < 0) {
            continue;
        }
        const auto cell = static_cast<std::size_t>(index);
        const std::string_view name = columns[column].name;
        const ColumnRole role = columns[column].role;
        // An empty or missing sigma means an exact value; an empty use cell a used row.
        if (role != ColumnRole::Required &&
            (cell >= row.cells.size() || trimmed(row.cells[cell]).empty())) {
            values[column] = role == ColumnRole::Use ? std::optional(1.0) : std::nullopt;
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
        if (role == ColumnRole::Use && *value != 0.0 && *value != 1.0) {
            error = {std::string(name) + " " + quotedText(text) + " is neither 0 nor 1", row.line,
                     cell + 1};
            return std::nullopt;
        }
        values[column] = *value;
    }
    return values;
}

std::optional<TableReadError> dataRowsProblem(const std::set<std::size_t>& excluded,
                                              std::size_t rows) {
    for (const std::size_t row : excluded) {
        if (row == 0 || row > rows) {
            return TableReadError{"the excluded row " + std::to_string(row) +
                                      " is not a row of the data, which have " +
                                      std::to_string(rows) + " rows",
                                  0, 0};
        }
    }
    if (rows == 0) {
        return TableReadError{"the file has a header but no data rows", 0, 0};
    }
    return std::nullopt;
}

std::string placeOfProblem(std::string_view source, const TableReadError& error) {
    std::string place = source == "-" ? "standard input" : std::string(source);
    if (error.line > 0) {
        place += ", line " + std::to_string(error.line);
    }
    if (error.column > 0) {
        place += ", column " + std::to_string(error.column);
    }
    return place;
}

std::string headerUnit(const RawTable& table, std::string_view name) {
    for (const std::string& cell : table.header) {
        const HeaderName header = splitHeaderName(cell);
        if (!header.unit.empty() && equalsIgnoringCase(header.name, name)) {
            return std::string(header.unit);
        }
    }
    return {};
}

} // namespace isoberg
