#include "fit_command.h"

#include "cli/command_frame.h"
#include "model/model_spec.h"
#include "model/number_text.h"

#include "engine/eos_catalogue.h"
#include "fit/axes_fit.h"
#include "fit/axial_data.h"
#include "fit/cell_data.h"
#include "fit/energy_data.h"
#include "fit/energy_fit.h"
#include "fit/eos_fit.h"
#include "fit/fit_kind.h"
#include "fit/fit_report.h"
#include "fit/gauge_pressure.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

#if defined(ISOBERG_FIT_PLOTS)
#include "plot/axes_plots.h"
#include "plot/energy_plots.h"
#include "plot/fit_plots.h"
#include "plot/pvt_plots.h"

#include <QApplication>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace isoberg {

namespace {

using cli::splitList;

using cli::optionProblem;

constexpr std::string_view programName = "isoberg-fit";

constexpr std::string_view helpFooter = R"help(Examples:
  isoberg-fit --eos birch-murnaghan --order 3 MgO_Dewaele2000.csv --plot mgo.pdf
  isoberg-fit --energy --energy-unit Ry --volume-unit bohr3 --atoms 2 scan.dat
  isoberg-fit --thermal mgd --natoms 2 --z 4 --volume-unit A3 --fix theta0=773 MgO_PVT.csv

Data: a text file, or - for standard input: comma- or blank-separated columns, # comment lines,
and a header row naming the columns P, sigP, V, sigV, T and use (without regard to case; a unit
in brackets after a name, "P (GPa)", labels the plot's axes, as does a comment
"# units: P, sigP in GPa; V, sigV in A^3"). --columns P=press,V=vol maps other names. A
missing or empty sigma, or a sigma of 0, means that value is exact. Data at more than one
temperature are refused unless --temperature T picks the rows at T, or --thermal fits them all. Rows are left out by
--exclude 3,7 (data row numbers, 1 for the first row after the header) or by a use column of 0.
Units are the file's: pressures in the unit of K0, volumes in that of V0.

Pressures from a gauge: a column Vstd (a standard's cell volume, A^3), aStd (a cubic standard's
lattice parameter, A; V = a^3), lambda (an optical gauge's line, nm) or nu (the diamond anvils'
Raman edge, cm-1), each with its sigma (sigVstd, sigaStd, sigLambda, sigNu), gives every row's P
and sigP through --scale NAME: a volume scale (au-fei2007, pt-fei2007, ne-fei2007,
w-litasov2013), an optical one on lambda (mao1986, dewaele2004, dewaele2008, shen2020,
datchi1997) or akahama2006 on nu. Each point's P is computed at its own T (the T column, else
--temperature, else the scale's reference); sigP comes from the gauge's sigma and sigT, not from
the scale's own uncertainty, which is common to every point. The gauge wins over a P column; a
row whose reading is empty or 0 keeps the file's P and is refused without one. A gauge column
without --scale, --scale without a gauge column, two gauges or a scale of another reading (a
ruby scale on nu) are refused.
--columns aStd=a_Pt maps other names. The report and JSON name the scale.

Unit cells: columns a, b, c, alpha, beta, gamma (A and degrees) with siga, sigb, sigc,
sigAlpha, sigBeta, sigGamma give each row's cell. The crystal system (--system cubic,
tetragonal, hexagonal, trigonal, orthorhombic, monoclinic or triclinic) fills in what its
symmetry ties; without --system it comes from the columns: a alone is cubic (rhombohedral with
an oblique alpha), a and c tetragonal (hexagonal where gamma is 120), a, b and c orthorhombic,
monoclinic with one oblique angle, triclinic with more. A value the symmetry ties must agree
with it within 3 esd's. Without a V column, V and sigV come from each cell (the triclinic
formula; sigV to first order from the free parameters' esd's); with one, the file's V is fitted
and a row more than 3 sigma from its cell's volume is named in a warning.

Axes: --axis a (b, c, or a spacing d(hkl) such as d(100)) fits the cube of that edge or spacing
in the place of V, with sigma(l^3) = 3 l^2 sigma_l; --axes fits V and every free edge of the
cells alike (over temperature with --thermal) and writes one table (text or JSON). With --axes,
--plot draws V/V0 and l/l0 of every axis against P, each with its error bars and fitted curve
(l/l0 = (V(P)/V0)^(1/3) of the model of l^3, V0 and l0 each fit's own), over the weighted
residuals of every fit; over temperature a column for each axis, the points coloured by
temperature with the isotherms of --plot-isotherms, V0 and l0 those of the reference isotherm.
That plot has no --bands or --plot-parameters.

Fit: V0, K0, K'0 and K''0 are refined where the order does not imply them. --fix kp0=4 holds a
parameter at a value; --start v0=74,k0=160 sets starting values, otherwise they are found from
the data (V0 from the lowest-pressure points, K0 and K'0 from a line through F against f).
Weighting by the sigmas: with sigP and sigV a point's residual is its distance to the curve in
units of its sigmas (orthogonal distance); with sigV only (V(Pobs) - Vobs)/sigV; with sigP only
(P(Vobs) - Pobs)/sigP; a point with neither is refused. --weights none fits unweighted pressure
residuals (so does a file without sigmas). Esd's come from the covariance at the solution,
scaled by chi^2/dof unless --esd unscaled. --compare-orders fits every order of the form and
gives the F-test probability that the added parameter is not needed.

Output: --format table (esd's as 164.0(35); each column a blank wider than its widest cell, so
a line splits on blanks), csv (sections: parameters, statistics, covariance, correlation,
points, each with its header row, separated by blank lines), json (the model as isoberg-table
reads it, with its covariance, under "model"; the statistics under "fit"; the points) or
csv-points (one CSV table of the points with every column of the report's, under the model,
the parameters and the statistics as # lines: for spreadsheets; not with a comparison).
--plot FILE.pdf|.png|.svg writes P-V with the curve and the residuals, F-f and the K0-K'0
confidence ellipses (delta chi^2 2.30, 6.18, 11.83: 68.3, 95.4 and 99.73%); no display is
needed. --plot-size 160x120 sets the page in millimetres and --dpi 300 a PNG's resolution (1890
x 1417 pixels); PDF and SVG are vector pages of that size. --plot-parameters writes the fitted
parameters on the P-V plot as value(esd), --plot-isotherms 300,1500,2000 the isotherms of a fit
over temperature, --bands 95 a band of that confidence about the fitted P-V curve (each
isotherm's over temperature) from the covariance of the refined parameters (the curve's own
uncertainty, not the data's scatter).

Energy-volume fits: --energy FILE reads computed energies instead: columns V, E and sigE
(optional), with use, --exclude, --columns (V=vol,E=energy) and comments as above. Units:
--energy-unit eV|Ry|Ha|kJ/mol (default eV), --volume-unit A3|bohr3|cm3/mol (default A3); K0 is
reported in GPa, K''0 in 1/GPa, V0 and E0 in the data's units. E0, V0, K0 and K'0 (K''0 at 4th
order) are refined; --fix and --start take e0, v0, k0, kp0, kpp0. With sigE the esd's come from
it; without, they are scaled by the residual (chi^2/dof), as the report says. The data are per
cell, or per atom when a comment line says "# per atom"; the atoms in the cell come from
--atoms N or a comment "# atoms: N" (both given must agree), and then V0 and E0 are reported in
the other basis too (per cell for data per atom, per atom for data per cell); K0 and K'0 do not
depend on it. The fit fails (status 3) when V0 lies outside the data's volumes, there are fewer
points than refined parameters + 2, the energies have no minimum, the fit does not converge, or
the data do not resolve a parameter. JSON carries the model with E0 and the units as
isoberg-table --model reads it; --plot draws E-V with the residuals and the P-V curve the fit
implies; --compare-orders compares the orders of the form.

Fits over temperature: --thermal MODEL (calculator, fei, hp98, mgd, hp, linear, tange,
mgd-power or speziale, as isoberg-table names them) fits every row at its own temperature, from
the T column (and sigT where given), with the form and order of --eos and --order. The isotherm
is at --tref (the lowest temperature of the data when not given); V0, K0, K'0 (K''0 at 4th
order) and the thermal parameters the model reads are refined (calculator: alpha0, alpha1, dkdt;
fei: a0, a1, a2, dkdt; hp98: a0, dkdt; mgd and mgd-power: theta0, gamma0, q0; hp: alpha0hp,
thetae; linear: alphakt, dkdtv; tange: theta0, gamma0, atange, btange; speziale: theta0, gamma0,
q0, q1), each held by --fix or started by --start. The thermal pressures (all but calculator,
fei and hp98) are in GPa: the Mie-Grueneisen-Debye ones need the units,
--volume-unit A3|bohr3 (a cell of --z formula units) or cm3/mol, and --natoms, the atoms per
formula unit. Starting values come from a fit of the points at Tref
(of all points when fewer than three are there), with typical thermal parameters. With sigmas a
point's residual is its distance from the P-V-T surface in units of sigP, sigV (through K_T/V)
and sigT (through alpha K_T). A Debye or Einstein temperature that the data cannot determine
(its esd as large as itself) fails the fit by name: hold it with --fix. --compare-thermal
mgd,hp,linear fits each model and sets their parameters and chi^2/dof side by side, with the
F-test where one nests in another (calculator in fei). The JSON model carries the thermal model
and units as isoberg-table --model reads them; --plot draws P-V with one curve per temperature,
the residuals against P and T, and V0(T) where points at zero pressure exist.

Exit status: 0 done; 1 an output could not be written; 2 bad input; 3 the fit failed (did not
converge, or the data do not resolve a parameter). On failure one line goes to standard error
and nothing to standard output.)help";

struct OptionTexts {
    std::string file;
    std::string eos = "birch-murnaghan";
    std::string order = "3";
    std::string columns;
    std::string scale;
    std::string temperature;
    std::string exclude;
    std::string fix;
    std::string start;
    std::string weights = "sigma";
    std::string esd = "scaled";
    std::string format = "table";
    std::string plot;
    std::string plotSize;
    std::string dpi;
    std::string plotIsotherms;
    bool plotParameters = false;
    std::string bands;
    bool compareOrders = false;
    bool energy = false;
    std::string energyUnit = "eV";
    std::string volumeUnit = "A3";
    std::string atoms;
    std::string thermal;
    std::string compareThermal;
    std::string natoms;
    std::string z;
    std::string tref;
    std::string system;
    std::string axis;
    bool axes = false;
};

// The options a user gave, where their defaults would not tell.
struct GivenOptions {
    bool temperature = false;
    bool weights = false;
    bool esd = false;
    bool energyUnit = false;
    bool volumeUnit = false;
    bool atoms = false;
    bool thermal = false;
    bool compareThermal = false;
    bool natoms = false;
    bool z = false;
    bool tref = false;
};

// Why the program stops without a result: its exit status and the one line to tell.
struct Failure {
    int status;
    std::string message;
};

// "name=value,name=value" into pairs; error names the option.
std::optional<std::vector<std::pair<std::string_view, std::string_view>>>
assignments(std::string_view option, std::string_view text, std::string& error) {
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (const std::string_view item : splitList(text)) {
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == item.size()) {
            error = std::string(option) + ": " + quotedText(item) + " is not name=value";
            return std::nullopt;
        }
        pairs.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    return pairs;
}

std::optional<double> numberOption(std::string_view option, std::string_view text,
                                   std::string& error) {
    const Result<double> value = numberFromText(text);
    if (!value) {
        error = optionProblem(option, value.problem().text);
        return std::nullopt;
    }
    return *value;
}

bool readColumns(const std::string& text, PvReadOptions& options, std::string& error) {
    const auto pairs = assignments("--columns", text, error);
    if (!pairs) {
        return false;
    }
    for (const auto& [name, header] : *pairs) {
        if (const auto cellColumn = cellColumnFromName(name)) {
            options.cells.columnNames.emplace_back(*cellColumn, std::string(header));
            continue;
        }
        const auto column = pvColumnFromName(name);
        if (!column) {
            error = "--columns: unknown column " + quotedText(name) + " (use " +
                    pvColumnNameList() +
                    ", or a cell's a, b, c, alpha, beta, gamma and their sigmas)";
            return false;
        }
        options.columnNames.emplace_back(*column, std::string(header));
    }
    return true;
}

// The columns and the gauge's scale of P-V data.
bool readDataOptions(const OptionTexts& texts, PvReadOptions& options, std::string& error) {
    if (!texts.columns.empty() && !readColumns(texts.columns, options, error)) {
        return false;
    }
    if (!texts.scale.empty()) {
        Result<PressureGauge> gauge = findPressureGauge(texts.scale);
        if (!gauge) {
            error = optionProblem("--scale", gauge.problem().message());
            return false;
        }
        options.gauge = *gauge;
    }
    if (!texts.system.empty()) {
        options.cells.system = crystalSystemFromName(texts.system);
        if (!options.cells.system) {
            error = optionProblem("--system", "unknown crystal system " + quotedText(texts.system) +
                                                  " (use cubic, tetragonal, hexagonal, trigonal, "
                                                  "orthorhombic, monoclinic or triclinic)");
            return false;
        }
    }
    return true;
}

bool readExclude(const std::string& text, PvReadOptions& options, std::string& error) {
    for (const std::string_view item : splitList(text)) {
        std::size_t row = 0;
        const auto result = std::from_chars(item.data(), item.data() + item.size(), row);
        if (result.ec != std::errc{} || result.ptr != item.data() + item.size() || row == 0) {
            error = "--exclude: " + quotedText(item) + " is not a row number (1 for the first row)";
            return false;
        }
        options.excludedRows.push_back(row);
    }
    return true;
}

// The value of one parameter that --fix or --start names (`named` says whether one of them
// named it before): refused when named twice, when the order implies it, or when the text is
// not a number it can take.
std::optional<double> namedParameterValue(std::string_view option, Parameter parameter,
                                          std::string_view valueText, EosType type, EosOrder order,
                                          bool& named, std::string& error) {
    if (named) {
        error = optionProblem(option, std::string(parameterLabel(parameter)) +
                                          " is given twice (in --fix and --start together, "
                                          "or repeated)");
        return std::nullopt;
    }
    named = true;
    if (const auto problem = impliedValueProblem(parameter, type, order)) {
        error = optionProblem(option, problem->text);
        return std::nullopt;
    }
    const auto value = numberOption(option, valueText, error);
    if (!value) {
        return std::nullopt;
    }
    if (const auto problem = parameterValueProblem(parameter, *value, type, order)) {
        error = optionProblem(option, *problem);
        return std::nullopt;
    }
    return value;
}

// --fix and --start into the parameter choices of the settings: the parameters `nameable`
// (the kind's); `given` records which were named, for a second option's repeats.
bool readParameterValues(std::string_view option, const std::string& text, bool hold,
                         const std::vector<Parameter>& nameable, FitSettings& settings,
                         std::array<bool, parameterCount>& given, std::string& error) {
    const auto pairs = assignments(option, text, error);
    if (!pairs) {
        return false;
    }
    for (const auto& [name, valueText] : *pairs) {
        const auto parameter = parameterFromName(name);
        if (!parameter ||
            std::find(nameable.begin(), nameable.end(), *parameter) == nameable.end()) {
            error = optionProblem(option, unknownParameterText(name, nameable));
            return false;
        }
        const std::size_t index = indexOf(*parameter);
        const auto value = namedParameterValue(option, *parameter, valueText, settings.eosType,
                                               settings.eosOrder, given[index], error);
        if (!value) {
            return false;
        }
        settings.parameters[index] = {!hold, *value};
    }
    return true;
}

// --fix then --start, for the parameters a kind (with any of `thermal`) may be given.
bool readParameterOptions(const OptionTexts& texts, FitKind kind,
                          const std::vector<ThermalKind>& thermal, FitSettings& settings,
                          std::string& error) {
    const std::vector<Parameter> nameable = nameableParametersOf(kind, settings, thermal);
    std::array<bool, parameterCount> given{};
    return (texts.fix.empty() ||
            readParameterValues("--fix", texts.fix, true, nameable, settings, given, error)) &&
           (texts.start.empty() ||
            readParameterValues("--start", texts.start, false, nameable, settings, given, error));
}

// --weights and --esd.
bool readWeighting(const OptionTexts& texts, FitSettings& settings, std::string& error) {
    Weighting& weighting = settings.weighting;
    EsdScaling& scaling = settings.esdScaling;
    if (texts.weights == "sigma") {
        weighting = Weighting::Sigma;
    } else if (texts.weights == "none") {
        weighting = Weighting::None;
    } else {
        error = "--weights: " + quotedText(texts.weights) + " is not sigma or none";
        return false;
    }
    if (texts.esd == "scaled") {
        scaling = EsdScaling::Scaled;
    } else if (texts.esd == "unscaled") {
        scaling = EsdScaling::Unscaled;
    } else {
        error = "--esd: " + quotedText(texts.esd) + " is not scaled or unscaled";
        return false;
    }
    return true;
}

// What --format asks for: a report in one of the library's formats, or the points alone as one
// CSV table.
struct OutputFormat {
    ReportFormat report = ReportFormat::Table;
    bool points = false;
};

constexpr std::string_view pointsFormatName = "csv-points";

std::optional<OutputFormat> readFormat(const std::string& text, std::string& error) {
    if (text == "table") {
        return OutputFormat{ReportFormat::Table};
    }
    if (text == "csv") {
        return OutputFormat{ReportFormat::Csv};
    }
    if (text == "json") {
        return OutputFormat{ReportFormat::Json};
    }
    if (text == pointsFormatName) {
        return OutputFormat{ReportFormat::Csv, true};
    }
    error = "--format: unknown format " + quotedText(text) + " (use table, csv, json or " +
            std::string(pointsFormatName) + ")";
    return std::nullopt;
}

// The one line of a P-V data file that does not read.
std::string readProblemText(const std::string& file, const PvReadError& readError) {
    return placeOfProblem(file, readError) + ": " + readError.message +
           (readError.columnMissing ? "; --columns maps other names" : "") +
           (readError.scaleMissing ? "; --scale NAME gives it" : "") +
           (readError.temperaturesMixed ? ": give --thermal MODEL to fit them all over "
                                          "temperature, or --temperature T to fit the rows at T"
                                        : "");
}

bool plotNameIsKnown(const std::string& file) {
    const std::string_view name(file);
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               std::equal(suffix.rbegin(), suffix.rend(), name.rbegin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
               });
    };
    return endsWith(".pdf") || endsWith(".png") || endsWith(".svg");
}

// What the plot options ask for: the page in millimetres (0: the page's own size), a PNG's
// dots per inch, the parameters on the plot, the isotherms' temperatures.
struct PlotChoice {
    double widthMm = 0.0;
    double heightMm = 0.0;
    double dpi = 192.0;
    bool parameters = false;
    std::vector<double> isotherms;
    std::optional<double> bands;
};

// The plot options read, or nothing with the reason; each needs --plot.
std::optional<PlotChoice> plotChoiceOf(const OptionTexts& texts, std::string& error) {
    PlotChoice choice;
    choice.parameters = texts.plotParameters;
    const auto number = [&error](std::string_view option, std::string_view text, double lowest,
                                 double highest) -> std::optional<double> {
        const auto value = parseNumber(text);
        if (!value || !(*value >= lowest && *value <= highest)) {
            error = std::string(option) + ": " + quotedText(text) + " is not a number from " +
                    shortestText(lowest) + " to " + shortestText(highest);
            return std::nullopt;
        }
        return value;
    };
    for (const auto& [given, name] :
         {std::pair{!texts.plotSize.empty(), "--plot-size"}, std::pair{!texts.dpi.empty(), "--dpi"},
          std::pair{!texts.plotIsotherms.empty(), "--plot-isotherms"},
          std::pair{texts.plotParameters, "--plot-parameters"},
          std::pair{!texts.bands.empty(), "--bands"}}) {
        if (given && texts.plot.empty()) {
            error = std::string(name) + ": only with --plot FILE";
            return std::nullopt;
        }
    }
    if (!texts.bands.empty()) {
        const auto confidence = parseNumber(texts.bands);
        if (!confidence || !(*confidence > 0.0 && *confidence < 100.0)) {
            error = "--bands: " + quotedText(texts.bands) +
                    " is not a confidence in per cent, above 0 and below 100";
            return std::nullopt;
        }
        choice.bands = *confidence;
    }
    if (!texts.plotSize.empty()) {
        const std::size_t by = texts.plotSize.find_first_of("xX");
        if (by == std::string::npos) {
            error = "--plot-size: " + quotedText(texts.plotSize) +
                    " is not WIDTHxHEIGHT in millimetres, such as 160x120";
            return std::nullopt;
        }
        const auto width =
            number("--plot-size", std::string_view(texts.plotSize).substr(0, by), 10.0, 2000.0);
        const auto height =
            width ? number("--plot-size", std::string_view(texts.plotSize).substr(by + 1), 10.0,
                           2000.0)
                  : std::nullopt;
        if (!height) {
            return std::nullopt;
        }
        choice.widthMm = *width;
        choice.heightMm = *height;
    }
    if (!texts.dpi.empty()) {
        const auto dpi = number("--dpi", texts.dpi, 10.0, 2400.0);
        if (!dpi) {
            return std::nullopt;
        }
        choice.dpi = *dpi;
    }
    for (const std::string_view item : texts.plotIsotherms.empty()
                                           ? std::vector<std::string_view>{}
                                           : splitList(texts.plotIsotherms)) {
        const auto T = number("--plot-isotherms", item, 1.0, 100000.0);
        if (!T) {
            return std::nullopt;
        }
        choice.isotherms.push_back(*T);
    }
    return choice;
}

#if defined(ISOBERG_FIT_PLOTS)
// The page and labels the plot options ask for.
PageFormat pageFormatOf(const PlotChoice& choice) {
    return {choice.widthMm, choice.heightMm, choice.dpi};
}

PlotLabels plotLabelsOf(const PvData& data, const PlotChoice& choice) {
    PlotLabels labels = plotLabelsOf(data);
    labels.parameters = choice.parameters;
    labels.isotherms = choice.isotherms;
    labels.bandConfidence = choice.bands;
    return labels;
}

// Draws a page of plots into a file: draw(problem) exports it, with a QApplication on Qt's
// offscreen platform, so that no display is needed.
template <class Draw> bool writePlotFile(Draw draw, std::string& error) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt's notes (a missing runtime directory, fonts) are not this program's messages.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int argc = 1;
    char programText[] = "isoberg-fit";
    char* argv[] = {programText, nullptr};
    const QApplication application(argc, argv);
    QString problem;
    if (!draw(problem)) {
        error = "--plot: " + problem.toStdString();
        return false;
    }
    return true;
}

bool writePlot(const FitResult& fit, const PvData& data, const OptionTexts& texts,
               std::string& error) {
    const PlotChoice choice = plotChoiceOf(texts, error).value_or(PlotChoice{});
    return writePlotFile(
        [&](QString& problem) {
            return exportFitPage(fit, plotLabelsOf(data, choice),
                                 QString::fromStdString(texts.plot), problem, pageFormatOf(choice));
        },
        error);
}

constexpr bool canPlot = true;
#else
// A build without Qt fits and reports, but has nothing to draw with: --plot is refused before
// anything is read.
bool writePlot(const FitResult&, const PvData&, const OptionTexts&, std::string&) {
    return false;
}

constexpr bool canPlot = false;
#endif

// A failed fit in this program's words: the library's reason, and what to do about it here.
Failure failureOf(const FitOutcome& fit) {
    std::string message = fit.message();
    switch (fit.remedy()) {
    case FitRemedy::OtherStart:
        message += "; try other --start values";
        break;
    case FitRemedy::HoldParameter:
        message += "; hold it with --fix " +
                   std::string(
                       parameterInfo(fit.unresolvedParameter().value_or(Parameter::Kpp0)).keyword) +
                   "=VALUE or refine fewer parameters";
        break;
    case FitRemedy::SigmasOrUnweighted:
        message += " (give its sigmas, leave it out with --exclude, or fit with --weights none)";
        break;
    case FitRemedy::CheckData:
    case FitRemedy::None:
        break;
    }
    return {fit.badInput() ? cli::exitBadInput : cli::exitFailed, message};
}

// The rows of FILE (or standard input) through a reader of its text; the reader's problem
// with its place in the file.
template <class ReadRows>
auto readDataFile(const std::string& file, std::istream& in, std::string& error,
                  ReadRows readRows) {
    std::string text;
    TableReadError readError;
    decltype(readRows(std::string_view{}, readError)) data;
    if (auto reason = cli::readFileOrInput(file, in, text)) {
        error = std::move(*reason);
        return data;
    }
    data = readRows(text, readError);
    if (!data) {
        error = readProblemText(file, readError);
    }
    return data;
}

// The P-V data of a file, and with --axis the cube of the cell's edge or spacing in V.
std::optional<PvData> readPvDataFile(const OptionTexts& texts, const PvReadOptions& readOptions,
                                     std::istream& in, std::string& error) {
    auto data =
        readDataFile(texts.file, in, error, [&](std::string_view text, TableReadError& problem) {
            return readPvData(text, readOptions, problem);
        });
    if (!data || texts.axis.empty()) {
        return data;
    }
    const Result<AxialQuantity> quantity = axialQuantityNamed(texts.axis);
    Result<PvData> axial = quantity ? axialDataOf(*data, *quantity) : quantity.problem();
    if (!axial) {
        error = optionProblem("--axis", axial.problem().text);
        return std::nullopt;
    }
    return std::move(*axial);
}

// The end of every fit: its plot when asked (which names the fit that failed), the warnings
// on standard error and the report on standard output.
template <class WritePlot>
std::optional<Failure> finishFit(const std::string& plot, const FitOutcome& fit,
                                 const std::string& which, WritePlot writePlot,
                                 const std::ostringstream& report, std::ostream& out,
                                 std::ostream& err) {
    if (!plot.empty()) {
        if (!fit.converged()) {
            const Failure failure = failureOf(fit);
            return Failure{failure.status,
                           "--plot: the fit " + which + " failed: " + failure.message};
        }
        std::string error;
        if (!writePlot(error)) {
            return Failure{cli::exitOutputFailed, error};
        }
    }
    for (const std::string& warning : fit.warnings()) {
        err << programName << ": warning: " << warning << '\n';
    }
    out << report.str();
    out.flush();
    if (!out) {
        return Failure{cli::exitOutputFailed, "cannot write standard output"};
    }
    return std::nullopt;
}

#if defined(ISOBERG_FIT_PLOTS)
bool writeEnergyPlot(const EnergyFitResult& fit, const EnergyData& data, const EnergyBasis& basis,
                     const OptionTexts& texts, std::string& error) {
    const PlotChoice choice = plotChoiceOf(texts, error).value_or(PlotChoice{});
    return writePlotFile(
        [&](QString& problem) {
            return exportEnergyFitPage(fit, data, basis, QString::fromStdString(texts.plot),
                                       problem, pageFormatOf(choice));
        },
        error);
}
#else
bool writeEnergyPlot(const EnergyFitResult&, const EnergyData&, const EnergyBasis&,
                     const OptionTexts&, std::string&) {
    return false;
}
#endif

// The energy-volume fit: its data, the fit and its report.
std::optional<Failure> runEnergy(const OptionTexts& texts, const FitSettings& settings,
                                 std::optional<double> atoms, OutputFormat format, std::istream& in,
                                 std::ostream& out, std::ostream& err) {
    std::string error;
    const auto bad = [&]() { return Failure{cli::exitBadInput, error}; };
    EnergyReadOptions readOptions;
    if (!texts.columns.empty()) {
        const auto pairs = assignments("--columns", texts.columns, error);
        if (!pairs) {
            return bad();
        }
        for (const auto& [name, header] : *pairs) {
            const auto column = energyColumnFromName(name);
            if (!column) {
                error = "--columns: unknown column " + quotedText(name) + " (use V, E, sigE, use)";
                return bad();
            }
            readOptions.columnNames.emplace_back(*column, std::string(header));
        }
    }
    if (!texts.exclude.empty()) {
        PvReadOptions rows;
        if (!readExclude(texts.exclude, rows, error)) {
            return bad();
        }
        readOptions.excludedRows = rows.excludedRows;
    }
    const auto data =
        readDataFile(texts.file, in, error, [&](std::string_view text, TableReadError& problem) {
            return readEnergyData(text, readOptions, problem);
        });
    if (!data) {
        return bad();
    }
    if (atoms && data->atoms && *atoms != *data->atoms) {
        error = "--atoms " + shortestText(*atoms) +
                " disagrees with the file's comment \"atoms: " + shortestText(*data->atoms) + "\"";
        return bad();
    }
    EnergyBasis basis;
    basis.options = energyFitOptionsOf(settings);
    basis.perAtom = data->perAtom;
    basis.atoms = atoms ? atoms : data->atoms;

    const auto [points, rows] = usedEnergyPoints(*data);
    const FitOutcome outcome = fitEnergyPoints(settings, points);
    const auto& fit = std::get<EnergyFitResult>(outcome.result);
    std::ostringstream report;
    if (texts.compareOrders) {
        const std::vector<EnergyOrderFit> fits = compareEnergyOrders(points, basis.options);
        if (std::none_of(fits.begin(), fits.end(),
                         [](const EnergyOrderFit& line) { return line.fit.converged(); })) {
            return failureOf({fits.front().fit});
        }
        writeEnergyOrderComparison(fits, basis, format.report, report);
    } else if (!outcome.converged()) {
        return failureOf(outcome);
    } else if (format.points) {
        writePointsCsv(fit, *data, basis, report);
    } else {
        writeEnergyFitReport(fit, *data, basis, format.report, report);
    }
    return finishFit(
        texts.plot, outcome, "at order " + texts.order,
        [&](std::string& problem) { return writeEnergyPlot(fit, *data, basis, texts, problem); },
        report, out, err);
}

#if defined(ISOBERG_FIT_PLOTS)
bool writePvtPlot(const PvtFitResult& fit, const PvData& data, const OptionTexts& texts,
                  std::string& error) {
    const PlotChoice choice = plotChoiceOf(texts, error).value_or(PlotChoice{});
    return writePlotFile(
        [&](QString& problem) {
            return exportPvtFitPage(fit, plotLabelsOf(data, choice),
                                    QString::fromStdString(texts.plot), problem,
                                    pageFormatOf(choice));
        },
        error);
}
#else
bool writePvtPlot(const PvtFitResult&, const PvData&, const OptionTexts&, std::string&) {
    return false;
}
#endif

// The option that sets what a problem of a P-V-T model's keyword names; a unit the model
// needs and the command line lacks is required.
std::string pvtProblemText(const ThermalProblem& problem, ThermalKind kind,
                           const GivenOptions& given) {
    if ((problem.parameter == "natoms" && !given.natoms) ||
        (problem.parameter == "z" && !given.z)) {
        return *cli::missingUnitProblem(problem.parameter, kind);
    }
    for (const auto& [keyword, option] :
         {std::pair{"natoms", "--natoms"}, std::pair{"z", "--z"},
          std::pair{"volume_unit", "--volume-unit"}, std::pair{"tref", "--tref"}}) {
        if (problem.parameter == keyword) {
            return optionProblem(option, problem.message);
        }
    }
    return optionProblem(problem.parameter, problem.message);
}

// A positive number option: --natoms, --z, --tref.
bool readPositive(std::string_view option, const std::string& text, std::string_view what,
                  double& value, std::string& error) {
    const auto number = numberOption(option, text, error);
    if (!number) {
        return false;
    }
    if (!(*number > 0.0 && std::isfinite(*number))) {
        error = optionProblem(option,
                              std::string(what) + " must be above 0, not " + shortestText(*number));
        return false;
    }
    value = *number;
    return true;
}

// "mgd,hp" into thermal kinds.
bool readThermalKinds(std::string_view option, const std::string& text,
                      std::vector<ThermalKind>& kinds, std::string& error) {
    for (const std::string_view name : splitList(text)) {
        const auto kind = thermalKindFromName(name);
        if (!kind) {
            error = optionProblem(option, "unknown thermal model " + quotedText(name) + " (use " +
                                              thermalKindNameList() + ")");
            return false;
        }
        kinds.push_back(*kind);
    }
    return true;
}

#if defined(ISOBERG_FIT_PLOTS)
bool writeAxesPlot(const AxesFit& axes, const PvData& data, const OptionTexts& texts,
                   std::string& error) {
    const PlotChoice choice = plotChoiceOf(texts, error).value_or(PlotChoice{});
    return writePlotFile(
        [&](QString& problem) {
            return exportAxesPage(axes, plotLabelsOf(data, choice),
                                  QString::fromStdString(texts.plot), problem,
                                  pageFormatOf(choice));
        },
        error);
}
#else
bool writeAxesPlot(const AxesFit&, const PvData&, const OptionTexts&, std::string&) {
    return false;
}
#endif

// Why --axes cannot be run on these data with these options, or nothing.
std::optional<std::string> axesProblem(const OptionTexts& texts, const PvData& data,
                                       OutputFormat format) {
    if (!data.cells) {
        return "--axes: the file has no cell columns (a, b, c, alpha, beta, gamma)";
    }
    if (!texts.axis.empty() || texts.compareOrders || !texts.compareThermal.empty() ||
        format.points || format.report == ReportFormat::Csv) {
        return "--axes: one table of every axis, in text or JSON: not with --axis, "
               "--compare-orders, --compare-thermal or CSV";
    }
    if (!texts.bands.empty() || texts.plotParameters) {
        return "--axes: the plot of every axis draws neither --bands nor --plot-parameters";
    }
    return std::nullopt;
}

// --axes: the volume and every free edge of the cells fitted alike, in one report, and their
// plot with --plot.
std::optional<Failure> runAxes(const OptionTexts& texts, const PvData& data, FitKind kind,
                               const FitSettings& settings, ReportFormat format, std::ostream& out,
                               std::ostream& err) {
    const AxesFit axes = fitEveryAxis(kind, settings, data);
    if (!axes.problem.empty()) {
        return Failure{cli::exitBadInput, optionProblem("--axes", axes.problem)};
    }
    if (axes.failed) {
        const Failure failure =
            axes.fits.empty() ? failureOf({axes.pvtFits.back()}) : failureOf({axes.fits.back()});
        return Failure{failure.status, "--axes: the fit of " + axes.nameOf(*axes.failed) +
                                           " failed: " + failure.message};
    }
    if (std::string error; !texts.plot.empty() && !writeAxesPlot(axes, data, texts, error)) {
        return Failure{cli::exitOutputFailed, error};
    }
    for (const std::string& warning : axes.warnings) {
        err << programName << ": warning: " << warning << '\n';
    }
    writeAxesReport(axes.rows, data, format, out);
    out.flush();
    if (!out) {
        return Failure{cli::exitOutputFailed, "cannot write standard output"};
    }
    return std::nullopt;
}

// The option of each choice a kind may refuse, and whether it is given.
struct ChoiceOption {
    FitChoice choice;
    std::string_view option;
    bool given;
};

// Why an option given is not for the kind of fit, or nothing.
std::optional<std::string> refusedOption(FitKind kind, const OptionTexts& texts,
                                         const GivenOptions& given) {
    const std::array options{
        ChoiceOption{FitChoice::Energies, "--energy", texts.energy},
        ChoiceOption{FitChoice::Thermal, "--thermal", given.thermal},
        ChoiceOption{FitChoice::CompareThermal, "--compare-thermal", given.compareThermal},
        ChoiceOption{FitChoice::Temperature, "--temperature", given.temperature},
        ChoiceOption{FitChoice::Weights, "--weights", given.weights},
        ChoiceOption{FitChoice::EsdScaling, "--esd", given.esd},
        ChoiceOption{FitChoice::Gauge, "--scale", !texts.scale.empty()},
        ChoiceOption{FitChoice::CrystalSystem, "--system", !texts.system.empty()},
        ChoiceOption{FitChoice::Axis, "--axis", !texts.axis.empty()},
        ChoiceOption{FitChoice::EveryAxis, "--axes", texts.axes},
        ChoiceOption{FitChoice::AtomsPerFormulaUnit, "--natoms", given.natoms},
        ChoiceOption{FitChoice::Z, "--z", given.z},
        ChoiceOption{FitChoice::Tref, "--tref", given.tref},
        ChoiceOption{FitChoice::VolumeUnit, "--volume-unit", given.volumeUnit},
        ChoiceOption{FitChoice::EnergyUnit, "--energy-unit", given.energyUnit},
        ChoiceOption{FitChoice::CellAtoms, "--atoms", given.atoms},
        ChoiceOption{FitChoice::CompareOrders, "--compare-orders", texts.compareOrders},
        ChoiceOption{FitChoice::Bands, "--bands", !texts.bands.empty()},
    };
    const auto optionOf = [&](FitChoice choice) -> const ChoiceOption& {
        return *std::find_if(options.begin(), options.end(),
                             [&](const ChoiceOption& option) { return option.choice == choice; });
    };
    const FitRefusal* refusal =
        refusalOf(kind, [&](FitChoice choice) { return optionOf(choice).given; });
    if (refusal == nullptr) {
        return std::nullopt;
    }
    return std::string(optionOf(refusal->choice).option) + ": " +
           refusalText(*refusal, refusal->instead ? optionOf(*refusal->instead).option : "");
}

// The options of a fit over temperature: its thermal models (one, or several to compare), the
// units of the thermal pressure and Tref.
bool readThermalOptions(const OptionTexts& texts, const GivenOptions& given, FitSettings& settings,
                        std::vector<ThermalKind>& kinds, std::string& error) {
    if (given.thermal && given.compareThermal) {
        error = "--compare-thermal: give the thermal models to compare there, without --thermal";
        return false;
    }
    if (!readThermalKinds(given.thermal ? "--thermal" : "--compare-thermal",
                          given.thermal ? texts.thermal : texts.compareThermal, kinds, error)) {
        return false;
    }
    if (given.thermal && kinds.size() != 1) {
        error = "--thermal: one thermal model (--compare-thermal compares several)";
        return false;
    }
    settings.thermal = kinds.front();
    if (given.volumeUnit) {
        settings.units.volume = volumeUnitFromName(texts.volumeUnit);
        if (!settings.units.volume) {
            error = "--volume-unit: " + quotedText(texts.volumeUnit) +
                    " is not a unit of volume (use A3, bohr3 or cm3/mol)";
            return false;
        }
        settings.units.pressure = PressureUnit::GPa;
    }
    if ((given.natoms && !readPositive("--natoms", texts.natoms, "the atoms per formula unit",
                                       settings.units.atomsPerFormulaUnit, error)) ||
        (given.z && !readPositive("--z", texts.z, "Z, the formula units per cell,",
                                  settings.units.Z, error))) {
        return false;
    }
    if (given.tref) {
        double tref = 0.0;
        if (!readPositive("--tref", texts.tref, "Tref", tref, error)) {
            return false;
        }
        settings.tref = tref;
    }
    return true;
}

// The units of energy-volume points and the atoms of their cell.
bool readEnergyOptions(const OptionTexts& texts, const GivenOptions& given, FitSettings& settings,
                       std::optional<double>& atoms, std::string& error) {
    const auto energyUnit = energyUnitFromName(texts.energyUnit);
    if (!energyUnit) {
        error = "--energy-unit: " + quotedText(texts.energyUnit) +
                " is not a unit of energy (use eV, Ry, Ha or kJ/mol)";
        return false;
    }
    settings.energyUnit = *energyUnit;
    const auto volumeUnit = volumeUnitFromName(texts.volumeUnit);
    if (!volumeUnit) {
        error = "--volume-unit: " + quotedText(texts.volumeUnit) +
                " is not a unit of volume (use A3, bohr3 or cm3/mol)";
        return false;
    }
    settings.volumeUnit = *volumeUnit;
    if (given.atoms) {
        const auto value = parseNumber(texts.atoms);
        if (!value || !(*value >= 1.0) || std::floor(*value) != *value) {
            error = "--atoms: " + quotedText(texts.atoms) + " is not a whole number above 0";
            return false;
        }
        atoms = *value;
    }
    return true;
}

// A fit of measured points, isothermal or over temperature: the data, the fit (or every axis,
// or a comparison of orders or thermal models) and its report.
std::optional<Failure> runMeasured(const OptionTexts& texts, FitKind kind,
                                   const FitSettings& settings,
                                   const std::vector<ThermalKind>& compared, OutputFormat format,
                                   std::istream& in, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto bad = [&]() { return Failure{cli::exitBadInput, error}; };
    const bool everyTemperature = fitKindInfo(kind).everyTemperature;
    PvReadOptions readOptions;
    readOptions.allTemperatures = everyTemperature;
    readOptions.temperature = settings.temperature;
    if (!readDataOptions(texts, readOptions, error) ||
        (!texts.exclude.empty() && !readExclude(texts.exclude, readOptions, error))) {
        return bad();
    }
    const std::optional<PvData> data = readPvDataFile(texts, readOptions, in, error);
    if (!data) {
        return bad();
    }
    if (everyTemperature && !data->hasT) {
        error = placeOfProblem(texts.file, {}) +
                ": no T column: a fit over temperature needs each point's temperature";
        return bad();
    }
    if (texts.axes) {
        if (const auto problem = axesProblem(texts, *data, format)) {
            return Failure{cli::exitBadInput, *problem};
        }
        return runAxes(texts, *data, kind, settings, format.report, out, err);
    }

    const FitOutcome outcome = fitMeasuredPoints(kind, settings, *data);
    const auto* isotherm = std::get_if<FitResult>(&outcome.result);
    const auto* pvt = std::get_if<PvtFitResult>(&outcome.result);
    std::ostringstream report;
    if (texts.compareOrders) {
        const std::vector<OrderFit> fits = compareOrders(*data, fitOptionsOf(settings, *data));
        if (std::none_of(fits.begin(), fits.end(),
                         [](const OrderFit& line) { return line.fit.converged(); })) {
            return failureOf({fits.front().fit});
        }
        writeOrderComparison(fits, format.report, report);
    } else if (!texts.compareThermal.empty()) {
        const std::vector<ThermalModelFit> fits =
            compareThermalModels(*data, pvtFitOptionsOf(settings), compared);
        if (std::none_of(fits.begin(), fits.end(),
                         [](const ThermalModelFit& line) { return line.fit.converged(); })) {
            return failureOf({fits.front().fit});
        }
        writeThermalComparison(fits, format.report, report);
    } else if (!outcome.converged()) {
        return failureOf(outcome);
    } else if (format.points) {
        isotherm != nullptr ? writePointsCsv(*isotherm, *data, report)
                            : writePointsCsv(*pvt, *data, report);
    } else {
        isotherm != nullptr ? writeFitReport(*isotherm, *data, format.report, report)
                            : writePvtFitReport(*pvt, *data, format.report, report);
    }
    return finishFit(
        texts.plot, outcome,
        kind == FitKind::OverTemperature
            ? "with " + std::string(thermalKindInfo(settings.thermal).name)
            : "at order " + texts.order,
        [&](std::string& problem) {
            return isotherm != nullptr ? writePlot(*isotherm, *data, texts, problem)
                                       : writePvtPlot(*pvt, *data, texts, problem);
        },
        report, out, err);
}

std::optional<Failure> run(const OptionTexts& texts, const GivenOptions& given, std::istream& in,
                           std::ostream& out, std::ostream& err) {
    std::string error;
    const auto bad = [&]() { return Failure{cli::exitBadInput, error}; };
    FitSettings settings;
    const Result<EosType> type = eosTypeFromText(texts.eos);
    if (!type) {
        error = optionProblem("--eos", type.problem().text);
        return bad();
    }
    settings.eosType = *type;
    Result<EosOrder> order = eosOrderFromText(texts.order);
    if (order) {
        order = offeredOrder(settings.eosType, *order);
    }
    if (!order) {
        error = optionProblem("--order", order.problem().text);
        return bad();
    }
    settings.eosOrder = *order;
    const auto format = readFormat(texts.format, error);
    if (!format) {
        return bad();
    }
    if (format->points && (texts.compareOrders || given.compareThermal)) {
        error = "--format: " + std::string(pointsFormatName) + " is the points of one fit; " +
                (texts.compareOrders ? "--compare-orders" : "--compare-thermal") +
                " has none (use --format csv)";
        return bad();
    }
    if (!texts.plot.empty() && !canPlot) {
        error = "--plot: plots need the Qt build of isoberg-fit";
        return bad();
    }
    if (!texts.plot.empty() && !plotNameIsKnown(texts.plot)) {
        error = "--plot: " + quotedText(texts.plot) + " does not end in .pdf, .png or .svg";
        return bad();
    }
    if (!plotChoiceOf(texts, error)) {
        return bad();
    }
    if (!texts.plotIsotherms.empty() && !given.thermal) {
        error = "--plot-isotherms: only for a fit over temperature (give --thermal)";
        return bad();
    }

    const FitKind kind = fitKindOf(texts.energy, given.thermal || given.compareThermal);
    if (const auto refusal = refusedOption(kind, texts, given)) {
        return Failure{cli::exitBadInput, *refusal};
    }
    std::vector<ThermalKind> compared;
    std::optional<double> atoms;
    if ((kind == FitKind::OverTemperature &&
         !readThermalOptions(texts, given, settings, compared, error)) ||
        (kind == FitKind::EnergyVolume &&
         !readEnergyOptions(texts, given, settings, atoms, error))) {
        return bad();
    }
    if (given.temperature) {
        const auto T = numberOption("--temperature", texts.temperature, error);
        if (!T) {
            return bad();
        }
        settings.temperature = *T;
    }
    if (!readParameterOptions(texts, kind, compared, settings, error) ||
        !readWeighting(texts, settings, error)) {
        return bad();
    }
    for (const ThermalKind model : compared) {
        FitSettings withModel = settings;
        withModel.thermal = model;
        if (const auto problem = settingsProblem(kind, withModel)) {
            error = pvtProblemText(*problem, model, given);
            return bad();
        }
    }
    if (fitKindInfo(kind).energies) {
        return runEnergy(texts, settings, atoms, *format, in, out, err);
    }
    return runMeasured(texts, kind, settings, compared, *format, in, out, err);
}

} // namespace

int runFitCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    cli::CommandFrame frame(
        programName,
        "isoberg-fit: fits an equation of state to measured "
        "pressure-volume(-temperature) data, or its energy to computed energy-volume "
        "points, with esd's, covariance, residuals and plots.",
        ISOBERG_FIT_VERSION, std::string(helpFooter));
    CLI::App& app = frame.app();
    OptionTexts texts;
    app.add_option("FILE", texts.file, "Data file, or - for standard input")
        ->required()
        ->type_name("FILE");
    app.add_option("--eos", texts.eos, "EoS: " + eosNameList() + " (" + eosShortNameList() + ")")
        ->type_name("NAME")
        ->capture_default_str();
    app.add_option("--order", texts.order, "Truncation order: 2, 3 or 4")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--columns", texts.columns, "Header names of columns: P=press,V=vol,...")
        ->type_name("MAP");
    app.add_option("--system", texts.system,
                   "Crystal system of the cell columns: cubic, tetragonal, hexagonal, trigonal, "
                   "orthorhombic, monoclinic, triclinic")
        ->type_name("NAME");
    app.add_option("--axis", texts.axis,
                   "Fit the cube of this edge of the cells (a, b, c) or spacing d(hkl) in the "
                   "place of V: the axial equation of state")
        ->type_name("AXIS");
    app.add_option("--scale", texts.scale,
                   "Pressures from the gauge column with this scale: " +
                       alternativesText(pressureGaugeNames()))
        ->type_name("NAME");
    CLI::Option* const temperature =
        app.add_option("--temperature", texts.temperature, "Fit the rows at this temperature")
            ->type_name("T");
    app.add_flag("--energy", texts.energy, "FILE holds energies and volumes: fit E(V)");
    CLI::Option* const energyUnit =
        app.add_option("--energy-unit", texts.energyUnit, "Energies in eV, Ry, Ha or kJ/mol")
            ->type_name("UNIT")
            ->capture_default_str();
    CLI::Option* const volumeUnit =
        app.add_option("--volume-unit", texts.volumeUnit,
                       "Volumes of energy data or a thermal model: A3, bohr3, cm3/mol")
            ->type_name("UNIT")
            ->capture_default_str();
    CLI::Option* const atoms =
        app.add_option("--atoms", texts.atoms, "Atoms in the cell of energy data")->type_name("N");
    CLI::Option* const thermal =
        app.add_option("--thermal", texts.thermal,
                       "Fit over temperature with this thermal model: " + thermalKindNameList())
            ->type_name("MODEL");
    CLI::Option* const compareThermal =
        app.add_option("--compare-thermal", texts.compareThermal,
                       "Fit over temperature with each of these thermal models: mgd,hp,...")
            ->type_name("MODELS");
    CLI::Option* const natoms =
        app.add_option("--natoms", texts.natoms, "Atoms per formula unit (thermal pressure)")
            ->type_name("N");
    CLI::Option* const z =
        app.add_option("--z", texts.z, "Formula units per cell (thermal pressure, A3 or bohr3)")
            ->type_name("Z");
    CLI::Option* const tref =
        app.add_option("--tref", texts.tref,
                       "Reference temperature of a fit over temperature (lowest of the data)")
            ->type_name("T");
    app.add_option("--exclude", texts.exclude, "Leave out data rows: 3,7")->type_name("ROWS");
    app.add_option("--fix", texts.fix, "Hold parameters: kp0=4,...")->type_name("VALUES");
    app.add_option("--start", texts.start, "Starting values: v0=74,k0=160,...")
        ->type_name("VALUES");
    CLI::Option* const weights =
        app.add_option("--weights", texts.weights, "Weighting: sigma or none")
            ->type_name("HOW")
            ->capture_default_str();
    CLI::Option* const esd =
        app.add_option("--esd", texts.esd, "Esd's: scaled (by chi^2/dof) or unscaled")
            ->type_name("HOW")
            ->capture_default_str();
    app.add_flag("--compare-orders", texts.compareOrders,
                 "Fit every order of the form, with the F-test");
    app.add_flag("--axes", texts.axes,
                 "Fit every free edge of the cells and the volume, in one table");
    app.add_option("--format", texts.format, "Output: table, csv, json or csv-points")
        ->type_name("FORMAT")
        ->capture_default_str();
    app.add_option("--plot", texts.plot, "Write the plots to FILE.pdf, .png or .svg")
        ->type_name("FILE");
    app.add_option("--plot-size", texts.plotSize,
                   "The plots' page in millimetres, WIDTHxHEIGHT (160x120)")
        ->type_name("WxH");
    app.add_option("--dpi", texts.dpi, "A PNG plot's dots per inch (default 192)")->type_name("N");
    app.add_option("--bands", texts.bands,
                   "With --plot: a band of this confidence (per cent) about the fitted P-V curves, "
                   "from the covariance of the parameters")
        ->type_name("PERCENT");
    app.add_flag("--plot-parameters", texts.plotParameters,
                 "Write the fitted parameters on the plot as value(esd)");
    app.add_option("--plot-isotherms", texts.plotIsotherms,
                   "The isotherms drawn for a fit over temperature, in K (default: the data's "
                   "temperatures gathered into at most six)")
        ->type_name("T,...");
    frame.collectRepeats();
    if (const auto status =
            frame.parse(argc, argv, out, err, "no data file: give FILE, or - for standard input")) {
        return *status;
    }
    if (const auto problem = frame.extrasProblem("one data file is read")) {
        return frame.fail(err, cli::exitBadInput, *problem);
    }
    // These are read only where their text is not empty: given empty, they would do nothing.
    for (const char* name : {"--columns", "--scale", "--system", "--axis", "--exclude", "--fix",
                             "--start", "--plot", "--plot-size", "--dpi", "--plot-isotherms"}) {
        std::optional<std::string> value;
        if (const auto problem = cli::readOptionValue(*app.get_option(name), name, false, value)) {
            return frame.fail(err, cli::exitBadInput, *problem);
        }
    }
    const GivenOptions given{temperature->count() > 0, weights->count() > 0,
                             esd->count() > 0,         energyUnit->count() > 0,
                             volumeUnit->count() > 0,  atoms->count() > 0,
                             thermal->count() > 0,     compareThermal->count() > 0,
                             natoms->count() > 0,      z->count() > 0,
                             tref->count() > 0};
    if (const auto failure = run(texts, given, in, out, err)) {
        return frame.fail(err, failure->status, failure->message);
    }
    return cli::exitDone;
}

} // namespace isoberg
