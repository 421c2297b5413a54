#include "table_output.h"

#include "model/model_spec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace isoberg {

namespace {

constexpr std::array<std::string_view, stateColumnCount> sigmaNames{
    "sigP", "sigV", "sigV/V0", "sigf", "sigF", "sigK", "sigK'"};

// A row's cells: the columns, each followed by its sigma when the run gives esd's.
constexpr std::size_t mostCells = 2 * stateColumnCount;
struct Cells {
    std::array<double, mostCells> values;
    std::size_t count;
};

// Text is handed to the stream in blocks of about this size.
constexpr std::size_t flushSize = 1 << 16;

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
    text += significantText(x, 0).view();
}

std::size_t cellCount(const TableRun& run) {
    return run.esd ? mostCells : stateColumnCount;
}

std::string_view cellName(const TableRun& run, std::size_t cell) {
    if (!run.esd) {
        return stateColumnNames[cell];
    }
    return cell % 2 == 0 ? stateColumnNames[cell / 2] : sigmaNames[cell / 2];
}

// The row of one input value; a row without a volume is counted in notes by its reason.
Cells rowCells(const TableRun& run, double value, NoVolumeNotes& notes) {
    const EosState state = stateOfSolid(run.isothermalModel, run.kind, value, run.solver);
    if (state.reason != NoVolumeReason::None) {
        NoVolumeNote& note = notes[static_cast<std::size_t>(state.reason)];
        if (note.rows++ == 0) {
            note.firstValue = value;
        }
    }
    const StateColumns columns = stateColumns(state);
    Cells cells{{}, cellCount(run)};
    if (!run.esd) {
        std::copy(columns.begin(), columns.end(), cells.values.begin());
        return cells;
    }
    const StateColumns sigmas = stateSigmas(run.model, run.isothermalModel.parameters.Tref,
                                            *run.covariance, run.kind, value);
    for (std::size_t c = 0; c < stateColumnCount; ++c) {
        cells.values[2 * c] = columns[c];
        cells.values[2 * c + 1] =
            std::isfinite(columns[c]) ? sigmas[c] : std::numeric_limits<double>::quiet_NaN();
    }
    return cells;
}

// The model in use, as lines beginning with "#" so that plotting tools skip them. Its numbers
// are always the shortest exact texts, so that the table can be reproduced from its header.
void appendModelHeader(std::string& text, const TableRun& run) {
    const EosModel& model = run.isothermalModel;
    const EosParameters& p = model.parameters;
    text += "# ";
    text += eosFormOf(model.eosType).displayName;
    text += " EoS, ";
    text += ordinalText(model.eosOrder);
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
    text += "# volumes from pressures by ";
    text += solverNameOf(run.solver).description;
    text += " (--solver ";
    text += solverNameOf(run.solver).name;
    text += ")\n";
    if (run.esd) {
        text += "# sigmas by first-order propagation of the covariance of ";
        for (std::size_t i = 0; i < run.covariance->parameters.size(); ++i) {
            text += i == 0 ? "" : ", ";
            text += parameterKey(run.covariance->parameters[i]);
        }
        text += " (" + std::string(esdScalingName(run.covariance->esd)) + ")\n";
    }
}

void appendPadded(std::string& text, std::string_view cell, std::size_t width) {
    text.append(width - cell.size(), ' ');
    text += cell;
}

void writeAlignedTable(const TableRun& run, OutputBuffer& buffer, NoVolumeNotes& notes) {
    const std::size_t count = cellCount(run);
    std::vector<Cells> rows;
    rows.reserve(run.values.size());
    std::array<std::size_t, mostCells> widths{};
    for (std::size_t c = 0; c < count; ++c) {
        widths[c] = cellName(run, c).size();
    }
    for (const double value : run.values) {
        rows.push_back(rowCells(run, value, notes));
        for (std::size_t c = 0; c < count; ++c) {
            widths[c] =
                std::max(widths[c], significantText(rows.back().values[c], run.digits).size);
        }
    }
    appendModelHeader(buffer.text, run);
    for (std::size_t c = 0; c < count; ++c) {
        buffer.text += c == 0 ? "" : "  ";
        appendPadded(buffer.text, cellName(run, c), widths[c]);
    }
    buffer.text += '\n';
    for (const Cells& row : rows) {
        for (std::size_t c = 0; c < count; ++c) {
            buffer.text += c == 0 ? "" : "  ";
            appendPadded(buffer.text, significantText(row.values[c], run.digits).view(), widths[c]);
        }
        buffer.text += '\n';
        flushIfFull(buffer);
    }
}

void writeCsv(const TableRun& run, OutputBuffer& buffer, NoVolumeNotes& notes) {
    if (run.csvHeader) {
        appendModelHeader(buffer.text, run);
    }
    const std::size_t count = cellCount(run);
    for (std::size_t c = 0; c < count; ++c) {
        buffer.text += c == 0 ? "" : ",";
        buffer.text += cellName(run, c);
    }
    buffer.text += '\n';
    // Each line is put together in place and appended at once: this loop runs a million times
    // for a large table, and its cost is what the command adds to the engine's.
    std::array<char, mostCells*(numberTextRoom + 1)> line;
    for (const double value : run.values) {
        const Cells cells = rowCells(run, value, notes);
        char* end = line.data();
        for (std::size_t c = 0; c < count; ++c) {
            end = writeSignificantText(end, cells.values[c], run.digits);
            *end++ = c + 1 < count ? ',' : '\n';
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
    const NumberText text = significantText(x, digits);
    double rounded = 0.0;
    std::from_chars(text.chars.data(), text.chars.data() + text.size, rounded);
    return rounded;
}

// The model, then the rows: the file carries where its numbers came from, and reads back as a
// model with --model.
void writeJson(const TableRun& run, OutputBuffer& buffer, NoVolumeNotes& notes) {
    buffer.text += "{\n  \"model\": ";
    buffer.text += modelJsonText({run.model, run.isothermalModel.parameters.Tref,
                                  std::string(solverNameOf(run.solver).name), run.covariance});
    buffer.text += ",\n  \"rows\": [\n";
    const std::size_t count = cellCount(run);
    for (std::size_t i = 0; i < run.values.size(); ++i) {
        const Cells cells = rowCells(run, run.values[i], notes);
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < count; ++c) {
            object[std::string(cellName(run, c))] = jsonNumber(cells.values[c], run.digits);
        }
        buffer.text += "    ";
        buffer.text += object.dump();
        buffer.text += i + 1 < run.values.size() ? ",\n" : "\n";
        flushIfFull(buffer);
    }
    buffer.text += "  ]\n}\n";
}

} // namespace

const SolverName& solverNameOf(VolumeSolver solver) {
    return *std::ranges::find(solverNames, solver, &SolverName::solver);
}

bool writeTable(const TableRun& run, std::ostream& out, NoVolumeNotes& notes) {
    OutputBuffer buffer{out, {}};
    buffer.text.reserve(flushSize + 1024);
    switch (run.format) {
    case TableFormat::Table:
        writeAlignedTable(run, buffer, notes);
        break;
    case TableFormat::Csv:
        writeCsv(run, buffer, notes);
        break;
    case TableFormat::Json:
        writeJson(run, buffer, notes);
        break;
    }
    flush(buffer);
    out.flush();
    return static_cast<bool>(out);
}

} // namespace isoberg
