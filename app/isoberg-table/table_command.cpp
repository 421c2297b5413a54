#include "table_command.h"

#include "table_input.h"
#include "table_model.h"
#include "table_output.h"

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

std::string numberText(double x) {
    return std::string(formatShortestOrSignificant(x, 0).view());
}

std::string ordinal(EosOrder order) {
    switch (order) {
    case 1:
        return "1st";
    case 2:
        return "2nd";
    case 3:
        return "3rd";
    default:
        return std::to_string(order) + "th";
    }
}

// "a", "a or b", "a, b or c".
std::string alternatives(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " or " : ", ";
        }
        text += items[i];
    }
    return text;
}

std::string offeredOrderText(EosType type) {
    std::vector<std::string> orders;
    const OfferedOrders offered = offeredOrders(type);
    for (const EosOrder order : offered.view()) {
        orders.push_back(ordinal(order));
    }
    return alternatives(orders);
}

std::string orderNumbers() {
    std::vector<std::string> orders;
    for (EosOrder order = lowestOrder; order <= highestOrder; ++order) {
        orders.push_back(std::to_string(order));
    }
    return alternatives(orders);
}

std::string solverNameList() {
    std::vector<std::string> names;
    names.reserve(std::size(solverNames));
    for (const SolverName& solver : solverNames) {
        names.emplace_back(solver.name);
    }
    return alternatives(names);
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
            text += ordinal(order);
            text += order == form.defaultOrder ? "*: " : ": ";
            std::vector<std::string> implied;
            if (impliesKp0(form.type, order)) {
                implied.push_back("K'0 = " + numberText(form.impliedKp0));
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
           std::to_string(form.defaultOrder) + " --v0 " + numberText(d.V0) + " --k0 " +
           numberText(d.K0) + " --kp0 " + numberText(d.Kp0) + " --pressure 0:100:10\n\n" +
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

std::string optionProblem(std::string_view option, std::string_view problem) {
    return std::string(option) + ": " + std::string(problem);
}

// The number an option gives, or its default when it is not given.
bool readNumberOption(const GivenOptions& given, Opt option, double fallback, double& value,
                      std::string& error) {
    if (!isGiven(given, option)) {
        value = fallback;
        return true;
    }
    std::string problem;
    const auto number = parseWholeFiniteNumber(*valueOf(given, option), problem);
    if (!number) {
        error = optionProblem(nameOf(option), problem);
        return false;
    }
    value = *number;
    return true;
}

// The model as the options give it, at Tref with the implied parameters applied; error names
// the option and problem when an option is wrong.
std::optional<EosModel> readModel(const GivenOptions& given, std::string& error) {
    EosModel model;
    model.eosType = defaultEosType;
    if (isGiven(given, Opt::Eos)) {
        const std::string& name = *valueOf(given, Opt::Eos);
        const auto type = eosTypeFromName(name);
        if (!type) {
            error = optionProblem("--eos", "unknown EoS " + quotedText(name) + " (use " +
                                               eosNameList() + " or " + eosShortNameList() + ")");
            return std::nullopt;
        }
        model.eosType = *type;
    }
    const EosForm& form = eosFormOf(model.eosType);
    const std::string eosName(form.name);
    model.eosOrder = form.defaultOrder;
    if (isGiven(given, Opt::Order)) {
        const std::string& text = *valueOf(given, Opt::Order);
        EosOrder order = 0;
        const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), order);
        if (problem != std::errc{} || end != text.data() + text.size() || order < lowestOrder ||
            order > highestOrder) {
            error = optionProblem("--order", quotedText(text) + " is not " + orderNumbers());
            return std::nullopt;
        }
        model.eosOrder = order;
    }
    const std::string orderText = std::to_string(model.eosOrder);
    if (!eosHasOrder(model.eosType, model.eosOrder)) {
        error = optionProblem("--order", eosName + " has no order " + orderText + " (" +
                                             offeredOrderText(model.eosType) + " order only)");
        return std::nullopt;
    }
    if (isGiven(given, Opt::Kp0) && impliesKp0(model.eosType, model.eosOrder)) {
        error = optionProblem("--kp0", "K'0 is implied at order " + orderText + " of " + eosName +
                                           "; leave --kp0 out");
        return std::nullopt;
    }
    if (isGiven(given, Opt::Kpp0) && impliesKpp0(model.eosType, model.eosOrder)) {
        error = optionProblem("--kpp0", "K''0 is implied at order " + orderText + " of " + eosName +
                                            "; leave --kpp0 out");
        return std::nullopt;
    }
    if (!isGiven(given, Opt::Kpp0) && !impliesKpp0(model.eosType, model.eosOrder)) {
        error =
            optionProblem("--kpp0", "K''0 is required at order " + orderText + " of " + eosName);
        return std::nullopt;
    }
    EosParameters& p = model.parameters;
    const EosParameters& d = defaultEosParameters;
    if (!readNumberOption(given, Opt::V0, d.V0, p.V0, error) ||
        !readNumberOption(given, Opt::K0, d.K0, p.K0, error) ||
        !readNumberOption(given, Opt::Kp0, d.Kp0, p.Kp0, error) ||
        !readNumberOption(given, Opt::Kpp0, d.Kpp0, p.Kpp0, error) ||
        !readNumberOption(given, Opt::Tref, d.Tref, p.Tref, error) ||
        !readNumberOption(given, Opt::Alpha0, d.alpha0, p.alpha0, error) ||
        !readNumberOption(given, Opt::Alpha1, d.alpha1, p.alpha1, error) ||
        !readNumberOption(given, Opt::DKdT, d.dKdT, p.dKdT, error)) {
        return std::nullopt;
    }
    if (!(p.V0 > 0.0)) {
        error = optionProblem("--v0", "V0 must be above 0, not " + numberText(p.V0));
        return std::nullopt;
    }
    if (!(p.K0 > 0.0)) {
        error = optionProblem("--k0", "K0 must be above 0, not " + numberText(p.K0));
        return std::nullopt;
    }
    if (p.Kp0 == 0.0) {
        error = optionProblem("--kp0", "K'0 must not be 0");
        return std::nullopt;
    }
    applyImpliedParameters(model);
    return model;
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
    std::string problem;
    auto model = readModelText(text, problem);
    if (!model) {
        error = optionProblem("--model", quotedText(path) + ": " + problem);
        return std::nullopt;
    }
    if (model->solver && !solverNamed(*model->solver)) {
        error = optionProblem("--model", quotedText(path) + ": \"solver\": unknown solver " +
                                             quotedText(*model->solver) + " (use " +
                                             solverNameList() + ")");
        return std::nullopt;
    }
    return model;
}

// The model at the temperature of the table; V0 and K0 must stay above 0 there.
std::optional<EosModel> readIsothermalModel(const EosModel& model, double T, std::string& error) {
    EosModel atT = isothermalModelAt(model, T);
    const EosParameters& p = atT.parameters;
    if (!(p.V0 > 0.0) || !std::isfinite(p.V0)) {
        error = optionProblem("--temperature", "V0 at T = " + numberText(T) + " is " +
                                                   numberText(p.V0) + ", not a volume above 0");
        return std::nullopt;
    }
    if (!(p.K0 > 0.0) || !std::isfinite(p.K0)) {
        error = optionProblem("--temperature", "K0 at T = " + numberText(T) + " is " +
                                                   numberText(p.K0) + ", not above 0");
        return std::nullopt;
    }
    return atT;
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
                error = optionProblem(name, "values must be above 0, not " + numberText(value));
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
    const auto atT =
        readIsothermalModel(run.model, temperature.value_or(run.model.parameters.Tref), error);
    if (!atT) {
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
        return text + " [default: " + numberText(value) + "]";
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

// The first problem of the command line as CLI11 parsed it, in this program's words: an
// unknown option or stray argument, an option given twice, an option without its value or a
// flag with one.
std::optional<std::string> commandLineProblem(const CLI::App& app,
                                              const std::array<CLI::Option*, optionCount>& options,
                                              GivenOptions& given) {
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& extra = extras.front();
        if (extra.size() > 1 && extra.front() == '-') {
            return "unknown option " + quotedText(extra.substr(0, extra.find('='))) +
                   " (see isoberg-table --help)";
        }
        return "unexpected argument " + quotedText(extra) + ": every value follows its option";
    }
    for (std::size_t i = 0; i < optionCount; ++i) {
        const CLI::Option& option = *options[i];
        const std::string_view name = optionSpecs[i].name;
        if (option.count() > 1) {
            return optionProblem(name, "given more than once");
        }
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
void writeNotes(const NoVolumeNotes& notes, InputKind kind, std::ostream& err) {
    for (std::size_t reason = 0; reason < notes.size(); ++reason) {
        const NoVolumeNote& note = notes[reason];
        if (note.rows == 0) {
            continue;
        }
        err << programName << ": note: " << noVolumeReasonText(static_cast<NoVolumeReason>(reason))
            << " (";
        err << (kind == InputKind::Pressure ? "P = " : "input ") << numberText(note.firstValue);
        if (note.rows > 1) {
            err << " and " << note.rows - 1 << (note.rows == 2 ? " more row" : " more rows");
        }
        err << ")\n";
    }
}

} // namespace

int runTableCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    CLI::App app{"isoberg-table: pressure-volume tables of an isothermal equation of state "
                 "of a solid, with strain, normalised pressure, bulk modulus and its "
                 "pressure derivative.",
                 std::string(programName)};
    app.footer(helpFooter());
    app.set_version_flag("--version", std::string(programName) + " " + ISOBERG_TABLE_VERSION);
    // Unknown arguments, repeated options and missing values are told in this program's words.
    app.allow_extras();

    std::array<CLI::Option*, optionCount> options{};
    for (std::size_t i = 0; i < optionCount; ++i) {
        const OptionSpec& spec = optionSpecs[i];
        const std::string help = optionHelp(static_cast<Opt>(i));
        if (spec.typeName == nullptr) {
            options[i] = app.add_flag(spec.name)->description(help);
        } else {
            options[i] = app.add_option(spec.name)
                             ->description(help)
                             ->type_name(spec.typeName)
                             ->expected(0, 1)
                             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        out.flush();
        return out ? 0 : 1;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        out.flush();
        return out ? 0 : 1;
    } catch (const CLI::ParseError&) {
        err << programName << ": the command line cannot be read (see isoberg-table --help)\n";
        return 2;
    }

    GivenOptions given;
    if (const auto problem = commandLineProblem(app, options, given)) {
        err << programName << ": " << *problem << '\n';
        return 2;
    }
    std::string error;
    const auto run = readRun(given, in, error);
    if (!run) {
        err << programName << ": " << error << '\n';
        return 2;
    }
    NoVolumeNotes notes{};
    if (!writeTable(*run, out, notes)) {
        err << programName << ": cannot write standard output\n";
        return 1;
    }
    writeNotes(notes, run->kind, err);
    return 0;
}

} // namespace isoberg
