#include "pressure_command.h"

#include "cli/command_frame.h"
#include "fit/gauge_pressure.h"
#include "isoberg-table/table_input.h"
#include "model/number_text.h"
#include "model/pressure_scale.h"

#include "engine/optical_gauges.h"
#include "engine/thermal_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace isoberg {

namespace {

using cli::optionProblem;
using Json = nlohmann::ordered_json;

constexpr std::string_view programName = "isoberg-pressure";

// Significant digits of the esd parts in the text output.
constexpr int partDigits = 3;

// The temperature of a reading when none is given: the scales' reference.
constexpr double roomTemperature = 300.0;

enum class Opt : std::size_t {
    Scale,
    Volume,
    SigmaVolume,
    Lattice,
    SigmaLattice,
    Temperature,
    SigmaTemperature,
    ConvertTo,
    Ruby,
    SmBorate,
    Raman,
    Sigma,
    RubyScale,
    Wavelength0,
    SigmaWavelength0,
    Wavenumber0,
    SigmaWavenumber0,
    List,
    JsonOutput,
    Count
};
constexpr std::size_t optionCount = static_cast<std::size_t>(Opt::Count);

// The readings a run takes, one kind a run, as bits of the options that go with them.
constexpr unsigned readsVolume = 1U;
constexpr unsigned readsLattice = 2U;
constexpr unsigned readsRuby = 4U;
constexpr unsigned readsSmBorate = 8U;
constexpr unsigned readsRaman = 16U;
constexpr unsigned readsCell = readsVolume | readsLattice;
constexpr unsigned readsLine = readsRuby | readsSmBorate;
constexpr unsigned readsOptical = readsLine | readsRaman;
constexpr unsigned readsAny = readsCell | readsOptical;

struct OptionSpec {
    const char* name;
    const char* typeName; // nullptr for a flag
    const char* help;     // nullptr: made from the scales (--ruby-scale)
    unsigned input;       // the reading the option gives, or 0
    unsigned readings;    // the readings the option goes with (0: --list and --json)
};

constexpr std::array<OptionSpec, optionCount> optionSpecs{{
    {"--scale", "NAME", "the volume scale of the gauge (see --list)", 0, readsCell},
    {"--volume", "VALUES", "the gauge's volume in the scale's unit: a list, a range or -",
     readsVolume, readsVolume},
    {"--sigma-volume", "NUMBER", "the esd of each volume [default: 0]", 0, readsVolume},
    {"--lattice", "VALUES",
     "a cubic gauge's lattice parameter in A, whose cell a^3 is read as --volume: a list, a "
     "range or -",
     readsLattice, readsLattice},
    {"--sigma-lattice", "NUMBER", "the esd of each lattice parameter in A [default: 0]", 0,
     readsLattice},
    // Every reading takes --temperature here: the sensors without a temperature correction
    // refuse it in their own words.
    {"--temperature", "VALUES",
     "temperatures in K, a list or a range: a row for each reading and temperature [default: "
     "300; for ruby no correction]",
     0, readsAny},
    {"--sigma-temperature", "NUMBER", "the esd of each temperature in K [default: 0]", 0,
     readsCell | readsRuby},
    {"--convert-to", "NAME", "a second scale: its pressure, or its volume, at the same state", 0,
     readsCell},
    {"--ruby", "VALUES", "ruby R1 wavelengths in nm: a list, a range or -", readsRuby, readsRuby},
    {"--sm-borate", "VALUES", "Sm2+:SrB4O7 0-0 wavelengths in nm: a list, a range or -",
     readsSmBorate, readsSmBorate},
    {"--raman", "VALUES",
     "wavenumbers in cm-1 of the high-frequency edge of the diamond anvils' first-order Raman "
     "band: a list, a range or -",
     readsRaman, readsRaman},
    {"--sigma", "NUMBER",
     "the esd of each optical reading, in its unit (nm, or cm-1 for --raman) [default: 0]", 0,
     readsOptical},
    {"--ruby-scale", "NAME", nullptr, 0, readsRuby},
    {"--wavelength0", "NUMBER", "the line at ambient pressure in nm [default: the scale's]", 0,
     readsLine},
    {"--sigma-wavelength0", "NUMBER", "the esd of --wavelength0 in nm [default: 0]", 0, readsLine},
    {"--wavenumber0", "NUMBER",
     "the Raman edge of the anvils at ambient pressure in cm-1 [default: the scale's]", 0,
     readsRaman},
    {"--sigma-wavenumber0", "NUMBER", "the esd of --wavenumber0 in cm-1 [default: 0]", 0,
     readsRaman},
    {"--list", nullptr, "list every scale with its citation and range", 0, 0},
    {"--json", nullptr, "write JSON", 0, 0},
}};

// The options of each optical sensor: its readings, the ambient line and the scale, where the
// sensor has more than one.
struct SensorOptions {
    Opt reading;
    OpticalSensor sensor;
    Opt line0;
    Opt sigmaLine0;
    std::optional<Opt> scale;
};

constexpr std::array<SensorOptions, 3> sensorOptions{{
    {Opt::Ruby, OpticalSensor::Ruby, Opt::Wavelength0, Opt::SigmaWavelength0, Opt::RubyScale},
    {Opt::SmBorate, OpticalSensor::SmBorate, Opt::Wavelength0, Opt::SigmaWavelength0, std::nullopt},
    {Opt::Raman, OpticalSensor::Diamond, Opt::Wavenumber0, Opt::SigmaWavenumber0, std::nullopt},
}};

using GivenOptions = std::array<std::optional<std::string>, optionCount>;

const OptionSpec& specOf(Opt option) {
    return optionSpecs[static_cast<std::size_t>(option)];
}

std::string_view nameOf(Opt option) {
    return specOf(option).name;
}

const std::optional<std::string>& valueOf(const GivenOptions& given, Opt option) {
    return given[static_cast<std::size_t>(option)];
}

bool isGiven(const GivenOptions& given, Opt option) {
    return valueOf(given, option).has_value();
}

// The names of the scales of a sensor, in the table's order.
std::vector<std::string> sensorScaleNames(OpticalSensor sensor) {
    std::vector<std::string> names;
    for (const OpticalScale& scale : opticalScaleTable) {
        if (scale.sensor == sensor) {
            names.emplace_back(scale.name);
        }
    }
    return names;
}

std::string helpOf(Opt option) {
    if (const char* help = specOf(option).help) {
        return help;
    }
    const OpticalSensorInfo& ruby = opticalSensor(OpticalSensor::Ruby);
    return "the ruby scale: " + alternativesText(sensorScaleNames(OpticalSensor::Ruby)) +
           " [default: " + std::string(opticalScale(ruby.defaultScale).name) + "]";
}

// "--volume and --lattice": the readings of a set of bits, as a problem names them.
std::string readingsText(unsigned readings) {
    std::vector<std::string> names;
    for (const OptionSpec& spec : optionSpecs) {
        if ((spec.input & readings) != 0U) {
            names.emplace_back(spec.name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

std::string helpFooter() {
    return R"help(Examples:
  isoberg-pressure --scale au-fei2007 --volume 60.12 --sigma-volume 0.01 --temperature 1500 --sigma-temperature 20
  isoberg-pressure --scale pt-fei2007 --lattice 3.9231 --sigma-lattice 0.0002 --temperature 300,1500
  printf '60.12 1500\n59.8 2000\n' | isoberg-pressure --scale au-fei2007 --volume -
  isoberg-pressure --ruby 700.1 --sigma 0.02 --ruby-scale shen2020
  isoberg-pressure --sm-borate 690.2 --sigma 0.02
  isoberg-pressure --raman 1400 --sigma 1
  isoberg-pressure --list

Volume scales: --scale NAME with --volume, the gauge's cell volume in the unit its scale states
(see --list), or --lattice, the lattice parameter a in A of a cubic gauge whose cell a^3 (sigma
3 a^2 sigma_a) is that volume, at --temperature (K). The pressure P(V, T) of the scale's
equation of state comes with its esd and the parts of it from the volume or lattice parameter
(K_T/V sigma_V), the temperature (alpha K_T sigma_T) and the scale's own parameters (their
published covariance, where the paper gives one); the parts are independent and the esd is their
root sum of squares. --convert-to NAME adds what a second scale gives for the same state: for a
scale of the same material its pressure at the gauge's volume, for another material its volume at
the gauge's pressure.

Optical sensors: --ruby (R1 line) or --sm-borate (0-0 line of Sm2+:SrB4O7, Datchi et al. 1997)
with the wavelength in nm, or --raman with the wavenumber in cm-1 of the high-frequency edge of
the diamond anvils' first-order Raman band (Akahama and Kawamura 2006, to 310 GPa). --ruby-scale
chooses the ruby scale; --wavelength0 or, for --raman, --wavenumber0 replaces the scale's
ambient line with the user's own. With --temperature, ruby's ambient line moves with temperature
as Datchi et al. (2007) measured from 296 to 900 K. The esd's parts come from the reading
(--sigma), the ambient line (--sigma-wavelength0, --sigma-wavenumber0), the temperature and the
scale's published constants.

Values: a comma list 1,2.5,10, an inclusive range start:stop:step, or - for one reading a line on
standard input, with its temperature after it on every line where readings are at temperatures
of their own (--temperature is then not given). --temperature takes a list or a range: a row
for each reading and temperature, every temperature of one reading before the next. Outside the
temperatures or pressures a scale was fitted over, the value is still given, with a note on
standard error: its esd does not hold the extrapolation's error.

Exit status: 0 done; 2 bad input, told in one line on standard error with nothing written on
standard output; 1 standard output could not be written.)help";
}

// A number option, its default when not given; `positive` refuses 0 and below, otherwise only
// values below 0 are refused (an esd).
std::optional<double> numberOption(const GivenOptions& given, Opt option, double fallback,
                                   bool positive, std::string& error) {
    if (!isGiven(given, option)) {
        return fallback;
    }
    const Result<double> number = numberFromText(*valueOf(given, option));
    if (!number) {
        error = optionProblem(nameOf(option), number.problem().text);
        return std::nullopt;
    }
    if (positive ? !(*number > 0.0) : *number < 0.0) {
        error = optionProblem(nameOf(option), positive ? "must be above 0" : "must not be below 0");
        return std::nullopt;
    }
    return *number;
}

// The scale an option names, or the problem at the option.
Result<const PressureScale*> scaleOption(Opt option, const std::string& name) {
    Result<const PressureScale*> scale = findPressureScale(name);
    if (!scale) {
        return Problem{std::string(nameOf(option)),
                       scale.problem().text + " (see " + std::string(programName) + " --list)"};
    }
    return scale;
}

std::string rangeText(double low, double high, std::string_view unit) {
    return shortestText(low) + " to " + shortestText(high) + " " + std::string(unit);
}

std::string volumeUnitText(const PressureScale& scale) {
    return std::string(volumeUnitName(*scale.file.units.volume));
}

// --list: every scale, its form and law, its range, where its numbers were checked, and its
// citation.
void writeList(std::ostream& out, bool json) {
    if (json) {
        Json scales = Json::array();
        for (const PressureScale& scale : pressureScales()) {
            scales.push_back(
                {{"name", scale.name},
                 {"kind", "volume"},
                 {"material", scale.material},
                 {"law", scaleLawText(scale)},
                 {"isothermal", scale.isothermal},
                 {"checked", scale.checked},
                 {"citation", scale.citation},
                 {"doi", scale.doi},
                 {"volume_unit", volumeUnitText(scale)},
                 {"temperature_range", {scale.lowestTemperature, scale.highestTemperature}}});
        }
        for (const OpticalScale& scale : opticalScaleTable) {
            const OpticalSensorInfo& sensor = opticalSensor(scale.sensor);
            Json row = {{"name", scale.name},
                        {"kind", sensor.kind},
                        {"citation", scale.citation},
                        {"doi", scale.doi},
                        {std::string(sensor.quantity) + "0", scale.line0}};
            row["highest_pressure"] =
                scale.highestPressure ? Json(*scale.highestPressure) : Json(nullptr);
            scales.push_back(row);
        }
        out << Json{{"scales", scales}}.dump(2) << '\n';
        return;
    }
    out << "Volume scales (--scale):\n";
    for (const PressureScale& scale : pressureScales()) {
        out << "  " << scale.name << "  " << scale.material << ", V in " << volumeUnitText(scale)
            << ", " << rangeText(scale.lowestTemperature, scale.highestTemperature, "K")
            << (scale.isothermal ? " only" : "") << "\n    " << scaleLawText(scale)
            << "\n    checked: " << scale.checked << "\n    " << scale.citation
            << ". doi:" << scale.doi << '\n';
    }
    out << "Optical scales (";
    for (std::size_t i = 0; i < sensorOptions.size(); ++i) {
        const SensorOptions& options = sensorOptions[i];
        out << (i == 0 ? "" : "; ");
        if (options.scale) {
            out << nameOf(*options.scale);
        } else {
            out << nameOf(options.reading) << " takes "
                << opticalScale(opticalSensor(options.sensor).defaultScale).name;
        }
    }
    out << "):\n";
    for (const OpticalScale& scale : opticalScaleTable) {
        const OpticalSensorInfo& sensor = opticalSensor(scale.sensor);
        out << "  " << scale.name << "  " << sensor.what << ", " << sensor.symbol << "0 "
            << shortestText(scale.line0) << " " << sensor.unit << ", "
            << (scale.highestPressure ? "to " + shortestText(*scale.highestPressure) + " GPa"
                                      : std::string("range not stated"))
            << "\n    " << scale.citation << ". doi:" << scale.doi << '\n';
    }
}

using Columns = std::vector<std::pair<std::string, double>>;

// One row of a pressure with the parts of its esd: the reading (with its cell and temperature)
// before it, what a second scale gives after it.
struct Row {
    Columns leading;
    double P = 0.0;
    double sigma = 0.0;
    Columns parts;
    Columns trailing;
};

void writeRows(std::ostream& out, bool json, const Json& header, const std::vector<Row>& rows) {
    if (json) {
        Json document = header;
        Json list = Json::array();
        for (const Row& row : rows) {
            Json item = Json::object();
            for (const auto& [name, value] : row.leading) {
                item[name] = value;
            }
            item["P"] = row.P;
            item["esd"] = row.sigma;
            for (const auto& [name, value] : row.parts) {
                item["esd_" + name] = value;
            }
            for (const auto& [name, value] : row.trailing) {
                item[name] = value;
            }
            list.push_back(item);
        }
        document["rows"] = list;
        out << document.dump(2) << '\n';
        return;
    }
    for (const auto& [key, value] : header.items()) {
        out << "# " << key << ": "
            << (value.is_string() ? value.get<std::string>() : shortestText(value.get<double>()))
            << '\n';
    }
    for (const Row& row : rows) {
        for (const auto& [name, value] : row.leading) {
            out << name << " " << shortestText(value) << "  ";
        }
        out << "P " << esdNotation(row.P, row.sigma) << " GPa  esd "
            << roundedText(row.sigma, partDigits) << " from";
        const char* separator = " ";
        for (const auto& [name, value] : row.parts) {
            out << separator << name << " " << roundedText(value, partDigits);
            separator = ", ";
        }
        for (const auto& [name, value] : row.trailing) {
            out << "  " << name << " " << shortestText(value);
        }
        out << '\n';
    }
}

// The readings of a run, each at its temperature where one is given.
struct Reading {
    double value = 0.0;
    std::optional<double> T;
};

struct Readings {
    std::vector<Reading> rows;
    // The temperatures differ from row to row (a list, or standard input's second column): each
    // row names its own, where otherwise the header names the one.
    bool temperaturePerRow = false;
    bool temperatureGiven = false;
};

struct Settings {
    double sigmaT = 0.0;
    double sigma = 0.0;
    bool json = false;
};

// The readings of the input option with their temperatures: those of --temperature for each
// reading in turn, or each line's own from standard input.
std::optional<Readings> readReadings(const GivenOptions& given, Opt input, std::istream& in,
                                     std::string& error) {
    std::vector<double> temperatures;
    if (const auto& text = valueOf(given, Opt::Temperature)) {
        if (trimmed(*text) == "-") {
            error = optionProblem("--temperature",
                                  "takes a list or a range; on standard input each reading's "
                                  "temperature follows it on its line");
            return std::nullopt;
        }
        std::istringstream none;
        auto values = parseInputValues(*text, none, error);
        if (!values) {
            error = optionProblem("--temperature", error);
            return std::nullopt;
        }
        temperatures = std::move(*values);
    }
    auto inputRows = parseInputRows(*valueOf(given, input), in, error);
    if (!inputRows) {
        error = optionProblem(nameOf(input), error);
        return std::nullopt;
    }
    Readings readings;
    if (!inputRows->seconds.empty()) {
        if (!temperatures.empty()) {
            error = optionProblem("--temperature",
                                  "standard input gives each reading's temperature already");
            return std::nullopt;
        }
        temperatures = inputRows->seconds;
    }
    for (const double T : temperatures) {
        if (!(T > 0.0) || !std::isfinite(T)) {
            error = inputRows->seconds.empty()
                        ? optionProblem("--temperature", "must be above 0")
                        : optionProblem(nameOf(input),
                                        "temperatures must be above 0, not " + shortestText(T));
            return std::nullopt;
        }
    }
    if (inputRows->seconds.empty() && temperatures.size() > 1 &&
        inputRows->values.size() > maxTableRows / temperatures.size()) {
        error = optionProblem("--temperature", "the readings at each temperature make more than " +
                                                   std::to_string(maxTableRows) + " rows");
        return std::nullopt;
    }
    readings.temperatureGiven = !temperatures.empty();
    readings.temperaturePerRow = !inputRows->seconds.empty() || temperatures.size() > 1;
    if (!inputRows->seconds.empty()) {
        for (std::size_t i = 0; i < inputRows->values.size(); ++i) {
            readings.rows.push_back({inputRows->values[i], inputRows->seconds[i]});
        }
    } else {
        for (const double value : inputRows->values) {
            if (temperatures.empty()) {
                readings.rows.push_back({value, std::nullopt});
            }
            for (const double T : temperatures) {
                readings.rows.push_back({value, T});
            }
        }
    }
    return readings;
}

// The temperatures of the rows that lie outside a range: the first, and how many distinct ones.
struct Outside {
    double first = 0.0;
    std::size_t count = 0;
};

template <typename IsOutside>
Outside temperaturesOutside(const Readings& readings, double fallback, IsOutside isOutside) {
    Outside outside;
    std::set<double> seen;
    for (const Reading& reading : readings.rows) {
        const double T = reading.T.value_or(fallback);
        if (isOutside(T) && seen.insert(T).second && ++outside.count == 1) {
            outside.first = T;
        }
    }
    return outside;
}

// "1500 K is" or "1500 K and 2 more temperatures are", as a note names them.
std::string outsideText(const Outside& outside) {
    std::string text = shortestText(outside.first) + " K";
    if (outside.count == 1) {
        return text + " is";
    }
    const std::size_t more = outside.count - 1;
    return text + " and " + std::to_string(more) +
           (more == 1 ? " more temperature" : " more temperatures") + " are";
}

int runVolumeScale(const cli::CommandFrame& frame, const GivenOptions& given,
                   const Settings& settings, const Readings& readings, std::ostream& out,
                   std::ostream& err) {
    const bool lattice = isGiven(given, Opt::Lattice);
    const Opt input = lattice ? Opt::Lattice : Opt::Volume;
    const Result<const PressureScale*> found = scaleOption(Opt::Scale, *valueOf(given, Opt::Scale));
    if (!found) {
        return frame.fail(err, cli::exitBadInput, found.problem().message());
    }
    const PressureScale* scale = *found;
    const PressureScale* target = nullptr;
    if (const auto& targetName = valueOf(given, Opt::ConvertTo)) {
        const Result<const PressureScale*> second = scaleOption(Opt::ConvertTo, *targetName);
        if (!second) {
            return frame.fail(err, cli::exitBadInput, second.problem().message());
        }
        target = *second;
    }
    std::string error;
    const Opt sigmaOption = lattice ? Opt::SigmaLattice : Opt::SigmaVolume;
    const std::optional<double> sigmaReading = numberOption(given, sigmaOption, 0.0, false, error);
    if (!sigmaReading) {
        return frame.fail(err, cli::exitBadInput, error);
    }
    for (const Reading& reading : readings.rows) {
        if (!(reading.value > 0.0)) {
            return frame.fail(
                err, cli::exitBadInput,
                optionProblem(nameOf(input), lattice ? "lattice parameters must be above 0"
                                                     : "volumes must be above 0"));
        }
    }
    const bool sameMaterial = target != nullptr && target->material == scale->material;
    std::vector<Row> rows;
    // The pressures that the second material never reaches: each reason's first and count.
    std::map<NoVolumeReason, std::pair<double, std::size_t>> noVolume;
    for (const Reading& reading : readings.rows) {
        const GaugeVolume cell = lattice ? cubicCellVolume(reading.value, *sigmaReading)
                                         : GaugeVolume{reading.value, *sigmaReading};
        const double T = reading.T.value_or(roomTemperature);
        for (const PressureScale* used : {scale, target}) {
            if (const auto problem =
                    used != nullptr ? scaleTemperatureProblem(*used, T) : std::nullopt) {
                return frame.fail(
                    err, cli::exitBadInput,
                    optionProblem(readings.temperaturePerRow ? nameOf(input) : "--temperature",
                                  *problem));
            }
        }
        const ScalePressure p = scalePressure(*scale, cell.V, cell.sigma, T, settings.sigmaT);
        Row row;
        row.leading.emplace_back(lattice ? "a" : "V", reading.value);
        if (lattice) {
            row.leading.emplace_back("V", cell.V);
        }
        if (readings.temperaturePerRow) {
            row.leading.emplace_back("T", T);
        }
        row.P = p.P;
        row.sigma = p.sigma;
        row.parts = {{lattice ? "lattice" : "volume", p.sigmaVolume},
                     {"temperature", p.sigmaTemperature},
                     {"scale", p.sigmaScale}};
        if (target != nullptr) {
            if (sameMaterial) {
                row.trailing.emplace_back("P_" + target->name,
                                          pressureAtVolumeAndTemperature(target->model, cell.V, T));
            } else {
                const VolumeSolution solution = solveThermalVolume(target->model, p.P, T);
                row.trailing.emplace_back("V_" + target->name, solution.volume);
                if (std::isnan(solution.volume)) {
                    const NoVolumeReason reason = solution.reason == NoVolumeReason::None
                                                      ? NoVolumeReason::NotANumber
                                                      : solution.reason;
                    ++noVolume.try_emplace(reason, p.P, 0).first->second.second;
                }
            }
        }
        rows.push_back(std::move(row));
    }
    Json header = {{"scale", scale->name},
                   {"citation", scale->citation},
                   {"doi", scale->doi},
                   {"volume_unit", volumeUnitText(*scale)}};
    if (!readings.temperaturePerRow) {
        header["temperature"] = readings.rows.front().T.value_or(roomTemperature);
    }
    header["sigma_temperature"] = settings.sigmaT;
    header[lattice ? "sigma_lattice" : "sigma_volume"] = *sigmaReading;
    if (target != nullptr) {
        header["convert_to"] = target->name;
    }
    writeRows(out, settings.json, header, rows);
    out.flush();
    if (!out) {
        return frame.fail(err, cli::exitOutputFailed, "cannot write standard output");
    }
    for (const auto& [reason, rowsOfReason] : noVolume) {
        const auto& [firstP, count] = rowsOfReason;
        std::string more;
        if (count > 1) {
            more = " and " + std::to_string(count - 1) + (count == 2 ? " more row" : " more rows");
        }
        frame.note(err, "note",
                   "V_" + target->name + ": " + std::string(noVolumeReasonText(reason)) +
                       " (P = " + shortestText(firstP) + more + ")");
    }
    for (const PressureScale* used : {scale, target}) {
        if (used == nullptr) {
            continue;
        }
        const Outside outside = temperaturesOutside(readings, roomTemperature, [used](double T) {
            return outsideScaleTemperatures(*used, T);
        });
        if (outside.count > 0) {
            frame.note(err, "note",
                       outsideText(outside) + " outside the temperatures of " + used->name + " (" +
                           rangeText(used->lowestTemperature, used->highestTemperature, "K") +
                           "): " +
                           (outside.count == 1 ? "its pressure is an extrapolation"
                                               : "their pressures are extrapolations") +
                           ", whose error the esd leaves out");
        }
    }
    return cli::exitDone;
}

// Why a sensor takes no temperature.
std::string withoutTemperatureText(const OpticalScale& scale) {
    if (scale.sensor == OpticalSensor::SmBorate) {
        return "the Sm2+:SrB4O7 line is taken as independent of temperature: no correction to "
               "apply";
    }
    return std::string(scale.name) + " is calibrated at room temperature: no correction to apply";
}

int runOptical(const cli::CommandFrame& frame, const GivenOptions& given,
               const SensorOptions& options, const Settings& settings, const Readings& readings,
               std::ostream& out, std::ostream& err) {
    const OpticalSensorInfo& sensor = opticalSensor(options.sensor);
    const bool ruby = options.sensor == OpticalSensor::Ruby;
    const OpticalScale* scale = &opticalScale(sensor.defaultScale);
    if (options.scale && isGiven(given, *options.scale)) {
        const std::string& name = *valueOf(given, *options.scale);
        scale = opticalScaleNamed(name);
        if (scale == nullptr || scale->sensor != options.sensor) {
            return frame.fail(err, cli::exitBadInput,
                              optionProblem(nameOf(*options.scale),
                                            "unknown " + std::string(sensor.material) + " scale " +
                                                quotedText(name) + " (use " +
                                                alternativesText(sensorScaleNames(options.sensor)) +
                                                ")"));
        }
    }
    if (!ruby && readings.temperatureGiven) {
        return frame.fail(
            err, cli::exitBadInput,
            isGiven(given, Opt::Temperature)
                ? optionProblem("--temperature", withoutTemperatureText(*scale))
                : optionProblem(nameOf(options.reading), "standard input gives temperatures, but " +
                                                             withoutTemperatureText(*scale)));
    }
    std::string error;
    const std::optional<double> line0 =
        numberOption(given, options.line0, scale->line0, true, error);
    const std::optional<double> sigma0 =
        line0 ? numberOption(given, options.sigmaLine0, 0.0, false, error) : std::nullopt;
    if (!sigma0) {
        return frame.fail(err, cli::exitBadInput, error);
    }
    const std::string quantity(sensor.quantity);
    const std::string unit(sensor.unit);
    const auto readingOf = [&](const Reading& row) {
        OpticalReading reading;
        reading.line = row.value;
        reading.sigma = settings.sigma;
        reading.line0 = *line0;
        reading.sigmaLine0 = *sigma0;
        if (ruby && row.T) {
            reading.T = row.T;
            reading.sigmaT = settings.sigmaT;
        }
        return reading;
    };
    for (const Reading& row : readings.rows) {
        const OpticalReading reading = readingOf(row);
        if (readingBelowAmbient(*scale, reading)) {
            return frame.fail(err, cli::exitBadInput,
                              optionProblem(nameOf(options.reading),
                                            shortestText(row.value) + " " + unit +
                                                " lies below the ambient line " +
                                                shortestText(ambientLine(*scale, reading)) + " " +
                                                unit + " by more than the " +
                                                shortestText(scale->lowestShift) + " " + unit +
                                                " a reading may scatter"));
        }
    }
    std::vector<Row> rows;
    bool beyondRange = false;
    for (const Reading& entry : readings.rows) {
        const OpticalPressure p = opticalPressure(*scale, readingOf(entry));
        beyondRange = beyondRange || (scale->highestPressure && p.P > *scale->highestPressure);
        Row row;
        row.leading.emplace_back(quantity, entry.value);
        if (readings.temperaturePerRow) {
            row.leading.emplace_back("T", *entry.T);
            row.trailing.emplace_back(quantity + "0_at_temperature", p.ambient);
        }
        row.P = p.P;
        row.sigma = p.sigma;
        row.parts = {{quantity, p.sigmaLine},
                     {quantity + "0", p.sigmaLine0},
                     {"temperature", p.sigmaTemperature},
                     {"scale", p.sigmaScale}};
        rows.push_back(std::move(row));
    }
    Json header = {
        {"scale", scale->name},   {"citation", scale->citation},        {"doi", scale->doi},
        {quantity + "0", *line0}, {"sigma_" + quantity + "0", *sigma0}, {"sigma", settings.sigma}};
    if (readings.temperatureGiven) {
        if (!readings.temperaturePerRow) {
            header["temperature"] = *readings.rows.front().T;
        }
        header["sigma_temperature"] = settings.sigmaT;
        if (!readings.temperaturePerRow) {
            header[quantity + "0_at_temperature"] =
                ambientLine(*scale, readingOf(readings.rows.front()));
        }
    }
    writeRows(out, settings.json, header, rows);
    out.flush();
    if (!out) {
        return frame.fail(err, cli::exitOutputFailed, "cannot write standard output");
    }
    if (beyondRange) {
        frame.note(err, "note",
                   "a pressure above the " + shortestText(*scale->highestPressure) +
                       " GPa of the calibration of " + std::string(scale->name) +
                       " is an extrapolation, whose error the esd leaves out");
    }
    if (ruby && readings.temperatureGiven) {
        const Outside outside =
            temperaturesOutside(readings, rubyShiftReferenceTemperature, [](double T) {
                return T < rubyShiftReferenceTemperature || T > rubyShiftHighestTemperature;
            });
        if (outside.count > 0) {
            frame.note(
                err, "note",
                outsideText(outside) + " outside the " +
                    rangeText(rubyShiftReferenceTemperature, rubyShiftHighestTemperature, "K") +
                    " of ruby's temperature correction (Datchi et al. 2007): extrapolated");
        }
    }
    return cli::exitDone;
}

} // namespace

int runPressureCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                       std::ostream& err) {
    cli::CommandFrame frame(programName,
                            "isoberg-pressure: pressure from a gauge with its esd: the volume or "
                            "lattice parameter of a gauge material on a published scale at any "
                            "temperature, the fluorescence line of ruby or Sm2+:SrB4O7, or the "
                            "Raman edge of the diamond anvils.",
                            ISOBERG_PRESSURE_VERSION, helpFooter());
    GivenOptions given;
    for (std::size_t i = 0; i < optionCount; ++i) {
        frame.addOption(optionSpecs[i].name, optionSpecs[i].typeName, helpOf(static_cast<Opt>(i)),
                        given[i]);
    }
    frame.collectRepeats();
    if (const auto status = frame.parse(argc, argv, out, err, {})) {
        return *status;
    }
    std::optional<std::string> problem = frame.extrasProblem("every value follows its option");
    if (!problem) {
        problem = frame.readValues();
    }
    if (problem) {
        return frame.fail(err, cli::exitBadInput, *problem);
    }
    Settings settings;
    settings.json = isGiven(given, Opt::JsonOutput);
    if (isGiven(given, Opt::List)) {
        for (std::size_t i = 0; i < optionCount; ++i) {
            const auto option = static_cast<Opt>(i);
            if (option != Opt::List && option != Opt::JsonOutput && given[i]) {
                return frame.fail(err, cli::exitBadInput,
                                  optionProblem("--list", "takes no other option but --json"));
            }
        }
        writeList(out, settings.json);
        out.flush();
        return out ? cli::exitDone
                   : frame.fail(err, cli::exitOutputFailed, "cannot write standard output");
    }
    std::optional<Opt> input;
    int inputs = 0;
    for (std::size_t i = 0; i < optionCount; ++i) {
        if (optionSpecs[i].input != 0U && given[i]) {
            input = static_cast<Opt>(i);
            ++inputs;
        }
    }
    if (inputs != 1) {
        return frame.fail(err, cli::exitBadInput,
                          "give exactly one of --volume or --lattice (with --scale), --ruby, "
                          "--sm-borate or --raman (see isoberg-pressure --help)");
    }
    const unsigned reads = specOf(*input).input;
    for (std::size_t i = 0; i < optionCount; ++i) {
        const OptionSpec& spec = optionSpecs[i];
        if (given[i] && spec.readings != 0U && (spec.readings & reads) == 0U) {
            return frame.fail(err, cli::exitBadInput,
                              optionProblem(spec.name, "is for " + readingsText(spec.readings)));
        }
    }
    const bool cell = (reads & readsCell) != 0U;
    if (cell && !isGiven(given, Opt::Scale)) {
        return frame.fail(
            err, cli::exitBadInput,
            optionProblem(nameOf(*input), "needs --scale (see isoberg-pressure --list)"));
    }
    std::string error;
    const std::optional<double> sigmaT =
        numberOption(given, Opt::SigmaTemperature, 0.0, false, error);
    const std::optional<double> sigma =
        sigmaT ? numberOption(given, Opt::Sigma, 0.0, false, error) : std::nullopt;
    if (!sigma) {
        return frame.fail(err, cli::exitBadInput, error);
    }
    const std::optional<Readings> readings = readReadings(given, *input, in, error);
    if (!readings) {
        return frame.fail(err, cli::exitBadInput, error);
    }
    if (isGiven(given, Opt::SigmaTemperature) && !readings->temperatureGiven) {
        return frame.fail(err, cli::exitBadInput,
                          optionProblem("--sigma-temperature",
                                        "needs --temperature, or a temperature after each "
                                        "reading on standard input"));
    }
    settings.sigmaT = *sigmaT;
    settings.sigma = *sigma;
    if (cell) {
        return runVolumeScale(frame, given, settings, *readings, out, err);
    }
    // Every reading that is no cell's is a sensor's.
    const auto* sensor = std::ranges::find(sensorOptions, *input, &SensorOptions::reading);
    return runOptical(frame, given, *sensor, settings, *readings, out, err);
}

} // namespace isoberg
