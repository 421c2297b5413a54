#include "table_command.h"

#include "table_input.h"
#include "table_output.h"

#include "cli/command_frame.h"
#include "model/model_file.h"
#include "model/model_spec.h"
#include "model/number_text.h"
#include "model/parameters.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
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
    Thermal,
    VolumeUnit,
    Z,
    Natoms,
    Model,
    Pressure,
    Volume,
    Ratio,
    Strain,
    NormalisedPressure,
    Isotherms,
    Isobars,
    Solver,
    Format,
    Digits,
    Header,
    Esd,
    SigmaPressure,
    SigmaTemperature,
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
    {"--thermal", "MODEL"},
    {"--volume-unit", "UNIT"},
    {"--z", "NUMBER"},
    {"--natoms", "NUMBER"},
    {"--model", "FILE"},
    {"--pressure", "VALUES"},
    {"--volume", "VALUES"},
    {"--ratio", "VALUES"},
    {"--strain", "VALUES"},
    {"--normalised-pressure", "VALUES"},
    {"--isotherms", "VALUES"},
    {"--isobars", "VALUES"},
    {"--solver", "NAME"},
    {"--format", "FORMAT"},
    {"--digits", "N"},
    {"--header", nullptr},
    {"--esd", nullptr},
    {"--sigma-pressure", "NUMBER"},
    {"--sigma-temperature", "NUMBER"},
}};

constexpr std::array<Opt, 5> inputOptions{Opt::Pressure, Opt::Volume, Opt::Ratio, Opt::Strain,
                                          Opt::NormalisedPressure};
constexpr std::array<InputKind, 5> inputKinds{InputKind::Pressure, InputKind::Volume,
                                              InputKind::Ratio, InputKind::Strain,
                                              InputKind::NormalisedPressure};

// The options that give the model itself, which a model file gives instead; the options of the
// thermal parameters are of them too.
constexpr std::array<Opt, 14> modelOptions{
    Opt::Eos,    Opt::Order,  Opt::V0,   Opt::K0,      Opt::Kp0,        Opt::Kpp0, Opt::Tref,
    Opt::Alpha0, Opt::Alpha1, Opt::DKdT, Opt::Thermal, Opt::VolumeUnit, Opt::Z,    Opt::Natoms};

// The options that only a model over temperature takes.
constexpr std::array<Opt, 5> thermalOptions{Opt::VolumeUnit, Opt::Z, Opt::Natoms, Opt::Isotherms,
                                            Opt::Isobars};

// Each thermal row of the parameter table is an option of its keyword (--theta0), after the
// options above: option optionCount + i is the row thermalParameters[i].
constexpr std::size_t allOptionCount = optionCount + thermalParameters.size();

std::string_view nameOf(Opt option) {
    return optionSpecs[static_cast<std::size_t>(option)].name;
}

std::string thermalOptionName(std::size_t i) {
    return "--" + std::string(parameterInfo(thermalParameters[i]).keyword);
}

// The option of a problem's keyword: "volume_unit" is --volume-unit.
std::string optionOfKeyword(std::string_view keyword) {
    std::string name = "--" + std::string(keyword);
    std::ranges::replace(name, '_', '-');
    return name;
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

// One line a thermal kind: its name and what it is.
std::string thermalKindLines() {
    std::string text;
    for (const ThermalKindInfo& info : thermalKindTable) {
        std::string name(info.name);
        name.append(12 - name.size(), ' ');
        text += "  " + name + std::string(info.longName) + "\n";
    }
    return text;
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

Temperature: with --temperature T (of an isothermal model), V0 and K0 become V0(T) = V0 exp((T-Tref) alpha0/1e5
+ (alpha1/1e8)/2 (T^2-Tref^2)) and K0(T) = K0 + (T-Tref) dK/dT, and every column is computed
for the solid at T. Without it T is Tref and the thermal terms change nothing.

Thermal models: --thermal MODEL gives a model over temperature, one of
)help" + thermalKindLines() +
           R"help(with its parameters as options (--theta0 773 ...; the isotherm's V0 and K0 at Tref). The
Mie-Grueneisen-Debye thermal pressure needs the units: --volume-unit A3 or bohr3 (a cell of
--z formula units) or cm3/mol, and --natoms, the atoms per formula unit; pressures are then in
GPa. --temperature then takes a list or a range like the inputs (not -), and the table has a
row for each input and temperature, every temperature at one input before the next input:
columns T, P, V, V/V0 (of V0 at Tref), K, K' and alpha, with gamma (mgd) and Pth, the thermal
pressure P_th(V, T) - P_th(V, Tref) (thermal-pressure models). Volumes from pressures come from
the precise solve. For plotting, --isotherms T1,T2,... with --pressure, --volume or --ratio
gives the rows isotherm by isotherm, and --isobars P1,P2,... with --temperature gives them isobar
by isobar. Temperatures must be above 0 K. --thermal calculator is the rule of --alpha0,
--alpha1 and --dkdt over temperature.

Solver: volumes from pressures come from a bracketed solve to a few ulps of the root of P(V)
(--solver precise, the default), which also reaches pressures the calculator's search misses,
or from that search (--solver calculator: the numbers the window shows, of which the digits
past about the sixth are the search's tolerance, not the root's).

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
covariance of the refined parameters by first-order propagation; over temperature,
--sigma-pressure and --sigma-temperature add the input's own sigmas.

Exit status: 0 done; 2 bad input, told in one line on standard error with nothing written on
standard output (a bad line on standard input refuses the whole run); 1 standard output could
not be written.)help";
}

// What the command line gave: the value of each option, or nothing when it is not given.
using GivenOptions = std::array<std::optional<std::string>, allOptionCount>;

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
    return optionProblem(optionOfKeyword(problem.what), problem.text);
}

const std::optional<std::string>& thermalValueOf(const GivenOptions& given, std::size_t i) {
    return given[optionCount + i];
}

// The thermal kind, its parameters and the units, as the options give them.
bool readThermalSpec(const GivenOptions& given, ModelSpec& spec, std::string& error) {
    const std::string& kindName = *valueOf(given, Opt::Thermal);
    spec.thermalKind = thermalKindFromName(kindName);
    if (!spec.thermalKind) {
        error = optionProblem("--thermal", "unknown thermal model " + quotedText(kindName) +
                                               " (use " + thermalKindNameList() + ")");
        return false;
    }
    for (std::size_t i = 0; i < thermalParameters.size(); ++i) {
        if (const auto& text = thermalValueOf(given, i)) {
            const Result<double> value = numberFromText(*text);
            if (!value) {
                error = optionProblem(thermalOptionName(i), value.problem().text);
                return false;
            }
            spec[thermalParameters[i]] = *value;
        }
    }
    if (isGiven(given, Opt::VolumeUnit)) {
        const std::string& unitName = *valueOf(given, Opt::VolumeUnit);
        spec.units.volume = volumeUnitFromName(unitName);
        if (!spec.units.volume) {
            error = optionProblem("--volume-unit",
                                  quotedText(unitName) + " is not one of A3, bohr3 or cm3/mol");
            return false;
        }
        spec.units.pressure = PressureUnit::GPa;
    }
    for (const auto& [option, field, what] :
         {std::tuple{Opt::Z, &spec.units.Z, "Z, the formula units per cell,"},
          std::tuple{Opt::Natoms, &spec.units.atomsPerFormulaUnit,
                     "the number of atoms per formula unit"}}) {
        if (!readNumberOption(given, option, 0.0, *field, error)) {
            return false;
        }
        if (isGiven(given, option) && !(*field > 0.0 && std::isfinite(*field))) {
            error = optionProblem(nameOf(option), std::string(what) + " must be above 0, not " +
                                                      shortestText(*field));
            return false;
        }
    }
    return true;
}

// The model as the options give it, at Tref with the implied parameters applied, and over
// temperature when --thermal is given; error names the option and problem when an option is
// wrong.
std::optional<EosModel> readModel(const GivenOptions& given,
                                  std::optional<ThermalEosModel>& thermal, std::string& error) {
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
    if (isGiven(given, Opt::Thermal)) {
        if (!readThermalSpec(given, spec, error)) {
            return std::nullopt;
        }
        Result<ThermalEosModel> model = thermalModelOf(spec);
        if (!model) {
            const Problem& problem = model.problem();
            const bool notGiven = (problem.what == "natoms" && !isGiven(given, Opt::Natoms)) ||
                                  (problem.what == "z" && !isGiven(given, Opt::Z));
            error = notGiven ? *cli::missingUnitProblem(problem.what, *spec.thermalKind)
                             : modelProblem(problem);
            return std::nullopt;
        }
        thermal = *model;
        return model->isotherm;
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
    for (std::size_t i = 0; i < thermalParameters.size(); ++i) {
        if (thermalValueOf(given, i)) {
            error = optionProblem(thermalOptionName(i), "the model comes from --model; leave " +
                                                            thermalOptionName(i) + " out");
            return std::nullopt;
        }
    }
    const std::string& path = *valueOf(given, Opt::Model);
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        error = optionProblem("--model", "cannot read " + quotedText(path));
        return std::nullopt;
    }
    std::string text;
    if (const auto reason = cli::readWhole(file, text)) {
        error = optionProblem("--model", "cannot read " + quotedText(path) + ": " + *reason);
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
    if (isGiven(given, Opt::Isobars)) {
        if (chosen) {
            error = optionProblem(nameOf(inputOptions[*chosen]),
                                  "--isobars gives the pressures; leave " +
                                      std::string(nameOf(inputOptions[*chosen])) + " out");
            return false;
        }
        std::string problem;
        auto values = parseInputValues(*valueOf(given, Opt::Isobars), in, problem);
        if (!values) {
            error = optionProblem("--isobars", problem);
            return false;
        }
        run.kind = InputKind::Pressure;
        run.values = std::move(*values);
        return true;
    }
    if (!chosen) {
        error = "no input: give one of --pressure, --volume, --ratio, --strain or "
                "--normalised-pressure";
        return false;
    }
    const std::string_view name = nameOf(inputOptions[*chosen]);
    const InputKind kind = inputKinds[*chosen];
    if (run.thermal && (kind == InputKind::Strain || kind == InputKind::NormalisedPressure)) {
        error = optionProblem(name, "a table over temperature takes --pressure, --volume or "
                                    "--ratio");
        return false;
    }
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

// The temperatures of a table over temperature, from --temperature or --isotherms, else the
// file's temperature or Tref, each checked; the volumes always from the precise solve.
bool readThermalRun(const GivenOptions& given, std::optional<double> fileTemperature,
                    const std::optional<std::string>& solverText, TableRun& run,
                    std::string& error) {
    if (isGiven(given, Opt::Isotherms) && isGiven(given, Opt::Temperature)) {
        error = optionProblem("--temperature", "--isotherms gives the temperatures; leave "
                                               "--temperature out");
        return false;
    }
    if (isGiven(given, Opt::Isobars) && !isGiven(given, Opt::Temperature)) {
        error = optionProblem("--isobars", "needs the temperatures: give --temperature");
        return false;
    }
    const Opt option = isGiven(given, Opt::Isotherms) ? Opt::Isotherms : Opt::Temperature;
    run.temperatureMajor = option == Opt::Isotherms;
    if (const auto& text = valueOf(given, option)) {
        if (*text == "-") {
            error = optionProblem(nameOf(option), "temperatures are a list or a range, not -");
            return false;
        }
        std::istringstream none;
        std::string problem;
        auto values = parseInputValues(*text, none, problem);
        if (!values) {
            error = optionProblem(nameOf(option), problem);
            return false;
        }
        run.temperatures = std::move(*values);
    } else {
        run.temperatures = {fileTemperature.value_or(run.model.parameters.Tref)};
    }
    for (const double T : run.temperatures) {
        if (const auto problem = thermalTemperatureProblem(*run.thermal, T)) {
            error =
                optionProblem(isGiven(given, option) ? nameOf(option) : "--model", problem->text);
            return false;
        }
    }
    if (solverText && isGiven(given, Opt::Solver) &&
        solverNamed(*solverText) != VolumeSolver::Precise) {
        error = optionProblem("--solver", "a table over temperature solves for volumes "
                                          "precisely: give --solver precise or leave it out");
        return false;
    }
    run.solver = VolumeSolver::Precise;
    run.isothermalModel = run.model;
    run.temperatureGiven = isGiven(given, option);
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
        if (file->thermal) {
            run.thermal = thermalEosModel(*file);
        }
        run.covariance = std::move(file->covariance);
        // A file's temperature that is its Tref describes the model as given.
        if (file->temperature != run.model.parameters.Tref) {
            temperature = file->temperature;
        }
        if (!solverText) {
            solverText = file->solver;
        }
    } else {
        const auto model = readModel(given, run.thermal, error);
        if (!model) {
            return false;
        }
        run.model = *model;
    }
    if (run.thermal) {
        return readThermalRun(given, temperature, solverText, run, error);
    }
    for (const Opt option : thermalOptions) {
        if (isGiven(given, option)) {
            error = optionProblem(nameOf(option), "needs a model over temperature: give "
                                                  "--thermal MODEL");
            return false;
        }
    }
    for (std::size_t i = 0; i < thermalParameters.size(); ++i) {
        if (thermalValueOf(given, i)) {
            error = optionProblem(thermalOptionName(i), "needs a model over temperature: give "
                                                        "--thermal MODEL");
            return false;
        }
    }
    if (const auto& text = valueOf(given, Opt::Temperature);
        text && text->find_first_of(",:") != std::string::npos) {
        error = optionProblem("--temperature", "a list or range of temperatures needs a model over "
                                               "temperature: give --thermal MODEL (calculator "
                                               "for --alpha0, --alpha1 and --dkdt)");
        return false;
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

// --sigma-pressure and --sigma-temperature: the esd's of a table over temperature's input, with
// --esd; not below 0.
bool readInputSigmas(const GivenOptions& given, TableRun& run, std::string& error) {
    for (const auto& [option, field] : {std::pair{Opt::SigmaPressure, &InputSigmas::value},
                                        std::pair{Opt::SigmaTemperature, &InputSigmas::T}}) {
        const auto& text = valueOf(given, option);
        if (!text) {
            continue;
        }
        if (!run.esd || !run.thermal) {
            error = optionProblem(nameOf(option), "goes with --esd in a table over temperature");
            return false;
        }
        const Result<double> number = numberFromText(*text);
        if (!number) {
            error = optionProblem(nameOf(option), number.problem().text);
            return false;
        }
        if (!(*number >= 0.0) || !std::isfinite(*number)) {
            error = optionProblem(nameOf(option), "must be a number not below 0");
            return false;
        }
        run.inputSigmas.*field = *number;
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
    if (!readInputSigmas(given, run, error)) {
        return std::nullopt;
    }
    if (run.esd && !run.covariance) {
        error = optionProblem("--esd", isGiven(given, Opt::Model)
                                           ? "the model file holds no \"covariance\""
                                           : "needs a model with a covariance: give --model FILE");
        return std::nullopt;
    }
    if (!readInput(given, run.model.eosType, in, run, error)) {
        return std::nullopt;
    }
    if (run.thermal && run.values.size() > maxTableRows / run.temperatures.size()) {
        error = optionProblem(nameOf(Opt::Temperature),
                              "the inputs times the temperatures are more than " +
                                  std::to_string(maxTableRows) + " rows");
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
        return "Temperature T of the table, or with --thermal temperatures: list or "
               "start:stop:step [default: Tref]";
    case Opt::Tref:
        return withDefault("Reference temperature of V0 and K0", d.Tref);
    case Opt::Alpha0:
        return withDefault("Thermal expansion, constant term, in 1e-5/degree", d.alpha0);
    case Opt::Alpha1:
        return withDefault("Thermal expansion, linear term, in 1e-8/degree^2", d.alpha1);
    case Opt::DKdT:
        return withDefault("Temperature derivative dK/dT of K0", d.dKdT);
    case Opt::Thermal:
        return "Thermal model: " + thermalKindNameList() + " (see below)";
    case Opt::VolumeUnit:
        return "Volume unit of a thermal model: A3, bohr3 (per cell) or cm3/mol";
    case Opt::Z:
        return "Formula units per cell (with a volume per cell)";
    case Opt::Natoms:
        return "Atoms per formula unit";
    case Opt::Isotherms:
        return "Temperatures of isotherms: list or start:stop:step";
    case Opt::Isobars:
        return "Pressures of isobars: list, start:stop:step or -";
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
               " [default: " + std::string(solverNameOf(defaultVolumeSolver).name) + "]";
    case Opt::Format:
        return "Output: table, csv or json [default: table]";
    case Opt::Digits:
        return "Significant digits, 1 to 17 [default: shortest text that reads back exactly]";
    case Opt::Header:
        return "CSV starts with the model as # comment lines";
    case Opt::Esd:
        return "Every column followed by its sigma, from the covariance of --model";
    case Opt::SigmaPressure:
        return "With --esd over temperature: the esd of each --pressure [default: 0]";
    case Opt::SigmaTemperature:
        return "With --esd over temperature: the esd of each temperature in K [default: 0]";
    case Opt::Count:
        break;
    }
    return "";
}

// "Debye temperature ..., in K (mgd)": a thermal row's label, unit and the kinds that read it.
std::string thermalParameterHelp(std::size_t i) {
    const ParameterInfo& row = parameterInfo(thermalParameters[i]);
    std::string text = std::string(row.label) + " of a thermal model";
    switch (row.unit) {
    case UnitKind::Temperature:
        text += ", in K";
        break;
    case UnitKind::PerKelvin:
        text += ", in 1/K";
        break;
    case UnitKind::PerKelvinSquared:
        text += ", in 1/K^2";
        break;
    case UnitKind::PressurePerKelvin:
        text += ", in GPa/K (the unit of K0 per K)";
        break;
    default:
        break;
    }
    std::vector<std::string> kinds;
    for (const ThermalKindInfo& info : thermalKindTable) {
        if (thermalKindReads(info.kind, row.parameter)) {
            kinds.emplace_back(info.name);
        }
    }
    return text + " (" + alternativesText(kinds) + ")";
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
                            "isoberg-table: pressure-volume tables of the equation of state of a "
                            "solid, isothermal or over temperature, with strain, normalised "
                            "pressure, bulk modulus, its pressure derivative and thermal "
                            "expansion.",
                            ISOBERG_TABLE_VERSION, helpFooter());
    GivenOptions given;
    for (std::size_t i = 0; i < optionCount; ++i) {
        frame.addOption(optionSpecs[i].name, optionSpecs[i].typeName,
                        optionHelp(static_cast<Opt>(i)), given[i]);
        if (static_cast<Opt>(i) == Opt::Natoms) {
            for (std::size_t j = 0; j < thermalParameters.size(); ++j) {
                frame.addOption(thermalOptionName(j), "NUMBER", thermalParameterHelp(j),
                                given[optionCount + j]);
            }
        }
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
