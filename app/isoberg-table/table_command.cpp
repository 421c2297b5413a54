#include "table_command.h"

#include "table_input.h"
#include "table_output.h"

#include "cli/command_frame.h"
#include "model/model_file.h"
#include "model/model_spec.h"
#include "model/number_text.h"

#include <CLI/CLI.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace isoberg {

namespace {

using cli::optionProblem;

constexpr std::string_view programName = "isoberg-table";

// The form of a table when --eos is not given: the one the calculator starts with.
constexpr EosType defaultEosType = EosType::BirchMurnaghan;

// Every option, in the order of the help. The five input options follow each other.
enum class Opt : std::size_t {
    Eos,
    Order,
    V0,
    K0,
    Kp0,
    Kpp0,
    Temperature,
    Tref,
    Alpha0,
    Alpha1,
    DKdT,
    Model,
    Pressure,
    Volume,
    Ratio,
    Strain,
    NormalisedPressure,
    Solver,
    Format,
    Digits,
    Header,
    Esd,
    Count
};
constexpr std::size_t optionCount = static_cast<std::size_t>(Opt::Count);

struct OptionSpec {
    const char* name;
    const char* typeName; // nullptr for a flag
};

constexpr std::array<OptionSpec, optionCount> optionSpecs{{
    {"--eos", "NAME"},
    {"--order", "N"},
    {"--v0", "NUMBER"},
    {"--k0", "NUMBER"},
    {"--kp0", "NUMBER"},
    {"--kpp0", "NUMBER"},
    {"--temperature", "NUMBER"},
    {"--tref", "NUMBER"},
    {"--alpha0", "NUMBER"},
    {"--alpha1", "NUMBER"},
    {"--dkdt", "NUMBER"},
    {"--model", "FILE"},
    {"--pressure", "VALUES"},
    {"--volume", "VALUES"},
    {"--ratio", "VALUES"},
    {"--strain", "VALUES"},
    {"--normalised-pressure", "VALUES"},
    {"--solver", "NAME"},
    {"--format", "FORMAT"},
    {"--digits", "N"},
    {"--header", nullptr},
    {"--esd", nullptr},
}};

constexpr std::array<Opt, 5> inputOptions{Opt::Pressure, Opt::Volume, Opt::Ratio, Opt::Strain,
                                          Opt::NormalisedPressure};
constexpr std::array<InputKind, 5> inputKinds{InputKind::Pressure, InputKind::Volume,
                                              InputKind::Ratio, InputKind::Strain,
                                              InputKind::NormalisedPressure};

// The options that give the model itself, which a model file gives instead.
constexpr std::array<Opt, 10> modelOptions{Opt::Eos,    Opt::Order, Opt::V0,   Opt::K0,
                                           Opt::Kp0,    Opt::Kpp0,  Opt::Tref, Opt::Alpha0,
                                           Opt::Alpha1, Opt::DKdT};

std::string_view nameOf(Opt option) {
    return optionSpecs[static_cast<std::size_t>(option)].name;
}

std::string orderNumbers() {
    std::vector<std::string> orders;
    for (EosOrder order = lowestOrder; order <= highestOrder; ++order) {
        orders.push_back(std::to_string(order));
    }
    return alternativesText(orders);
}

std::string solverNameList() {
    std::vector<std::string> names;
    names.reserve(std::size(solverNames));
    for (const SolverName& solver : solverNames) {
        names.emplace_back(solver.name);
    }
    return alternativesText(names);
}

// One line a form: its names, and per offered order what that order implies.
std::string formLines() {
    std::size_t width = 0;
    for (const EosForm& form : eosCatalogue) {
        width = std::max(width, form.name.size() + form.shortName.size() + 3);
    }
    std::string text;
    for (const EosForm& form : eosCatalogue) {
        std::string names = std::string(form.name) + " (" + std::string(form.shortName) + ")";
        names.append(width - names.size() + 2, ' ');
        text += "  " + names;
        bool firstOrder = true;
        const OfferedOrders offered = offeredOrders(form.type);
        for (const EosOrder order : offered.view()) {
            text += firstOrder ? "" : "; ";
            firstOrder = false;
            text += ordinalText(order);
            text += order == form.defaultOrder ? "*: " : ": ";
            std::vector<std::string> implied;
            if (impliesKp0(form.type, order)) {
                implied.push_back("K'0 = " + shortestText(form.impliedKp0));
            }
            if (impliesKpp0(form.type, order)) {
                implied.emplace_back("K''0");
            }
            text += implied.empty() ? "nothing implied" : implied[0];
            for (std::size_t i = 1; i < implied.size(); ++i) {
                text += ", " + implied[i];
            }
        }
        text += '\n';
    }
    return text;
}

std::string helpFooter() {
    const EosForm& form = eosFormOf(defaultEosType);
    const EosParameters& d = defaultEosParameters;
    return "Example:\n  isoberg-table --eos " + std::string(form.name) + " --order " +
           std::to_string(form.defaultOrder) + " --v0 " + shortestText(d.V0) + " --k0 " +
           shortestText(d.K0) + " --kp0 " + shortestText(d.Kp0) + " --pressure 0:100:10\n\n" +
           "Forms (--eos, the name or short name in any case), their orders (--order; the\n"
           "default marked *) and the parameters each order implies:\n" +
           formLines() +
           R"help(Implied parameters are computed, may not be given, and are marked "(implied)" in the
header of the table; where K''0 is not implied --kpp0 is required. V0 and K0 must be above 0
and K'0 must not be 0.

Input: exactly one of --pressure, --volume, --ratio (V/V0), --strain (f; for vinet the length
ratio (V/V0)^(1/3)) or --normalised-pressure (F; for vinet its logarithm), each given as
  a comma list        1,2.5,10
  an inclusive range  start:stop:step (at most 10000000 rows; each row start + i*step
                      computed in decimal, so 0:1:0.1 gives 0.3 and ends at 1)
  -                   one value a line on standard input (blank lines skipped)
Volumes and ratios must be above 0; murnaghan has no strain form.

Temperature: with --temperature T, V0 and K0 become V0(T) = V0 exp((T-Tref) alpha0/1e5
+ (alpha1/1e8)/2 (T^2-Tref^2)) and K0(T) = K0 + (T-Tref) dK/dT, and every column is computed
for the solid at T. Without it T is Tref and the thermal terms change nothing.

Solver: volumes from pressures come from the calculator's search (--solver calculator, the
numbers the window shows) or from a bracketed solve to a few ulps of the root of P(V)
(--solver precise), which also reaches pressures the search misses.

Columns: P, V, V/V0, f, F, K (bulk modulus) and K' (its pressure derivative). A pressure that
no volume has gives nan in its row (null in JSON), the other rows are still written, and a note
on standard error says why, once for each reason. Numbers are the shortest text that reads back
to the same 64-bit value, or in the columns --digits N significant digits (the parameters in
the header stay exact). The table starts with the model in # lines, CSV too with --header;
JSON is an object with the model and the rows.

Model file: --model FILE reads the model from a JSON object, bare or under "model", as
isoberg-table's JSON and isoberg-fit write it; the options that give a model (--eos to --dkdt)
may not be given with it. The file's temperature and solver hold unless --temperature or
--solver is given. With --esd, every column is followed by its sigma, from the file's
covariance of the refined parameters by first-order propagation.

Exit status: 0 done; 2 bad input, told in one line on standard error with nothing written on
standard output (a bad line on standard input refuses the whole run); 1 standard output could
not be written.)help";
}

// What the command line gave: the value of each option, or nothing when it is not given.
using GivenOptions = std::array<std::optional<std::string>, optionCount>;

const std::optional<std::string>& valueOf(const GivenOptions& given, Opt option) {
    return given[static_cast<std::size_t>(option)];
}

bool isGiven(const GivenOptions& given, Opt option) {
    return valueOf(given, option).has_value();
}

// The number an option gives, or its default when it is not given.
bool readNumberOption(const GivenOptions& given, Opt option, double fallback, double& value,
                      std::string& error) {
    if (!isGiven(given, option)) {
        value = fallback;
        return true;
    }
    const Result<double> number = numberFromText(*valueOf(given, option));
    if (!number) {
        error = optionProblem(nameOf(option), number.problem().text);
        return false;
    }
    value = *number;
    return true;
}

// The options that give the parameters of the model.
constexpr std::array<std::pair<Opt, Parameter>, 8> parameterOptions{{
    {Opt::V0, Parameter::V0},
    {Opt::K0, Parameter::K0},
    {Opt::Kp0, Parameter::Kp0},
    {Opt::Kpp0, Parameter::Kpp0},
    {Opt::Tref, Parameter::Tref},
    {Opt::Alpha0, Parameter::alpha0},
    {Opt::Alpha1, Parameter::alpha1},
    {Opt::DKdT, Parameter::dKdT},
}};

// A problem of the model, at the option that its keyword names.
std::string modelProblem(const Problem& problem) {
    return optionProblem("--" + problem.what, problem.text);
}

// The model as the options give it, at Tref with the implied parameters applied; error names
// the option and problem when an option is wrong.
std::optional<EosModel> readModel(const GivenOptions& given, std::string& error) {
    ModelSpec spec;
    if (isGiven(given, Opt::Eos)) {
        const Result<EosType> type = eosTypeFromText(*valueOf(given, Opt::Eos));
        if (!type) {
            error = modelProblem(type.problem());
            return std::nullopt;
        }
        spec.eosType = *type;
    }
    if (isGiven(given, Opt::Order)) {
        const Result<EosOrder> order = eosOrderFromText(*valueOf(given, Opt::Order));
        if (!order) {
            error = modelProblem(order.problem());
            return std::nullopt;
        }
        spec.eosOrder = *order;
    }
    for (const auto& [option, parameter] : parameterOptions) {
        if (isGiven(given, option)) {
            const Result<double> value = numberFromText(*valueOf(given, option));
            if (!value) {
                error = optionProblem(nameOf(option), value.problem().text);
                return std::nullopt;
            }
            spec[parameter] = *value;
        }
    }
    Result<EosModel> model = modelOf(spec);
    if (!model) {
        error = modelProblem(model.problem());
        return std::nullopt;
    }
    return *model;
}

std::optional<VolumeSolver> solverNamed(std::string_view name) {
    for (const SolverName& solver : solverNames) {
        if (solver.name == name) {
            return solver.solver;
        }
    }
    return std::nullopt;
}

// The model of a model file, its covariance, temperature and solver.
std::optional<ModelFile> readModelFile(const GivenOptions& given, std::string& error) {
    for (const Opt option : modelOptions) {
        if (isGiven(given, option)) {
            error = optionProblem(nameOf(option), "the model comes from --model; leave " +
                                                      std::string(nameOf(option)) + " out");
            return std::nullopt;
        }
    }
    const std::string& path = *valueOf(given, Opt::Model);
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.is_open() || file.bad()) {
        error = optionProblem("--model", "cannot read " + quotedText(path));
        return std::nullopt;
    }
    Result<ModelFile> model = readModelText(text);
    if (!model) {
        error = optionProblem("--model", quotedText(path) + ": " + model.problem().message());
        return std::nullopt;
    }
    if (model->solver && !solverNamed(*model->solver)) {
        error = optionProblem("--model", quotedText(path) + ": \"solver\": unknown solver " +
                                             quotedText(*model->solver) + " (use " +
                                             solverNameList() + ")");
        return std::nullopt;
    }
    return std::move(*model);
}

std::optional<int> readDigits(const GivenOptions& given, std::string& error) {
    if (!isGiven(given, Opt::Digits)) {
        return 0;
    }
    const std::string& text = *valueOf(given, Opt::Digits);
    int digits = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, digits);
    if (problem != std::errc{} || stop != end || digits < minDigits || digits > maxDigits) {
        error = optionProblem("--digits", quotedText(text) + " is not a whole number from " +
                                              std::to_string(minDigits) + " to " +
                                              std::to_string(maxDigits));
        return std::nullopt;
    }
    return digits;
}

std::optional<TableFormat> readFormat(const GivenOptions& given, std::string& error) {
    const std::string text = valueOf(given, Opt::Format).value_or("table");
    if (text == "table") {
        return TableFormat::Table;
    }
    if (text == "csv") {
        return TableFormat::Csv;
    }
    if (text == "json") {
        return TableFormat::Json;
    }
    error = optionProblem("--format",
                          "unknown format " + quotedText(text) + " (use table, csv or json)");
    return std::nullopt;
}

// The one input option given, its values read and checked.
bool readInput(const GivenOptions& given, EosType type, std::istream& in, TableRun& run,
               std::string& error) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < inputOptions.size(); ++i) {
        if (!isGiven(given, inputOptions[i])) {
            continue;
        }
        if (chosen) {
            error = optionProblem(nameOf(inputOptions[i]),
                                  "only one input option may be given, and " +
                                      std::string(nameOf(inputOptions[*chosen])) + " is given too");
            return false;
        }
        chosen = i;
    }
    if (!chosen) {
        error = "no input: give one of --pressure, --volume, --ratio, --strain or "
                "--normalised-pressure";
        return false;
    }
    const std::string_view name = nameOf(inputOptions[*chosen]);
    const InputKind kind = inputKinds[*chosen];
    const bool strainInput = kind == InputKind::Strain || kind == InputKind::NormalisedPressure;
    if (strainInput && !eosFormOf(type).hasStrainForm) {
        error = optionProblem(name, std::string(eosFormOf(type).name) + " has no strain form");
        return false;
    }
    std::string problem;
    auto values = parseInputValues(*valueOf(given, inputOptions[*chosen]), in, problem);
    if (!values) {
        error = optionProblem(name, problem);
        return false;
    }
    if (kind == InputKind::Volume || kind == InputKind::Ratio) {
        for (const double value : *values) {
            if (!(value > 0.0)) {
                error = optionProblem(name, "values must be above 0, not " + shortestText(value));
                return false;
            }
        }
    }
    run.kind = kind;
    run.values = std::move(*values);
    return true;
}

// The model, from the options or a model file, with the temperature, solver and covariance.
bool readModelOfRun(const GivenOptions& given, TableRun& run, std::string& error) {
    std::optional<double> temperature;
    std::optional<std::string> solverText = valueOf(given, Opt::Solver);
    if (isGiven(given, Opt::Model)) {
        auto file = readModelFile(given, error);
        if (!file) {
            return false;
        }
        run.model = file->model;
        run.covariance = std::move(file->covariance);
        // A file's temperature that is its Tref describes the model as given.
        if (file->temperature != run.model.parameters.Tref) {
            temperature = file->temperature;
        }
        if (!solverText) {
            solverText = file->solver;
        }
    } else {
        const auto model = readModel(given, error);
        if (!model) {
            return false;
        }
        run.model = *model;
    }
    if (isGiven(given, Opt::Temperature)) {
        double T = 0.0;
        if (!readNumberOption(given, Opt::Temperature, 0.0, T, error)) {
            return false;
        }
        temperature = T;
    }
    const Result<EosModel> atT =
        modelAtTemperature(run.model, temperature.value_or(run.model.parameters.Tref));
    if (!atT) {
        error = modelProblem(atT.problem());
        return false;
    }
    run.isothermalModel = *atT;
    run.temperatureGiven = temperature.has_value();
    if (solverText) {
        const auto solver = solverNamed(*solverText);
        if (!solver) {
            error = optionProblem("--solver", "unknown solver " + quotedText(*solverText) +
                                                  " (use " + solverNameList() + ")");
            return false;
        }
        run.solver = *solver;
    }
    return true;
}

std::optional<TableRun> readRun(const GivenOptions& given, std::istream& in, std::string& error) {
    TableRun run{};
    if (!readModelOfRun(given, run, error)) {
        return std::nullopt;
    }
    const auto format = readFormat(given, error);
    const auto digits = format ? readDigits(given, error) : std::nullopt;
    if (!digits) {
        return std::nullopt;
    }
    run.esd = isGiven(given, Opt::Esd);
    if (run.esd && !run.covariance) {
        error = optionProblem("--esd", isGiven(given, Opt::Model)
                                           ? "the model file holds no \"covariance\""
                                           : "needs a model with a covariance: give --model FILE");
        return std::nullopt;
    }
    if (!readInput(given, run.model.eosType, in, run, error)) {
        return std::nullopt;
    }
    run.format = *format;
    run.digits = *digits;
    run.csvHeader = isGiven(given, Opt::Header);
    return run;
}

std::string optionHelp(Opt option) {
    const EosParameters& d = defaultEosParameters;
    const auto withDefault = [](const std::string& text, double value) {
        return text + " [default: " + shortestText(value) + "]";
    };
    switch (option) {
    case Opt::Eos:
        return "EoS: " + eosNameList() + " (" + eosShortNameList() +
               "), in any case [default: " + std::string(eosFormOf(defaultEosType).name) + "]";
    case Opt::Order:
        return "Truncation order: " + orderNumbers() + " [default: the form's, see below]";
    case Opt::V0:
        return withDefault("Zero-pressure volume V0", d.V0);
    case Opt::K0:
        return withDefault("Zero-pressure bulk modulus K0", d.K0);
    case Opt::Kp0:
        return withDefault("Pressure derivative K'0", d.Kp0);
    case Opt::Kpp0:
        return "Second derivative K''0 (where the order does not imply it)";
    case Opt::Temperature:
        return "Temperature T of the table [default: Tref]";
    case Opt::Tref:
        return withDefault("Reference temperature of V0 and K0", d.Tref);
    case Opt::Alpha0:
        return withDefault("Thermal expansion, constant term, in 1e-5/degree", d.alpha0);
    case Opt::Alpha1:
        return withDefault("Thermal expansion, linear term, in 1e-8/degree^2", d.alpha1);
    case Opt::DKdT:
        return withDefault("Temperature derivative dK/dT of K0", d.dKdT);
    case Opt::Model:
        return "The model from a JSON file (isoberg-table's JSON or isoberg-fit's)";
    case Opt::Pressure:
        return "Pressures: list, start:stop:step or -";
    case Opt::Volume:
        return "Volumes: list, start:stop:step or -";
    case Opt::Ratio:
        return "Volume ratios V/V0: list, start:stop:step or -";
    case Opt::Strain:
        return "Strains f: list, start:stop:step or -";
    case Opt::NormalisedPressure:
        return "Normalised pressures F: list, start:stop:step or -";
    case Opt::Solver:
        return "Volume solver: " + solverNameList() +
               " [default: " + std::string(solverNameOf(VolumeSolver::Calculator).name) + "]";
    case Opt::Format:
        return "Output: table, csv or json [default: table]";
    case Opt::Digits:
        return "Significant digits, 1 to 17 [default: shortest text that reads back exactly]";
    case Opt::Header:
        return "CSV starts with the model as # comment lines";
    case Opt::Esd:
        return "Every column followed by its sigma, from the covariance of --model";
    case Opt::Count:
        break;
    }
    return "";
}

// The values of the options as CLI11 parsed them, or the first problem that the frame does
// not tell: an option without its value or a flag with one.
std::optional<std::string> optionValues(const std::array<CLI::Option*, optionCount>& options,
                                        GivenOptions& given) {
    for (std::size_t i = 0; i < optionCount; ++i) {
        const CLI::Option& option = *options[i];
        const std::string_view name = optionSpecs[i].name;
        if (option.count() == 0) {
            continue;
        }
        const std::vector<std::string>& results = option.results();
        if (optionSpecs[i].typeName == nullptr) {
            if (results.size() != 1 || results.front() != "true") {
                return optionProblem(name, "takes no value");
            }
        } else if (results.empty() || results.front().empty()) {
            return optionProblem(name, "needs a value");
        }
        given[i] = results.empty() ? std::string() : results.front();
    }
    return std::nullopt;
}

// One note a reason for the rows that have no volume, after the table.
void writeNotes(const cli::CommandFrame& frame, const NoVolumeNotes& notes, InputKind kind,
                std::ostream& err) {
    for (std::size_t reason = 0; reason < notes.size(); ++reason) {
        const NoVolumeNote& note = notes[reason];
        if (note.rows == 0) {
            continue;
        }
        std::string text = std::string(noVolumeReasonText(static_cast<NoVolumeReason>(reason))) +
                           " (" + (kind == InputKind::Pressure ? "P = " : "input ") +
                           shortestText(note.firstValue);
        if (note.rows > 1) {
            text += " and " + std::to_string(note.rows - 1) +
                    (note.rows == 2 ? " more row" : " more rows");
        }
        frame.note(err, "note", text + ")");
    }
}

} // namespace

int runTableCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    cli::CommandFrame frame(programName,
                            "isoberg-table: pressure-volume tables of an isothermal equation of "
                            "state of a solid, with strain, normalised pressure, bulk modulus and "
                            "its pressure derivative.",
                            ISOBERG_TABLE_VERSION, helpFooter());
    std::array<CLI::Option*, optionCount> options{};
    for (std::size_t i = 0; i < optionCount; ++i) {
        const OptionSpec& spec = optionSpecs[i];
        const std::string help = optionHelp(static_cast<Opt>(i));
        if (spec.typeName == nullptr) {
            options[i] = frame.app().add_flag(spec.name)->description(help);
        } else {
            options[i] = frame.app()
                             .add_option(spec.name)
                             ->description(help)
                             ->type_name(spec.typeName)
                             ->expected(0, 1);
        }
    }
    frame.collectRepeats();
    if (const auto status = frame.parse(argc, argv, out, err, {})) {
        return *status;
    }
    GivenOptions given;
    std::optional<std::string> problem = frame.extrasProblem("every value follows its option");
    if (!problem) {
        problem = optionValues(options, given);
    }
    if (problem) {
        return frame.fail(err, cli::exitBadInput, *problem);
    }
    std::string error;
    const auto run = readRun(given, in, error);
    if (!run) {
        return frame.fail(err, cli::exitBadInput, error);
    }
    NoVolumeNotes notes{};
    if (!writeTable(*run, out, notes)) {
        return frame.fail(err, cli::exitOutputFailed, "cannot write standard output");
    }
    writeNotes(frame, notes, run->kind, err);
    return cli::exitDone;
}

} // namespace isoberg
