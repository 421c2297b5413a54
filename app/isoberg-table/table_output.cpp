#include "table_output.h"

#include "model/model_spec.h"
#include "model/parameters.h"

#include "engine/thermal_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace isoberg {

namespace {

constexpr std::array<std::string_view, stateColumnCount> sigmaNames{
    "sigP", "sigV", "sigV/V0", "sigf", "sigF", "sigK", "sigK'"};
constexpr std::array<std::string_view, thermalStateColumnCount> thermalSigmaNames{
    "sigT", "sigP", "sigV", "sigV/V0", "sigK", "sigK'", "sigalpha", "siggamma", "sigPth"};

// A row's cells: the columns, each followed by its sigma when the run gives esd's.
constexpr std::size_t mostCells = 2 * std::max(stateColumnCount, thermalStateColumnCount);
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

// The columns of a table over temperature are those of thermalStateColumnNames; gamma and Pth
// only where the kind has them.
constexpr std::size_t thermalGammaColumn = 7;
constexpr std::size_t thermalPressureColumn = 8;

bool hasGamma(const TableRun& run) {
    return hasGrueneisenParameter(run.thermal->thermal.kind);
}

bool hasThermalPressure(const TableRun& run) {
    return isThermalPressure(run.thermal->thermal.kind);
}

// The state's columns a table over temperature has, in order.
std::vector<std::size_t> thermalColumns(const TableRun& run) {
    std::vector<std::size_t> columns(thermalGammaColumn);
    std::iota(columns.begin(), columns.end(), std::size_t{0});
    if (hasGamma(run)) {
        columns.push_back(thermalGammaColumn);
    }
    if (hasThermalPressure(run)) {
        columns.push_back(thermalPressureColumn);
    }
    return columns;
}

std::size_t cellCount(const TableRun& run) {
    if (run.thermal) {
        return thermalColumns(run).size() * (run.esd ? 2 : 1);
    }
    return run.esd ? 2 * stateColumnCount : stateColumnCount;
}

std::string_view cellName(const TableRun& run, std::size_t cell) {
    if (run.thermal) {
        const std::vector<std::size_t> columns = thermalColumns(run);
        if (!run.esd) {
            return thermalStateColumnNames[columns[cell]];
        }
        return cell % 2 == 0 ? thermalStateColumnNames[columns[cell / 2]]
                             : thermalSigmaNames[columns[cell / 2]];
    }
    if (!run.esd) {
        return stateColumnNames[cell];
    }
    return cell % 2 == 0 ? stateColumnNames[cell / 2] : sigmaNames[cell / 2];
}

std::size_t rowCount(const TableRun& run) {
    return run.thermal ? run.values.size() * run.temperatures.size() : run.values.size();
}

void countNoVolume(NoVolumeReason reason, double value, NoVolumeNotes& notes) {
    if (reason != NoVolumeReason::None) {
        NoVolumeNote& note = notes[static_cast<std::size_t>(reason)];
        if (note.rows++ == 0) {
            note.firstValue = value;
        }
    }
}

// The row of one input value at one temperature, from the model over temperature, each column
// followed by its sigma with esd's.
Cells thermalRowCells(const TableRun& run, double value, double T, NoVolumeNotes& notes) {
    const ThermalEosModel& model = *run.thermal;
    const ThermalState state = thermalStateOfInput(model, run.kind, value, T);
    countNoVolume(state.reason, value, notes);
    const ThermalStateColumns columns = thermalStateColumns(model, state);
    ThermalStateColumns sigmas{};
    if (run.esd) {
        sigmas =
            thermalStateSigmas(model, *run.covariance, state, run.kind, value, run.inputSigmas);
    }
    Cells cells{{}, cellCount(run)};
    std::size_t next = 0;
    for (const std::size_t c : thermalColumns(run)) {
        cells.values[next++] = columns[c];
        if (run.esd) {
            cells.values[next++] = sigmas[c];
        }
    }
    return cells;
}

// The row of one input value; a row without a volume is counted in notes by its reason.
Cells rowCells(const TableRun& run, double value, NoVolumeNotes& notes) {
    const EosState state = tabulatedStateOfSolid(run.isothermalModel, run.kind, value, run.solver);
    countNoVolume(state.reason, value, notes);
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

// Row i of the run: its input value, at its temperature over temperature.
Cells rowCellsAt(const TableRun& run, std::size_t i, NoVolumeNotes& notes) {
    if (!run.thermal) {
        return rowCells(run, run.values[i], notes);
    }
    const std::size_t inputs = run.values.size();
    const std::size_t temperatures = run.temperatures.size();
    if (run.temperatureMajor) {
        return thermalRowCells(run, run.values[i % inputs], run.temperatures[i / inputs], notes);
    }
    return thermalRowCells(run, run.values[i / temperatures], run.temperatures[i % temperatures],
                           notes);
}

std::string unitText(UnitKind unit, const ModelUnits& units) {
    const bool gpa = units.pressure == PressureUnit::GPa;
    switch (unit) {
    case UnitKind::Temperature:
        return " K";
    case UnitKind::PerKelvin:
        return " /K";
    case UnitKind::PerKelvinSquared:
        return " /K^2";
    case UnitKind::Expansion:
        return " 1e-5/K";
    case UnitKind::ExpansionSlope:
        return " 1e-8/K^2";
    case UnitKind::PressurePerKelvin:
        return gpa ? " GPa/K" : "";
    default:
        return "";
    }
}

// The start of the model's first # line: "# Birch-Murnaghan EoS, 3rd order, ".
void appendFormAndOrder(std::string& text, const EosModel& model) {
    text += "# ";
    text += eosFormOf(model.eosType).displayName;
    text += " EoS, ";
    text += ordinalText(model.eosOrder);
    text += " order, ";
}

// The # line of an isotherm's parameters, begun on a new line and left open; the ones its order
// implies marked.
void appendIsothermParameters(std::string& text, const EosModel& model) {
    const EosParameters& p = model.parameters;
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
}

// The source of the sigmas, with esd's: the covariance's parameters, and over temperature the
// input's own sigmas where given.
void appendSigmaLine(const TableRun& run, std::string& text) {
    if (run.esd) {
        text += "# sigmas by first-order propagation of the covariance of ";
        for (std::size_t i = 0; i < run.covariance->parameters.size(); ++i) {
            text += i == 0 ? "" : ", ";
            text += parameterKey(run.covariance->parameters[i]);
        }
        text += " (" + std::string(esdScalingName(run.covariance->esd)) + ")";
        if (run.thermal && (run.inputSigmas.value > 0.0 || run.inputSigmas.T > 0.0)) {
            text += " and of the input's sigma ";
            appendNumber(text, run.inputSigmas.value);
            text += " and sigT ";
            appendNumber(text, run.inputSigmas.T);
            text += " K";
        }
        text += '\n';
    }
}

// The model over temperature as # lines: the isotherm at Tref, the thermal model with its
// parameters, the units, and how the volumes are found.
void appendThermalHeader(std::string& text, const TableRun& run) {
    const ThermalEosModel& model = *run.thermal;
    appendFormAndOrder(text, model.isotherm);
    text += "at Tref = ";
    appendNumber(text, model.isotherm.parameters.Tref);
    appendIsothermParameters(text, model.isotherm);
    text += "\n# thermal model: ";
    text += thermalKindInfo(model.thermal.kind).longName;
    const char* separator = ", ";
    for (const ParameterInfo& row : parameterTable) {
        if (row.parameter == Parameter::Tref || indexOf(row.parameter) < refinableCount ||
            !thermalKindReads(model.thermal.kind, row.parameter)) {
            continue;
        }
        text += separator;
        text += row.label;
        text += " = ";
        appendNumber(text, parameterValue(model, row.parameter));
        text += unitText(row.unit, model.units);
    }
    text += '\n';
    if (model.units.volume) {
        text += "# V in ";
        text += volumeUnitName(*model.units.volume);
        if (*model.units.volume != VolumeUnit::CubicCentimetrePerMole) {
            text += " per cell of Z = ";
            appendNumber(text, model.units.Z);
        }
        if (model.units.atomsPerFormulaUnit > 0.0) {
            text += ", n = ";
            appendNumber(text, model.units.atomsPerFormulaUnit);
            text += " atoms per formula unit";
        }
        text += model.units.pressure == PressureUnit::GPa ? ", P in GPa\n" : "\n";
    }
    text += "# T in K, alpha in /K; V/V0 of V0 at Tref; volumes from pressures by ";
    text += solverNameOf(VolumeSolver::Precise).description;
    text += '\n';
    appendSigmaLine(run, text);
}

// The model in use, as lines beginning with "#" so that plotting tools skip them. Its numbers
// are always the shortest exact texts, so that the table can be reproduced from its header.
void appendModelHeader(std::string& text, const TableRun& run) {
    if (run.thermal) {
        appendThermalHeader(text, run);
        return;
    }
    const EosModel& model = run.isothermalModel;
    appendFormAndOrder(text, model);
    text += "T = ";
    appendNumber(text, model.parameters.Tref);
    if (!run.temperatureGiven) {
        text += " (the reference temperature)";
    }
    appendIsothermParameters(text, model);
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
    appendSigmaLine(run, text);
}

void appendPadded(std::string& text, std::string_view cell, std::size_t width) {
    text.append(width - cell.size(), ' ');
    text += cell;
}

void writeAlignedTable(const TableRun& run, OutputBuffer& buffer, NoVolumeNotes& notes) {
    const std::size_t count = cellCount(run);
    std::vector<Cells> rows;
    rows.reserve(rowCount(run));
    std::array<std::size_t, mostCells> widths{};
    for (std::size_t c = 0; c < count; ++c) {
        widths[c] = cellName(run, c).size();
    }
    for (std::size_t i = 0; i < rowCount(run); ++i) {
        rows.push_back(rowCellsAt(run, i, notes));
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
    for (std::size_t i = 0; i < rowCount(run); ++i) {
        const Cells cells = rowCellsAt(run, i, notes);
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
    if (run.thermal) {
        // One temperature is the file's; with several the model stands at its Tref.
        const double T =
            run.temperatures.size() == 1 ? run.temperatures.front() : run.model.parameters.Tref;
        buffer.text +=
            modelJsonText({.model = run.model,
                           .temperature = T,
                           .solver = std::string(solverNameOf(VolumeSolver::Precise).name),
                           .covariance = std::nullopt,
                           .units = run.thermal->units,
                           .thermal = run.thermal->thermal});
    } else {
        buffer.text += modelJsonText({run.model, run.isothermalModel.parameters.Tref,
                                      std::string(solverNameOf(run.solver).name), run.covariance});
    }
    buffer.text += ",\n  \"rows\": [\n";
    const std::size_t count = cellCount(run);
    const std::size_t rows = rowCount(run);
    for (std::size_t i = 0; i < rows; ++i) {
        const Cells cells = rowCellsAt(run, i, notes);
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < count; ++c) {
            object[std::string(cellName(run, c))] = jsonNumber(cells.values[c], run.digits);
        }
        buffer.text += "    ";
        buffer.text += object.dump();
        buffer.text += i + 1 < rows ? ",\n" : "\n";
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
