#include "data_sheet.h"

#include "fit/pv_data.h"
#include "model/number_text.h"

#include <algorithm>
#include <cctype>

namespace isoberg::fitgui {
namespace {

constexpr std::array<std::string_view, dataColumnCount> names{"P", "sigP", "V", "sigV", "T"};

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

std::vector<std::string> splitOnBlanks(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            fields.emplace_back(line.substr(start, i - start));
        }
    }
    return fields;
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
    return names[static_cast<std::size_t>(column)];
}

std::optional<Column> columnFromName(std::string_view name) {
    for (std::size_t i = 0; i < dataColumnCount; ++i) {
        if (sameLetters(name, names[i])) {
            return static_cast<Column>(i);
        }
    }
    return std::nullopt;
}

RowReading readRow(const DataRow& row) {
    RowReading reading;
    const bool blank = std::all_of(row.cells.begin(), row.cells.end(),
                                   [](const std::string& cell) { return trimmed(cell).empty(); });
    if (blank) {
        return reading;
    }
    const auto fail = [&reading](Column column, std::string reason) {
        reading.status = RowReading::Status::Bad;
        reading.badColumn = column;
        reading.reason = std::move(reason);
        return reading;
    };
    std::array<std::optional<double>, dataColumnCount> values;
    for (std::size_t i = 0; i < dataColumnCount; ++i) {
        const std::string_view cell = trimmed(row.cells[i]);
        const auto column = static_cast<Column>(i);
        if (cell.empty()) {
            continue;
        }
        values[i] = parseNumber(cell);
        if (!values[i]) {
            return fail(column, std::string(columnName(column)) + ": \"" + std::string(cell) +
                                    "\" is not a number");
        }
    }
    if (!values[0]) {
        return fail(Column::P, "P is missing");
    }
    if (!values[2]) {
        return fail(Column::V, "V is missing");
    }
    if (*values[2] <= 0.0) {
        return fail(Column::V, "V must be above 0");
    }
    if (values[1].value_or(0.0) < 0.0) {
        return fail(Column::SigP, "sigP must not be negative");
    }
    if (values[3].value_or(0.0) < 0.0) {
        return fail(Column::SigV, "sigV must not be negative");
    }
    reading.status = RowReading::Status::Point;
    reading.P = *values[0];
    reading.sigP = values[1].value_or(0.0);
    reading.V = *values[2];
    reading.sigV = values[3].value_or(0.0);
    reading.T = values[4];
    return reading;
}

std::vector<std::vector<std::string>> splitPastedBlock(std::string_view text) {
    const bool tabs = text.find('\t') != std::string_view::npos;
    const bool semicolons = !tabs && text.find(';') != std::string_view::npos;
    const bool commas = !tabs && !semicolons && text.find(',') != std::string_view::npos;
    std::vector<std::vector<std::string>> rows;
    for (const std::string_view rawLine : lines(text)) {
        const std::string_view line = rawLine.substr(0, rawLine.find_last_not_of("\r\n") + 1);
        if (trimmed(line).empty()) {
            continue;
        }
        std::vector<std::string> fields;
        if (tabs || semicolons) {
            fields = splitOn(line, tabs ? '\t' : ';');
            for (std::string& field : fields) {
                field = withDecimalPoint(std::move(field));
            }
        } else if (commas) {
            fields = splitOn(line, ',');
        } else {
            fields = splitOnBlanks(line);
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::optional<std::vector<Column>> headerColumns(const std::vector<std::string>& fields) {
    std::vector<Column> columns;
    for (const std::string& field : fields) {
        const auto column = columnFromName(field);
        if (!column) {
            return std::nullopt;
        }
        columns.push_back(*column);
    }
    return columns;
}

} // namespace isoberg::fitgui
