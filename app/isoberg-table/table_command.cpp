#include "table_command.h"

#include "table_input.h"
#include "table_output.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace isoberg {

namespace {

constexpr std::string_view programName = "isoberg-table";

constexpr std::string_view helpFooter = R"help(Example:
  isoberg-table --eos birch-murnaghan --order 3 --v0 10 --k0 100 --kp0 4 --pressure 0:100:10

Orders: murnaghan is 3rd order only, vinet 2nd or 3rd, birch-murnaghan and natural-strain 2nd,
3rd or 4th. Parameters the order implies (K'0 at 2nd order, K''0 below 4th order, K''0 of
murnaghan and vinet at every order) are computed, may not be given, and are marked "(implied)"
in the header of the table; at 4th order --kpp0 is required. V0 and K0 must be above 0 and K'0
must not be 0.

Input: exactly one of --pressure, --volume, --ratio (V/V0), --strain (f; for vinet the length
ratio (V/V0)^(1/3)) or --normalised-pressure (F; for vinet its logarithm), each given as
  a comma list        1,2.5,10
  an inclusive range  start:stop:step (at most 10000000 rows)
  -                   one value a line on standard input (blank lines skipped)
Volumes and ratios must be above 0; murnaghan has no strain form.

Temperature: with --temperature T, V0 and K0 become V0(T) = V0 exp((T-Tref) alpha0/1e5
+ (alpha1/1e8)/2 (T^2-Tref^2)) and K0(T) = K0 + (T-Tref) dK/dT, and every column is computed
for the solid at T. Without it T is Tref and the thermal terms change nothing.

Columns: P, V, V/V0, f, F, K (bulk modulus) and K' (its pressure derivative). A pressure that
no volume has gives nan in its row (null in JSON), and the other rows are still written.
Numbers are the shortest text that reads back to the same 64-bit value, or in the columns
--digits N significant digits (the parameters in the header stay exact).

Exit status: 0 done; 2 bad input, told in one line on standard error with nothing written on
standard output (a bad line on standard input refuses the whole run); 1 standard output could
not be written.)help";

struct InputOption {
    std::string_view name;
    InputKind kind;
};

constexpr InputOption inputOptions[] = {
    {"--pressure", InputKind::Pressure},
    {"--volume", InputKind::Volume},
    {"--ratio", InputKind::Ratio},
    {"--strain", InputKind::Strain},
    {"--normalised-pressure", InputKind::NormalisedPressure},
};

// The options as typed; numbers are read by parseNumber, never by the locale.
struct OptionTexts {
    std::string eos = "birch-murnaghan";
    std::string order = "3";
    std::string V0 = "10";
    std::string K0 = "100";
    std::string Kp0 = "4";
    std::string Kpp0;
    std::string temperature;
    std::string Tref = "298";
    std::string alpha0 = "0";
    std::string alpha1 = "0";
    std::string dKdT = "0";
    std::string inputs[std::size(inputOptions)];
    std::string format = "table";
    std::string digits;
};

struct GivenOptions {
    bool Kp0 = false;
    bool Kpp0 = false;
    bool temperature = false;
    bool digits = false;
    bool inputs[std::size(inputOptions)] = {};
};

std::string optionProblem(std::string_view option, std::string_view problem) {
    return std::string(option) + ": " + std::string(problem);
}

bool readNumberOption(std::string_view option, const std::string& text, double& value,
                      std::string& error) {
    std::string problem;
    const auto number = parseNumber(text, problem);
    if (!number) {
        error = optionProblem(option, problem);
        return false;
    }
    value = *number;
    return true;
}

std::string numberText(double x) {
    return std::string(formatNumber(x, 0).view());
}

// The model as given, at Tref; error names the option and problem when an option is wrong.
std::optional<EosModel> readModel(const OptionTexts& texts, const GivenOptions& given,
                                  std::string& error) {
    EosModel model;
    const auto type = eosTypeFromName(texts.eos);
    if (!type) {
        error = optionProblem("--eos", "unknown EoS " + quotedText(texts.eos) +
                                           " (use murnaghan, birch-murnaghan, vinet, "
                                           "natural-strain or m, bm, v, ns)");
        return std::nullopt;
    }
    model.eosType = *type;
    if (texts.order != "2" && texts.order != "3" && texts.order != "4") {
        error = optionProblem("--order", quotedText(texts.order) + " is not 2, 3 or 4");
        return std::nullopt;
    }
    model.eosOrder = texts.order[0] - '0';
    const std::string eosName(eosFormOf(model.eosType).name);
    if (!eosHasOrder(model.eosType, model.eosOrder)) {
        error = optionProblem(
            "--order",
            eosName + " has no order " + texts.order + " (" +
                (model.eosType == EosType::Murnaghan ? "3rd order only" : "2nd or 3rd order only") +
                ")");
        return std::nullopt;
    }
    if (given.Kp0 && impliesKp0(model.eosType, model.eosOrder)) {
        error = optionProblem("--kp0", "K'0 is implied at order " + texts.order + " of " + eosName +
                                           "; leave --kp0 out");
        return std::nullopt;
    }
    if (given.Kpp0 && impliesKpp0(model.eosType, model.eosOrder)) {
        error = optionProblem("--kpp0", "K''0 is implied at order " + texts.order + " of " +
                                            eosName + "; leave --kpp0 out");
        return std::nullopt;
    }
    if (!given.Kpp0 && !impliesKpp0(model.eosType, model.eosOrder)) {
        error = optionProblem("--kpp0", "K''0 is required at order 4 of " + eosName);
        return std::nullopt;
    }
    EosParameters& p = model.parameters;
    if (!readNumberOption("--v0", texts.V0, p.V0, error) ||
        !readNumberOption("--k0", texts.K0, p.K0, error) ||
        !readNumberOption("--kp0", texts.Kp0, p.Kp0, error) ||
        (given.Kpp0 && !readNumberOption("--kpp0", texts.Kpp0, p.Kpp0, error)) ||
        !readNumberOption("--tref", texts.Tref, p.Tref, error) ||
        !readNumberOption("--alpha0", texts.alpha0, p.alpha0, error) ||
        !readNumberOption("--alpha1", texts.alpha1, p.alpha1, error) ||
        !readNumberOption("--dkdt", texts.dKdT, p.dKdT, error)) {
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
    return model;
}

// The model at the temperature of the table; V0 and K0 must stay above 0 there.
std::optional<EosModel> readIsothermalModel(const EosModel& model, const OptionTexts& texts,
                                            const GivenOptions& given, std::string& error) {
    double T = model.parameters.Tref;
    if (given.temperature && !readNumberOption("--temperature", texts.temperature, T, error)) {
        return std::nullopt;
    }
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

std::optional<int> readDigits(const OptionTexts& texts, const GivenOptions& given,
                              std::string& error) {
    if (!given.digits) {
        return 0;
    }
    int digits = 0;
    const char* const end = texts.digits.data() + texts.digits.size();
    const auto [stop, problem] = std::from_chars(texts.digits.data(), end, digits);
    if (problem != std::errc{} || stop != end || digits < minDigits || digits > maxDigits) {
        error = optionProblem("--digits",
                              quotedText(texts.digits) + " is not a whole number from " +
                                  std::to_string(minDigits) + " to " + std::to_string(maxDigits));
        return std::nullopt;
    }
    return digits;
}

std::optional<TableFormat> readFormat(const std::string& text, std::string& error) {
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
bool readInput(const OptionTexts& texts, const GivenOptions& given, EosType type, std::istream& in,
               TableRun& run, std::string& error) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < std::size(inputOptions); ++i) {
        if (!given.inputs[i]) {
            continue;
        }
        if (chosen) {
            error = optionProblem(inputOptions[i].name,
                                  "only one input option may be given, and " +
                                      std::string(inputOptions[*chosen].name) + " is given too");
            return false;
        }
        chosen = i;
    }
    if (!chosen) {
        error = "no input: give one of --pressure, --volume, --ratio, --strain or "
                "--normalised-pressure";
        return false;
    }
    const InputOption& input = inputOptions[*chosen];
    const bool strainInput =
        input.kind == InputKind::Strain || input.kind == InputKind::NormalisedPressure;
    if (strainInput && type == EosType::Murnaghan) {
        error = optionProblem(input.name, "murnaghan has no strain form");
        return false;
    }
    std::string problem;
    auto values = parseInputValues(texts.inputs[*chosen], in, problem);
    if (!values) {
        error = optionProblem(input.name, problem);
        return false;
    }
    if (input.kind == InputKind::Volume || input.kind == InputKind::Ratio) {
        for (const double value : *values) {
            if (!(value > 0.0)) {
                error =
                    optionProblem(input.name, "values must be above 0, not " + numberText(value));
                return false;
            }
        }
    }
    run.kind = input.kind;
    run.values = std::move(*values);
    return true;
}

std::optional<TableRun> readRun(const OptionTexts& texts, const GivenOptions& given,
                                std::istream& in, std::string& error) {
    TableRun run{};
    const auto model = readModel(texts, given, error);
    if (!model) {
        return std::nullopt;
    }
    const auto atT = readIsothermalModel(*model, texts, given, error);
    const auto format = atT ? readFormat(texts.format, error) : std::nullopt;
    const auto digits = format ? readDigits(texts, given, error) : std::nullopt;
    if (!digits || !readInput(texts, given, model->eosType, in, run, error)) {
        return std::nullopt;
    }
    run.model = *model;
    run.isothermalModel = *atT;
    run.temperatureGiven = given.temperature;
    run.format = *format;
    run.digits = *digits;
    return run;
}

} // namespace

int runTableCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    CLI::App app{"isoberg-table: pressure-volume tables of an isothermal equation of state "
                 "of a solid, with strain, normalised pressure, bulk modulus and its "
                 "pressure derivative.",
                 std::string(programName)};
    app.footer(std::string(helpFooter));
    app.set_version_flag("--version", std::string(programName) + " " + ISOBERG_TABLE_VERSION);

    OptionTexts texts;
    app.add_option("--eos", texts.eos,
                   "EoS: murnaghan, birch-murnaghan, vinet, natural-strain (m, bm, v, ns)")
        ->type_name("NAME")
        ->capture_default_str();
    app.add_option("--order", texts.order, "Truncation order: 2, 3 or 4")
        ->type_name("N")
        ->capture_default_str();
    const auto number = [&app](const char* name, std::string& text, const char* help) {
        return app.add_option(name, text, help)->type_name("NUMBER");
    };
    number("--v0", texts.V0, "Zero-pressure volume V0")->capture_default_str();
    number("--k0", texts.K0, "Zero-pressure bulk modulus K0")->capture_default_str();
    CLI::Option* const Kp0 =
        number("--kp0", texts.Kp0, "Pressure derivative K'0")->capture_default_str();
    CLI::Option* const Kpp0 =
        number("--kpp0", texts.Kpp0, "Second derivative K''0 (4th order only)");
    CLI::Option* const temperature =
        number("--temperature", texts.temperature, "Temperature T of the table");
    number("--tref", texts.Tref, "Reference temperature of V0 and K0")->capture_default_str();
    number("--alpha0", texts.alpha0, "Thermal expansion, constant term, in 1e-5/degree")
        ->capture_default_str();
    number("--alpha1", texts.alpha1, "Thermal expansion, linear term, in 1e-8/degree^2")
        ->capture_default_str();
    number("--dkdt", texts.dKdT, "Temperature derivative dK/dT of K0")->capture_default_str();
    const char* const inputHelp[] = {"Pressures", "Volumes", "Volume ratios V/V0", "Strains f",
                                     "Normalised pressures F"};
    CLI::Option* inputs[std::size(inputOptions)] = {};
    for (std::size_t i = 0; i < std::size(inputOptions); ++i) {
        inputs[i] = app.add_option(std::string(inputOptions[i].name), texts.inputs[i],
                                   std::string(inputHelp[i]) + ": list, start:stop:step or -")
                        ->type_name("VALUES");
    }
    app.add_option("--format", texts.format, "Output: table, csv or json")
        ->type_name("FORMAT")
        ->capture_default_str();
    CLI::Option* const digits = app.add_option("--digits", texts.digits,
                                               "Significant digits, 1 to 17 (default: shortest "
                                               "text that reads back exactly)")
                                    ->type_name("N");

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
    } catch (const CLI::ParseError& problem) {
        err << programName << ": " << problem.what() << '\n';
        return 2;
    }

    GivenOptions given;
    given.Kp0 = Kp0->count() > 0;
    given.Kpp0 = Kpp0->count() > 0;
    given.temperature = temperature->count() > 0;
    given.digits = digits->count() > 0;
    for (std::size_t i = 0; i < std::size(inputOptions); ++i) {
        given.inputs[i] = inputs[i]->count() > 0;
    }

    std::string error;
    const auto run = readRun(texts, given, in, error);
    if (!run) {
        err << programName << ": " << error << '\n';
        return 2;
    }
    if (!writeTable(*run, out)) {
        err << programName << ": cannot write standard output\n";
        return 1;
    }
    return 0;
}

} // namespace isoberg
