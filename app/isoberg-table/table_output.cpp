#include "table_output.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace isoberg {

namespace {

constexpr std::string_view columnNames[] = {"P", "V", "V/V0", "f", "F", "K", "K'"};
constexpr std::size_t columnCount = std::size(columnNames);

// Text is handed to the stream in blocks of about this size.
constexpr std::size_t flushSize = 1 << 16;

// The longest number text, "-1.2345678901234567e-308", has 24 characters.
constexpr std::size_t numberRoom = std::tuple_size_v<decltype(NumberText::chars)>;
static_assert(numberRoom >= 24);

// Writes the text of formatNumber at first, which has room for numberRoom characters, and
// returns the end of the text.

char* writeNumber(char* first, double x, int digits) {
    char* const last = first + numberRoom;
    if (std::isnan(x)) {
        return std::copy_n("nan", 3, first);
    }
    if (digits == 0) {
        return std::to_chars(first, last, x).ptr;
    }
    // The exponent of x after rounding to the digits decides between the two notations.
    char* end = std::to_chars(first, last, x, std::chars_format::scientific, digits - 1).ptr;
    char* const e = std::find(first, end, 'e');
    if (e != end) {
        int exponent = 0;
        const char* exponentFirst = e + 1;
        if (*exponentFirst == '+') {
            ++exponentFirst;
        }
        std::from_chars(exponentFirst, end, exponent);
        if (exponent >= -4 && exponent < digits) {
            end =
                std::to_chars(first, last, x, std::chars_format::fixed, digits - 1 - exponent).ptr;
        }
    }
    return end;
}

std::array<double, columnCount> columnsOf(const EosState& row) {
    return {row.P, row.V, row.ratio, row.f, row.F, row.K, row.Kp};
}

struct OutputBuffer {
    std::ostream& out;
    std::string text;
};

void flush(OutputBuffer& buffer) {
    buffer.out.write(buffer.text.data(), static_cast<std::streamsize>(buffer.text.size()));
    buffer.text.clear();
}

void flushIfFull(OutputBuffer& buffer) {
    if (buffer.text.size() >= flushSize) {
        flush(buffer);
    }
}

void appendNumber(std::string& text, double x) {
    text += formatNumber(x, 0).view();
}

std::string_view orderName(EosOrder order) {
    switch (order) {
    case 2:
        return "2nd";
    case 4:
        return "4th";
    default:
        return "3rd";
    }
}

// The model in use, as lines beginning with "#" so that plotting tools skip them. Its numbers
// are always the shortest exact texts, so that the table can be reproduced from its header.
void appendModelHeader(std::string& text, const TableRun& run) {
    const EosModel& model = run.isothermalModel;
    const EosParameters& p = model.parameters;
    text += "# ";
    text += eosFormOf(model.eosType).displayName;
    text += " EoS, ";
    text += orderName(model.eosOrder);
    text += " order, T = ";
    appendNumber(text, p.Tref);
    if (!run.temperatureGiven) {
        text += " (the reference temperature)";
    }
    text += "\n# V0 = ";
    appendNumber(text, p.V0);
    text += ", K0 = ";
    appendNumber(text, p.K0);
    text += ", K'0 = ";
    appendNumber(text, p.Kp0);
    if (impliesKp0(model.eosType, model.eosOrder)) {
        text += " (implied)";
    }
    text += ", K''0 = ";
    appendNumber(text, p.Kpp0);
    if (impliesKpp0(model.eosType, model.eosOrder)) {
        text += " (implied)";
    }
    text += '\n';
    if (run.temperatureGiven) {
        const EosParameters& given = run.model.parameters;
        text += "# V0 and K0 at T from V0 = ";
        appendNumber(text, given.V0);
        text += ", K0 = ";
        appendNumber(text, given.K0);
        text += " at Tref = ";
        appendNumber(text, given.Tref);
        text += ", alpha0 = ";
        appendNumber(text, given.alpha0);
        text += ", alpha1 = ";
        appendNumber(text, given.alpha1);
        text += ", dK/dT = ";
        appendNumber(text, given.dKdT);
        text += '\n';
    }
    if (model.eosType == EosType::Vinet) {
        text +=
            "# f is the length ratio (V/V0)^(1/3), F the logarithm of the normalised pressure\n";
    } else if (model.eosType == EosType::Murnaghan) {
        text += "# Murnaghan has no strain form: f and F are 0\n";
    }
}

void appendPadded(std::string& text, std::string_view cell, std::size_t width) {
    text.append(width - cell.size(), ' ');
    text += cell;
}

void writeAlignedTable(const TableRun& run, OutputBuffer& buffer) {
    std::vector<EosState> rows;
    rows.reserve(run.values.size());
    std::array<std::size_t, columnCount> widths{};
    for (std::size_t c = 0; c < columnCount; ++c) {
        widths[c] = columnNames[c].size();
    }
    for (const double value : run.values) {
        rows.push_back(stateOfSolid(run.isothermalModel, run.kind, value));
        const auto columns = columnsOf(rows.back());
        for (std::size_t c = 0; c < columnCount; ++c) {
            widths[c] = std::max(widths[c], formatNumber(columns[c], run.digits).size);
        }
    }
    appendModelHeader(buffer.text, run);
    for (std::size_t c = 0; c < columnCount; ++c) {
        buffer.text += c == 0 ? "" : "  ";
        appendPadded(buffer.text, columnNames[c], widths[c]);
    }
    buffer.text += '\n';
    for (const EosState& row : rows) {
        const auto columns = columnsOf(row);
        for (std::size_t c = 0; c < columnCount; ++c) {
            buffer.text += c == 0 ? "" : "  ";
            appendPadded(buffer.text, formatNumber(columns[c], run.digits).view(), widths[c]);
        }
        buffer.text += '\n';
        flushIfFull(buffer);
    }
}

void writeCsv(const TableRun& run, OutputBuffer& buffer) {
    for (std::size_t c = 0; c < columnCount; ++c) {
        buffer.text += c == 0 ? "" : ",";
        buffer.text += columnNames[c];
    }
    buffer.text += '\n';
    // Each line is put together in place and appended at once: this loop runs a million times
    // for a large table, and its cost is what the command adds to the engine's.
    std::array<char, columnCount*(numberRoom + 1)> line;
    for (const double value : run.values) {
        const auto columns = columnsOf(stateOfSolid(run.isothermalModel, run.kind, value));
        char* end = line.data();
        for (std::size_t c = 0; c < columnCount; ++c) {
            end = writeNumber(end, columns[c], run.digits);
            *end++ = c + 1 < columnCount ? ',' : '\n';
        }
        buffer.text.append(line.data(), end);
        flushIfFull(buffer);
    }
}

// JSON has no NaN or infinity: such values are null. With --digits the number is the double
// nearest to the rounded text.
nlohmann::ordered_json jsonNumber(double x, int digits) {
    if (!std::isfinite(x)) {
        return nullptr;
    }
    if (digits == 0) {
        return x;
    }
    const NumberText text = formatNumber(x, digits);
    double rounded = 0.0;
    std::from_chars(text.chars.data(), text.chars.data() + text.size, rounded);
    return rounded;
}

void writeJson(const TableRun& run, OutputBuffer& buffer) {
    buffer.text += "[\n";
    for (std::size_t i = 0; i < run.values.size(); ++i) {
        const auto columns = columnsOf(stateOfSolid(run.isothermalModel, run.kind, run.values[i]));
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < columnCount; ++c) {
            object[std::string(columnNames[c])] = jsonNumber(columns[c], run.digits);
        }
        buffer.text += "  ";
        buffer.text += object.dump();
        buffer.text += i + 1 < run.values.size() ? ",\n" : "\n";
        flushIfFull(buffer);
    }
    buffer.text += "]\n";
}

} // namespace

NumberText formatNumber(double x, int digits) {
    NumberText result{};
    result.size =
        static_cast<std::size_t>(writeNumber(result.chars.data(), x, digits) - result.chars.data());
    return result;
}

bool writeTable(const TableRun& run, std::ostream& out) {
    OutputBuffer buffer{out, {}};
    buffer.text.reserve(flushSize + 1024);
    switch (run.format) {
    case TableFormat::Table:
        writeAlignedTable(run, buffer);
        break;
    case TableFormat::Csv:
        writeCsv(run, buffer);
        break;
    case TableFormat::Json:
        writeJson(run, buffer);
        break;
    }
    flush(buffer);
    out.flush();
    return static_cast<bool>(out);
}

} // namespace isoberg
