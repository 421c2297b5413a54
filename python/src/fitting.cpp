// The module's fits: isoberg.fit for measured pressure-volume points, isoberg.fit_energy and
// isoberg.fit_energy_many for computed energy-volume points. They turn Python's arguments into
// the data and settings of the fit library's kinds of fit exactly as isoberg-fit turns its
// options into them, so the same data and choices give the same numbers bit for bit.

#include "fitting.h"

#include "arrays.h"
#include "model_object.h"
#include "parallel.h"
#include "signature.h"

#include "engine/eos_catalogue.h"
#include "engine/units.h"
#include "fit/energy_fit.h"
#include "fit/eos_fit.h"
#include "fit/fit_kind.h"
#include "fit/fit_report.h"
#include "fit/gauge_pressure.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"
#include "model/model_file.h"
#include "model/model_spec.h"
#include "model/number_text.h"
#include "model/parameters.h"

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace py = pybind11;

namespace isoberg::python {

namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void refuse(std::string_view argument, const std::string& problem) {
    throw py::value_error(std::string(argument) + ": " + problem);
}

std::string reprOf(const py::handle& x) {
    return py::repr(x).cast<std::string>();
}

// --- Arguments ---------------------------------------------------------------------------------

// An argument as a float64 array: anything NumPy takes as numbers (a list, an array, a pandas
// column).
DoubleArray numbersOf(std::string_view argument, const py::handle& x) {
    std::optional<DoubleArray> values = numbersIn(x);
    if (!values) {
        throw py::type_error(std::string(argument) + ": expected an array-like of numbers");
    }
    return std::move(*values);
}

std::vector<double> oneDimensional(std::string_view argument, const DoubleArray& values) {
    if (values.ndim() != 1) {
        refuse(argument, values.ndim() == 0
                             ? "one value a point is needed, not a single number"
                             : "one value a point is needed (a 1-D array), not an array of " +
                                   std::to_string(values.ndim()) + " dimensions");
    }
    return {values.data(), values.data() + values.size()};
}

// One value a point.
std::vector<double> pointValues(std::string_view argument, const py::handle& x) {
    if (x.is_none()) {
        refuse(argument, "one value a point is needed, not None");
    }
    return oneDimensional(argument, numbersOf(argument, x));
}

void checkLength(std::string_view argument, std::size_t size, std::string_view other,
                 std::size_t otherSize) {
    if (size != otherSize) {
        refuse(argument, std::to_string(size) + " values, but " + std::string(other) + " has " +
                             std::to_string(otherSize));
    }
}

// A sigma for each point: none (empty), one number for every point, or one value a point.
std::vector<double> sigmaValues(std::string_view argument, const py::object& x,
                                std::string_view other, std::size_t n) {
    if (x.is_none()) {
        return {};
    }
    const DoubleArray values = numbersOf(argument, x);
    if (values.ndim() == 0) {
        return std::vector<double>(n, *values.data());
    }
    std::vector<double> sigmas = oneDimensional(argument, values);
    checkLength(argument, sigmas.size(), other, n);
    return sigmas;
}

// What the values of an argument must be.
enum class Domain { Finite, Positive, NotNegative };

void checkValues(std::string_view argument, const std::vector<double>& x, Domain domain) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto at = [&] { return shortestText(x[i]) + " (index " + std::to_string(i) + ")"; };
        if (!std::isfinite(x[i])) {
            refuse(argument, "values must be finite numbers, not " + at());
        }
        if (domain == Domain::Positive && !(x[i] > 0.0)) {
            refuse(argument, "values must be above 0, not " + at());
        }
        if (domain == Domain::NotNegative && x[i] < 0.0) {
            refuse(argument, "values must be 0 or above, not " + at());
        }
    }
}

// The temperature of the points: one number, or one value a point that is the same for all.
// Without it the points are at the default Tref, as a data file without a T column.
std::optional<double> temperatureOf(const py::object& temperature, std::string_view other,
                                    std::size_t n) {
    if (temperature.is_none()) {
        return std::nullopt;
    }
    const DoubleArray values = numbersOf("temperature", temperature);
    std::vector<double> T;
    if (values.ndim() == 0) {
        T.push_back(*values.data());
    } else {
        T = oneDimensional("temperature", values);
        checkLength("temperature", T.size(), other, n);
    }
    // Above 0 K, as isoberg-fit reads a temperature.
    checkValues("temperature", T, Domain::Positive);
    for (std::size_t i = 0; i < T.size(); ++i) {
        if (T[i] != T.front()) {
            refuse("temperature", "the points are at more than one temperature (" +
                                      shortestText(T.front()) + " at index 0, " +
                                      shortestText(T[i]) + " at index " + std::to_string(i) +
                                      "): fit each temperature on its own");
        }
    }
    return T.empty() ? std::nullopt : std::optional<double>(T.front());
}

// --- The settings of every kind of fit ---------------------------------------------------------

// This module's keyword for each choice a kind of fit may refuse. The others it never gives:
// energies are isoberg.fit_energy's own points, temperature= is always a column of the points
// (one value for all, or each point's) and never a setting, and the cells' systems, every axis
// at once, comparisons and bands are not the module's.
struct ChoiceKeyword {
    FitChoice choice;
    std::string_view keyword;
};

constexpr std::array choiceKeywords{
    ChoiceKeyword{FitChoice::Thermal, "thermal"},
    ChoiceKeyword{FitChoice::Weights, "weights"},
    ChoiceKeyword{FitChoice::EsdScaling, "esd"},
    ChoiceKeyword{FitChoice::Gauge, "gauge"},
    ChoiceKeyword{FitChoice::Axis, "length"},
    ChoiceKeyword{FitChoice::AtomsPerFormulaUnit, "natoms"},
    ChoiceKeyword{FitChoice::Z, "z"},
    ChoiceKeyword{FitChoice::Tref, "tref"},
    ChoiceKeyword{FitChoice::VolumeUnit, "volume_unit"},
    ChoiceKeyword{FitChoice::EnergyUnit, "energy_unit"},
    ChoiceKeyword{FitChoice::CellAtoms, "atoms"},
};

// The keyword of a choice, or none.
std::string_view keywordOf(FitChoice choice) {
    const auto* const found =
        std::find_if(choiceKeywords.begin(), choiceKeywords.end(),
                     [&](const ChoiceKeyword& row) { return row.choice == choice; });
    return found == choiceKeywords.end() ? std::string_view{} : found->keyword;
}

// A keyword of the call that the kind of fit does not take, refused with the kind's reason.
void refuseChoices(FitKind kind, const Arguments& a) {
    const FitRefusal* const refusal = refusalOf(kind, [&](FitChoice choice) {
        const std::string_view keyword = keywordOf(choice);
        return !keyword.empty() && a.takes(keyword) && a.given(keyword);
    });
    if (refusal != nullptr) {
        const std::string instead =
            refusal->instead ? std::string(keywordOf(*refusal->instead)) + "=..." : "";
        refuse(keywordOf(refusal->choice), refusalText(*refusal, instead));
    }
}

// The form and order, by the rules and in the words of isoberg.Model.
void readForm(const Arguments& a, FitSettings& settings) {
    const Result<EosType> type = eosTypeFromText(textArgument("eos", a["eos"]));
    if (!type) {
        throw py::value_error(type.problem().message());
    }
    std::optional<EosOrder> asked;
    if (const py::object& order = a["order"]; !order.is_none()) {
        // Python's own rule: an order is an integer (True is no order), 2, 3 or 4.
        const std::optional<long> n = wholeNumberOf(order);
        if (!n || *n < lowestOrder || *n > highestOrder) {
            refuse("order", reprOf(order) + " is not 2, 3 or 4");
        }
        asked = static_cast<EosOrder>(*n);
    }
    const Result<EosOrder> offered = offeredOrder(*type, asked);
    if (!offered) {
        throw py::value_error(offered.problem().message());
    }
    settings.eosType = *type;
    settings.eosOrder = *offered;
}

// Over temperature: the thermal model, and the units and Tref its pressure needs, as
// isoberg.Model reads them.
void readThermal(const Arguments& a, FitSettings& settings) {
    const std::string thermal = textArgument("thermal", a["thermal"]);
    const std::optional<ThermalKind> kind = thermalKindFromName(thermal);
    if (!kind) {
        refuse("thermal", "unknown thermal model " + reprOf(py::str(thermal)) + " (use " +
                              thermalKindNameList() + ")");
    }
    settings.thermal = *kind;
    if (a.given("volume_unit")) {
        const std::string unit = textArgument("volume_unit", a["volume_unit"]);
        settings.units.volume = volumeUnitFromName(unit);
        if (!settings.units.volume) {
            refuse("volume_unit", reprOf(py::str(unit)) + " is not one of A3, bohr3 or cm3/mol");
        }
        settings.units.pressure = PressureUnit::GPa;
    }
    for (const auto& [argument, field] : {std::pair{"natoms", &settings.units.atomsPerFormulaUnit},
                                          std::pair{"z", &settings.units.Z}}) {
        if (const std::optional<double> value = optionalNumberArgument(argument, a[argument])) {
            if (!(*value > 0.0 && std::isfinite(*value))) {
                refuse(argument, "must be above 0, not " + shortestText(*value));
            }
            *field = *value;
        }
    }
    settings.tref = optionalNumberArgument("tref", a["tref"]);
}

// A unit by its name, exactly as units.h spells it.
template <typename Unit, std::size_t N, typename Name, typename FromName>
Unit unitOf(std::string_view argument, const py::handle& given, const std::array<Unit, N>& units,
            const Name& nameOf, const FromName& fromName) {
    const std::string text = textArgument(argument, given);
    if (const std::optional<Unit> unit = fromName(text)) {
        return *unit;
    }
    std::vector<std::string> names;
    names.reserve(units.size());
    for (const Unit unit : units) {
        names.emplace_back(nameOf(unit));
    }
    refuse(argument,
           "unknown unit " + reprOf(py::str(text)) + " (use " + alternativesText(names) + ")");
}

// Energy-volume points: their units.
void readEnergyUnits(const Arguments& a, FitSettings& settings) {
    settings.energyUnit =
        unitOf("energy_unit", a["energy_unit"], allEnergyUnits, energyUnitName, energyUnitFromName);
    settings.volumeUnit =
        unitOf("volume_unit", a["volume_unit"], allVolumeUnits, volumeUnitName, volumeUnitFromName);
}

// fix= or start= into the settings' parameter choices, with isoberg-fit's checks of --fix and
// --start: `nameable` are the parameters the kind may be given, `seen` those named before.
void readParameterValues(std::string_view argument, const py::object& given, bool hold,
                         const std::vector<Parameter>& nameable, FitSettings& settings,
                         std::array<bool, parameterCount>& seen) {
    if (given.is_none()) {
        return;
    }
    if (!py::hasattr(given, "items")) {
        refuse(argument, "expected a dict of parameter names and values such as {'kp0': 4}, not " +
                             reprOf(py::type::handle_of(given)));
    }
    for (const py::handle item : given.attr("items")()) {
        const auto pair = py::reinterpret_borrow<py::tuple>(item);
        const py::object key = pair[0];
        const py::object value = pair[1];
        if (!py::isinstance<py::str>(key)) {
            refuse(argument, "names must be text such as 'kp0', not " + reprOf(key));
        }
        const auto name = key.cast<std::string>();
        const std::optional<Parameter> parameter = parameterFromName(name);
        if (!parameter ||
            std::find(nameable.begin(), nameable.end(), *parameter) == nameable.end()) {
            refuse(argument, unknownParameterText(name, nameable));
        }
        const std::size_t index = indexOf(*parameter);
        if (seen[index]) {
            refuse(argument, std::string(parameterLabel(*parameter)) +
                                 " is given twice (in fix and start together, or repeated)");
        }
        seen[index] = true;
        const double number = PyFloat_AsDouble(value.ptr());
        if (number == -1.0 && PyErr_Occurred() != nullptr) {
            PyErr_Clear();
            refuse(argument, name + ": " + reprOf(value) + " is not a number");
        }
        if (const auto problem =
                parameterValueProblem(*parameter, number, settings.eosType, settings.eosOrder)) {
            refuse(argument, *problem);
        }
        settings.parameters[index] = {!hold, number};
    }
}

void readWeighting(const Arguments& a, FitSettings& settings) {
    const std::string weights = textArgument("weights", a["weights"]);
    if (weights == "sigma") {
        settings.weighting = Weighting::Sigma;
    } else if (weights == "none") {
        settings.weighting = Weighting::None;
    } else {
        refuse("weights", reprOf(py::str(weights)) + " is not 'sigma' or 'none'");
    }
    const std::string esd = textArgument("esd", a["esd"]);
    if (esd == "scaled") {
        settings.esdScaling = EsdScaling::Scaled;
    } else if (esd == "unscaled") {
        settings.esdScaling = EsdScaling::Unscaled;
    } else {
        refuse("esd", reprOf(py::str(esd)) + " is not 'scaled' or 'unscaled'");
    }
}

// The settings of a fit of `kind` from the call: the keywords the kind does not take refused,
// then the form, the kind's own model or units, fix= and start=, and the weighting where the
// function has it; ValueError naming the argument for any that cannot be fitted.
FitSettings settingsOf(FitKind kind, const Arguments& a) {
    refuseChoices(kind, a);
    FitSettings settings;
    readForm(a, settings);
    if (kind == FitKind::OverTemperature) {
        readThermal(a, settings);
    } else if (kind == FitKind::EnergyVolume) {
        readEnergyUnits(a, settings);
    }
    const std::vector<Parameter> nameable =
        nameableParametersOf(kind, settings, {settings.thermal});
    std::array<bool, parameterCount> seen{};
    readParameterValues("fix", a["fix"], true, nameable, settings, seen);
    readParameterValues("start", a["start"], false, nameable, settings, seen);
    if (!refinesAny(kind, settings)) {
        refuse("fix", "every parameter is held or implied: nothing is left to refine");
    }
    if (a.takes("weights")) {
        readWeighting(a, settings);
    }
    if (const auto problem = settingsProblem(kind, settings)) {
        refuse(problem->parameter, problem->message);
    }
    return settings;
}

// --- Failures ----------------------------------------------------------------------------------

// isoberg.FitError with the status's name and the parameter the data do not resolve.
[[noreturn]] void raiseFitError(const std::string& message, std::string_view status,
                                std::optional<std::string_view> parameter) {
    const py::object type = py::module_::import("isoberg._isoberg").attr("FitError");
    const py::object error = type(message);
    error.attr("status") = py::str(std::string(status));
    error.attr("parameter") =
        parameter ? py::object(py::str(std::string(*parameter))) : py::object(py::none());
    PyErr_SetObject(type.ptr(), error.ptr());
    throw py::error_already_set();
}

std::string_view statusName(FitStatus status) {
    switch (status) {
    case FitStatus::Converged:
        return "converged";
    case FitStatus::BadInput:
        return "bad_input";
    case FitStatus::NotConverged:
        return "not_converged";
    case FitStatus::Unresolved:
        return "unresolved";
    case FitStatus::NotPhysical:
        return "not_physical";
    }
    return "bad_input";
}

std::string_view statusName(EnergyFitStatus status) {
    switch (status) {
    case EnergyFitStatus::Converged:
        return "converged";
    case EnergyFitStatus::BadInput:
        return "bad_input";
    case EnergyFitStatus::TooFewPoints:
        return "too_few_points";
    case EnergyFitStatus::NoMinimum:
        return "no_minimum";
    case EnergyFitStatus::V0OutsideData:
        return "v0_outside_data";
    case EnergyFitStatus::NonPositiveK0:
        return "non_positive_k0";
    case EnergyFitStatus::NotConverged:
        return "not_converged";
    case EnergyFitStatus::Unresolved:
        return "unresolved";
    }
    return "bad_input";
}

// What the user can do about a failed fit of measured points, in this module's arguments.
std::string remedyText(FitRemedy remedy, std::optional<Parameter> unresolved) {
    switch (remedy) {
    case FitRemedy::OtherStart:
        return "; try other start values: pass start={'v0': ..., 'k0': ...}";
    case FitRemedy::HoldParameter:
        return "; hold it with fix={'" +
               std::string(parameterInfo(unresolved.value_or(Parameter::Kpp0)).keyword) +
               "': VALUE} or refine fewer parameters";
    case FitRemedy::SigmasOrUnweighted:
        return " (give its sigmas, leave it out, or pass weights='none')";
    case FitRemedy::CheckData:
    case FitRemedy::None:
        break;
    }
    return "";
}

// A fit's status as FitError names it.
std::string_view statusNameOf(const FitOutcome& outcome) {
    return std::visit([](const auto& fit) { return statusName(fit.status); }, outcome.result);
}

// A failed fit: bad input as ValueError naming the arguments of the data (start= when other
// start values may do), the rest as FitError. An energy fit's too few points are the data's
// fault too.
[[noreturn]] void raiseFailure(const FitOutcome& outcome, std::string_view dataArguments) {
    const std::optional<Parameter> unresolved = outcome.unresolvedParameter();
    const std::string message = outcome.message() + remedyText(outcome.remedy(), unresolved);
    const auto* const energy = std::get_if<EnergyFitResult>(&outcome.result);
    if (outcome.badInput() ||
        (energy != nullptr && energy->status == EnergyFitStatus::TooFewPoints)) {
        refuse(outcome.remedy() == FitRemedy::OtherStart ? "start" : dataArguments, message);
    }
    raiseFitError(message, statusNameOf(outcome),
                  unresolved ? std::optional(parameterInfo(*unresolved).keyword) : std::nullopt);
}

// --- Results -----------------------------------------------------------------------------------

// A fit's result as Python sees it; every number is the fit library's own.
struct ResultObject {
    py::object model;
    std::vector<std::pair<std::string, double>> values; // keyword, value
    std::vector<std::pair<std::string, double>> esds;   // keyword, esd (0 where not refined)
    std::vector<std::string> parameters;                // refined, in the covariance's order
    // V0 and E0 of an energy fit per atom and their esd's, when the atoms in a cell are given.
    std::vector<std::pair<std::string, double>> perAtom;
    Eigen::MatrixXd covariance;
    Eigen::MatrixXd correlation;
    double chi2 = 0.0;
    std::size_t dof = 0;
    std::size_t n = 0;
    std::vector<double> residuals;
    std::vector<double> weightedResiduals;
    bool esdScaledByResidual = false;
    std::string weighting;
    std::vector<std::string> warnings;
    // An axial fit's l0, M0, M'0 (M''0) and beta0, and their esd's, by those keys.
    std::optional<std::pair<py::dict, py::dict>> axis;
    // The JSON text, written when asked for: writing a P-V fit's report takes a fifth of the
    // time of the fit.
    std::function<std::string()> json;
    std::string text;
};

py::dict dictOf(const std::vector<std::pair<std::string, double>>& items) {
    py::dict d;
    for (const auto& [key, value] : items) {
        d[py::str(key)] = value;
    }
    return d;
}

py::array_t<double> arrayOf(const std::vector<double>& values) {
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// One line of a result's text: a refined value with its esd, or a value with what made it.
// The keywords stand in a column as wide as the longest and two blanks.
std::string parameterLine(std::string_view keyword, const std::string& value,
                          std::size_t width = 6) {
    return "  " + padded(std::string(keyword), width) + value + "\n";
}

// The line that says which scale made the pressures, when a gauge did.
std::string pressureSourceLine(const PvData& data) {
    if (data.pressureScale.empty()) {
        return {};
    }
    return "pressures from the gauge with " + data.pressureScale + " (" +
           std::to_string(data.gaugePressures) + " of " + std::to_string(data.points.size()) +
           " points)\n";
}

std::string statisticsLine(const ResultObject& result) {
    return "n " + std::to_string(result.n) + ", refined " +
           std::to_string(result.parameters.size()) + ", dof " + std::to_string(result.dof) +
           ", chi2 " + roundedText(result.chi2, 6) + ", chi2/dof " +
           roundedText(result.chi2 / static_cast<double>(result.dof), 6) + "\n";
}

void addWarnings(std::string& text, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        text += "warning: " + warning + "\n";
    }
}

// The axis of an axial fit as Python gives it: its values and esd's by key.
template <class Fit> void addAxis(ResultObject& result, const Fit& fit, const PvData& data) {
    if (data.axis.empty()) {
        return;
    }
    const AxialModuli m = axialModuliOfFit(fit, data);
    py::dict values;
    py::dict esds;
    values["name"] = m.name;
    for (const auto& [key, value, esd] :
         {std::tuple{"l0", m.l0, m.sigmaL0}, std::tuple{"M0", m.M0, m.sigmaM0},
          std::tuple{"Mp0", m.Mp0, m.sigmaMp0}, std::tuple{"beta0", m.beta0, m.sigmaBeta0}}) {
        values[key] = value;
        esds[key] = esd;
    }
    if (m.Mpp0) {
        values["Mpp0"] = *m.Mpp0;
        esds["Mpp0"] = m.sigmaMpp0;
    }
    result.axis = std::pair{values, esds};
}

// What the two kinds of measured fit say each in their own way: the isotherm, the first line's
// end (the temperature, or the thermal model and Tref), the parameters reported and the JSON
// report.
const EosModel& isothermOf(const FitResult& fit) {
    return fit.model;
}

const EosModel& isothermOf(const PvtFitResult& fit) {
    return fit.model.isotherm;
}

std::string temperatureText(const FitResult& fit) {
    return ", T " + shortestText(fit.model.parameters.Tref);
}

std::string temperatureText(const PvtFitResult& fit) {
    return ", with " + std::string(thermalKindInfo(fit.model.thermal.kind).longName) + ", Tref " +
           shortestText(fit.model.isotherm.parameters.Tref);
}

std::vector<Parameter> reportedParametersOf(const FitResult&) {
    return {allFitParameters.begin(), allFitParameters.end()};
}

std::vector<Parameter> reportedParametersOf(const PvtFitResult& fit) {
    return pvtReportedParameters(fit.model.thermal.kind);
}

void writeJsonReport(const FitResult& fit, const PvData& data, std::ostream& out) {
    writeFitReport(fit, data, ReportFormat::Json, out);
}

void writeJsonReport(const PvtFitResult& fit, const PvData& data, std::ostream& out) {
    writePvtFitReport(fit, data, ReportFormat::Json, out);
}

// The result of a converged fit of measured points, isothermal or over temperature.
template <class Fit> ResultObject measuredResultOf(const Fit& fit, const PvData& data) {
    ResultObject result;
    result.model = modelObjectOf(modelFileOf(fit));
    const EosModel& isotherm = isothermOf(fit);
    std::string text =
        "isoberg.FitResult: " + std::string(eosFormOf(isotherm.eosType).displayName) + ", order " +
        std::to_string(isotherm.eosOrder) + temperatureText(fit) + "\n";
    text += fit.weighting == Weighting::None ? "unweighted pressure residuals\n"
                                             : "weighted by each point's sigmas\n";
    text += pressureSourceLine(data);
    const std::vector<Parameter> reported = reportedParametersOf(fit);
    std::size_t width = 0;
    for (const Parameter parameter : reported) {
        width = std::max(width, parameterInfo(parameter).keyword.size() + 2);
    }
    for (const Parameter parameter : reported) {
        const std::size_t i = indexOf(parameter);
        const std::string keyword(parameterInfo(parameter).keyword);
        const double value = parameterValue(fit.model, parameter);
        result.values.emplace_back(keyword, value);
        result.esds.emplace_back(keyword, fit.esd[i]);
        text += parameterLine(keyword,
                              fit.refined[i] ? esdNotation(value, fit.esd[i])
                              : isImplied(parameter, isotherm.eosType, isotherm.eosOrder)
                                  ? roundedText(value, 6) + " (implied)"
                                  : shortestText(value) + " (fixed)",
                              width);
    }
    for (const Parameter parameter : fit.refinedParameters) {
        result.parameters.emplace_back(parameterInfo(parameter).keyword);
    }
    result.covariance = fit.covariance;
    result.correlation = fit.correlation;
    result.chi2 = fit.chi2;
    result.dof = fit.dof;
    result.n = fit.n;
    for (const auto& point : fit.points) {
        result.residuals.push_back(point.dP);
        result.weightedResiduals.push_back(point.weightedResidual);
    }
    result.esdScaledByResidual = fit.esdScaling == EsdScaling::Scaled;
    result.weighting = fit.weighting == Weighting::None ? "none" : "sigma";
    result.warnings = fit.warnings;
    result.json = [fit, data] {
        std::ostringstream out;
        writeJsonReport(fit, data, out);
        return out.str();
    };
    addAxis(result, fit, data);
    text += statisticsLine(result);
    text += result.esdScaledByResidual ? "esd's scaled by the residual (chi2/dof)\n"
                                       : "esd's unscaled\n";
    addWarnings(text, fit.warnings);
    result.text = text.substr(0, text.size() - 1);
    return result;
}

ResultObject measuredResultOf(const FitOutcome& outcome, const PvData& data) {
    if (const auto* const fit = std::get_if<FitResult>(&outcome.result)) {
        return measuredResultOf(*fit, data);
    }
    return measuredResultOf(std::get<PvtFitResult>(outcome.result), data);
}

// --- P-V and P-V-T fits ------------------------------------------------------------------------

// The parameters of isoberg.fit, as isoberg-fit's options name them in Python's words.
Signature fitSignature() {
    const py::object none = py::none();
    return {"fit",
            false,
            {},
            {{"pressure", none},
             {"volume", none},
             {"sigma_pressure", none},
             {"sigma_volume", none},
             {"temperature", none},
             {"eos", py::str("birch-murnaghan")},
             {"order", py::int_(3)},
             {"fix", none},
             {"start", none},
             {"weights", py::str("sigma")},
             {"esd", py::str("scaled")},
             {"sigma_temperature", none},
             {"use", none},
             {"thermal", none},
             {"natoms", none},
             {"z", none},
             {"volume_unit", none},
             {"tref", none},
             {"gauge", none},
             {"sigma_gauge", none},
             {"gauge_kind", none},
             {"scale", none},
             {"length", none},
             {"sigma_length", none},
             {"axis", py::str("l")}}};
}

// The points' volumes, or with length= the cubes l^3 of a cell's edge or spacing and their
// sigmas 3 l^2 sigma_l: an axial fit, its axis named by axis=.
struct Volumes {
    std::vector<double> V;
    std::vector<double> sigV;
    std::string axis;
    const char* argument = "volume";
};

Volumes volumesOf(const Arguments& a) {
    if (!a.given("length")) {
        for (const char* argument : {"sigma_length"}) {
            if (a.given(argument)) {
                refuse(argument, "goes with length=, the lengths of an axial fit");
            }
        }
        // Neither is given: as a required argument left out.
        if (!a.given("volume")) {
            throw py::type_error(
                "fit() missing the required argument 'volume' (or 'length' for an axial fit)");
        }
        return {pointValues("volume", a["volume"]), {}, {}, "volume"};
    }
    if (a.given("volume") || a.given("sigma_volume")) {
        refuse(a.given("volume") ? "volume" : "sigma_volume",
               "not with length=: an axial fit takes the cube of the length in the place of V");
    }
    Volumes volumes{
        pointValues("length", a["length"]), {}, textArgument("axis", a["axis"]), "length"};
    if (volumes.axis.empty()) {
        refuse("axis", "the axis's name may not be empty");
    }
    checkValues("length", volumes.V, Domain::Positive);
    const std::vector<double> sigma =
        sigmaValues("sigma_length", a["sigma_length"], "length", volumes.V.size());
    checkValues("sigma_length", sigma, Domain::NotNegative);
    for (std::size_t i = 0; i < volumes.V.size(); ++i) {
        const double l = volumes.V[i];
        volumes.V[i] = l * l * l;
        if (!sigma.empty()) {
            volumes.sigV.push_back(3.0 * l * l * sigma[i]);
        }
    }
    return volumes;
}

// The gauge of a fit: its scale and the column its readings stand for.
struct GaugeChoice {
    PressureGauge gauge;
    GaugeKind kind = GaugeKind::Volume;
};

std::optional<GaugeChoice> gaugeOf(const Arguments& a) {
    if (!a.given("gauge")) {
        for (const char* argument : {"sigma_gauge", "gauge_kind", "scale"}) {
            if (a.given(argument)) {
                refuse(argument, "goes with gauge=, the gauge's readings, one a point");
            }
        }
        return std::nullopt;
    }
    if (!a.given("scale")) {
        refuse("gauge", "its readings need a scale to give pressures: pass scale=NAME (" +
                            alternativesText(pressureGaugeNames()) + ")");
    }
    if (!a.given("gauge_kind")) {
        refuse("gauge_kind", "say what the gauge's readings are: " + gaugeColumnNamesText() +
                                 " (a standard's cell volume, its lattice parameter, an "
                                 "optical line, the anvils' Raman edge)");
    }
    const std::string kindText = textArgument("gauge_kind", a["gauge_kind"]);
    const std::optional<PvColumn> column = pvColumnFromName(kindText);
    const auto* const found =
        std::find_if(gaugeColumns.begin(), gaugeColumns.end(),
                     [&](const GaugeColumn& g) { return column && g.value == *column; });
    if (found == gaugeColumns.end()) {
        refuse("gauge_kind", reprOf(py::str(kindText)) + " is not " + gaugeColumnNamesText());
    }
    Result<PressureGauge> gauge = findPressureGauge(textArgument("scale", a["scale"]));
    if (!gauge) {
        refuse("scale", gauge.problem().message());
    }
    if (!gauge->reads(found->kind)) {
        refuse("scale", gauge->name() + " reads " + gaugeColumnNamesText(&*gauge) + ", not " +
                            std::string(pvColumnName(found->value)) + " (gauge_kind)");
    }
    return GaugeChoice{*gauge, found->kind};
}

// The points of a fit as the data reader makes them of a file's rows: the gauge's pressures at
// each point's temperature, and what the data say of their columns.
PvData pointsOf(const Arguments& a, FitKind kind, const std::optional<GaugeChoice>& gauge) {
    const bool everyTemperature = fitKindInfo(kind).everyTemperature;
    // The lengths are the pressures', or without them the volumes'.
    std::vector<double> P;
    if (a.given("pressure") || !gauge) {
        P = pointValues("pressure", a["pressure"]);
    }
    const Volumes volumes = volumesOf(a);
    const std::vector<double>& V = volumes.V;
    const char* const reference = P.empty() ? volumes.argument : "pressure";
    const std::size_t n = P.empty() ? V.size() : P.size();
    checkLength(volumes.argument, V.size(), reference, n);
    const std::vector<double> sigP =
        sigmaValues("sigma_pressure", a["sigma_pressure"], reference, n);
    const std::vector<double> sigV =
        volumes.axis.empty() ? sigmaValues("sigma_volume", a["sigma_volume"], reference, n)
                             : volumes.sigV;
    checkLength("sigma_length", sigV.empty() ? n : sigV.size(), reference, n);
    checkValues(volumes.argument, V, Domain::Positive);
    checkValues("sigma_pressure", sigP, Domain::NotNegative);
    checkValues("sigma_volume", sigV, Domain::NotNegative);
    if (gauge) {
        // A pressure of nan is none: the gauge must give that point's.
        for (std::size_t i = 0; i < P.size(); ++i) {
            if (std::isinf(P[i])) {
                refuse("pressure", "values must be finite numbers, or nan for none, not " +
                                       shortestText(P[i]) + " (index " + std::to_string(i) + ")");
            }
        }
    } else {
        checkValues("pressure", P, Domain::Finite);
    }

    std::vector<double> T;
    std::optional<double> oneTemperature;
    if (everyTemperature) {
        if (!a.given("temperature")) {
            refuse("temperature", "a fit over temperature needs each point's temperature");
        }
        T = sigmaValues("temperature", a["temperature"], reference, n);
        checkValues("temperature", T, Domain::Positive);
    } else {
        oneTemperature = temperatureOf(a["temperature"], reference, n);
    }
    if (a.given("sigma_temperature") && !everyTemperature && !gauge) {
        refuse("sigma_temperature", "goes with a fit over temperature (thermal=...) or a "
                                    "gauge's pressures (gauge=...), which take each point's T");
    }
    std::vector<double> sigT =
        sigmaValues("sigma_temperature", a["sigma_temperature"], reference, n);
    checkValues("sigma_temperature", sigT, Domain::NotNegative);
    if (!sigT.empty() && T.empty() && !oneTemperature) {
        refuse("sigma_temperature", "needs the points' temperature (temperature=...)");
    }

    std::vector<bool> use(n, true);
    if (a.given("use")) {
        const std::vector<double> flags = pointValues("use", a["use"]);
        checkLength("use", flags.size(), reference, n);
        for (std::size_t i = 0; i < n; ++i) {
            if (flags[i] != 0.0 && flags[i] != 1.0) {
                refuse("use", "values must be True or False (1 or 0), not " +
                                  shortestText(flags[i]) + " (index " + std::to_string(i) + ")");
            }
            use[i] = flags[i] == 1.0;
        }
    }

    std::vector<double> readings;
    std::vector<double> sigmaReadings;
    if (gauge) {
        readings = sigmaValues("gauge", a["gauge"], reference, n);
        for (std::size_t i = 0; i < n; ++i) {
            if (std::isinf(readings[i])) {
                refuse("gauge", "values must be finite numbers, or nan for no reading, not " +
                                    shortestText(readings[i]) + " (index " + std::to_string(i) +
                                    ")");
            }
        }
        sigmaReadings = sigmaValues("sigma_gauge", a["sigma_gauge"], reference, n);
        checkValues("sigma_gauge", sigmaReadings, Domain::NotNegative);
    }

    PvData data;
    data.axis = volumes.axis;
    data.hasSigP = !sigP.empty();
    data.hasSigV = !sigV.empty();
    data.hasT = !T.empty() || oneTemperature.has_value();
    data.hasSigT = !sigT.empty();
    std::set<std::size_t> gaugeRows;
    for (std::size_t i = 0; i < n; ++i) {
        PvPoint point;
        const bool hasP = !P.empty() && !std::isnan(P[i]);
        point.P = hasP ? P[i] : 0.0;
        point.sigP = sigP.empty() ? 0.0 : sigP[i];
        point.V = V[i];
        point.sigV = sigV.empty() ? 0.0 : sigV[i];
        point.T = !T.empty() ? T[i] : oneTemperature.value_or(notANumber);
        point.sigT = sigT.empty() ? 0.0 : sigT[i];
        point.use = use[i];
        point.row = i + 1;
        if (gauge) {
            const std::optional<double> reading =
                std::isnan(readings[i]) ? std::nullopt : std::optional(readings[i]);
            const Result<bool> made = applyGaugeReading(
                point, gauge->gauge, gauge->kind, reading,
                sigmaReadings.empty() ? 0.0 : sigmaReadings[i], hasP, oneTemperature);
            if (!made) {
                if (!reading || !(*reading > 0.0)) {
                    refuse("pressure", "the point at index " + std::to_string(i) +
                                           " has neither a pressure nor a gauge reading");
                }
                refuse("gauge", made.problem().message() + " (index " + std::to_string(i) + ")");
            }
            if (*made) {
                gaugeRows.insert(point.row);
            }
        }
        data.points.push_back(point);
    }
    if (gauge) {
        recordGaugePressures(data, gauge->gauge, gauge->kind, !sigmaReadings.empty(), gaugeRows);
    }
    return data;
}

// With sigmas, an isothermal fit cannot weight a point without any: said here by its index,
// where the fit library names its row.
void refuseExactPoints(const PvData& data) {
    bool anySigma = false;
    for (const PvPoint& point : data.points) {
        anySigma = anySigma || point.sigP > 0.0 || point.sigV > 0.0;
    }
    for (std::size_t i = 0; anySigma && i < data.points.size(); ++i) {
        if (!(data.points[i].sigP > 0.0) && !(data.points[i].sigV > 0.0)) {
            refuse("sigma_pressure, sigma_volume",
                   "the point at index " + std::to_string(i) +
                       " has neither sigma: an exact point cannot be weighted (give its "
                       "sigmas, leave it out, or pass weights='none')");
        }
    }
}

ResultObject fitMeasured(const Arguments& a) {
    const FitKind kind = fitKindOf(false, a.given("thermal"));
    const FitSettings settings = settingsOf(kind, a);
    const PvData data = pointsOf(a, kind, gaugeOf(a));
    if (kind == FitKind::PressureVolume && settings.weighting == Weighting::Sigma) {
        refuseExactPoints(data);
    }
    const FitOutcome outcome = [&] {
        const py::gil_scoped_release release;
        return fitMeasuredPoints(kind, settings, data);
    }();
    if (!outcome.converged()) {
        raiseFailure(outcome, "pressure, volume");
    }
    return measuredResultOf(outcome, data);
}

// --- E-V fits ----------------------------------------------------------------------------------

std::string energyKeyword(EnergyParameter parameter) {
    return std::string(parameterInfo(parameterOf(parameter)).keyword);
}

// The number of atoms a point's cell holds: a whole number above 0, or nothing.
std::optional<double> atomsOf(const py::handle& atoms) {
    if (atoms.is_none()) {
        return std::nullopt;
    }
    const std::optional<long> count = wholeNumberOf(atoms);
    if (!count || *count <= 0) {
        refuse("atoms", "must be a whole number above 0, not " + reprOf(atoms));
    }
    return static_cast<double>(*count);
}

// The factor from a cell's V0 and E0 to an atom's, as isoberg-fit reports them.
double perAtomFactor(double atoms) {
    return 1.0 / atoms;
}

ResultObject energyResultOf(const EnergyFitResult& fit, const EnergyVolumeData& data,
                            const FitSettings& settings, std::optional<double> atoms) {
    ResultObject result;
    // The model file as isoberg-fit --energy reports it; the atoms do not change it.
    EnergyBasis basis;
    basis.options = energyFitOptionsOf(settings);
    const ModelFile file = modelFileOf(fit, basis);
    result.model = modelObjectOf(file);
    const std::string energyUnit(energyUnitName(settings.energyUnit));
    const std::string volumeUnit(volumeUnitName(settings.volumeUnit));
    std::string text = "isoberg.FitResult: energy-volume, " +
                       std::string(eosFormOf(fit.model.eosType).displayName) + ", order " +
                       std::to_string(fit.model.eosOrder) + "\n";
    text += "E in " + energyUnit + ", V in " + volumeUnit + ", K0 in GPa\n";
    for (const EnergyParameter parameter : fit.refinedParameters) {
        result.parameters.push_back(energyKeyword(parameter));
    }
    for (const EnergyParameter parameter : allEnergyParameters) {
        const std::size_t i = indexOf(parameter);
        const std::string keyword = energyKeyword(parameter);
        const double value = fit.value(parameter);
        result.values.emplace_back(keyword, value);
        result.esds.emplace_back(keyword, fit.esd[i]);
        text += parameterLine(keyword, fit.refined[i]   ? esdNotation(value, fit.esd[i])
                                       : fit.implied[i] ? roundedText(value, 6) + " (implied)"
                                                        : shortestText(value) + " (fixed)");
    }
    if (atoms) {
        const double factor = perAtomFactor(*atoms);
        text += "per atom (cell of " + shortestText(*atoms) + " atoms):";
        for (const EnergyParameter parameter : {EnergyParameter::V0, EnergyParameter::E0}) {
            const std::string keyword = energyKeyword(parameter);
            const double value = fit.value(parameter) * factor;
            const double esd = fit.esd[indexOf(parameter)] * factor;
            result.perAtom.emplace_back(keyword, value);
            result.perAtom.emplace_back("esd_" + keyword, esd);
            text += " " + keyword + " " + esdNotation(value, esd);
        }
        text += "\n";
    }
    result.covariance = fit.covariance;
    result.correlation = fit.correlation;
    result.chi2 = fit.chi2;
    result.dof = fit.dof;
    result.n = fit.n;
    result.residuals = fit.residuals;
    result.weightedResiduals = fit.residuals;
    for (std::size_t i = 0; i < data.sigE.size(); ++i) {
        result.weightedResiduals[i] /= data.sigE[i];
    }
    result.esdScaledByResidual = fit.esdScaledByResidual;
    result.weighting = data.sigE.empty() ? "none" : "sigma";
    result.warnings = fit.warnings;
    result.json = [file] { return modelJsonText(file, 2); };
    text += statisticsLine(result);
    text += fit.esdScaledByResidual
                ? "esd's scaled by the residual (s^2 = RSS/dof, no sigma_energy given)\n"
                : "esd's from sigma_energy, unscaled\n";
    addWarnings(text, fit.warnings);
    result.text = text.substr(0, text.size() - 1);
    return result;
}

ResultObject fitEnergy(const Arguments& a) {
    const FitSettings settings = settingsOf(FitKind::EnergyVolume, a);
    const std::optional<double> atoms = atomsOf(a["atoms"]);
    EnergyVolumeData data;
    data.V = pointValues("volume", a["volume"]);
    data.E = pointValues("energy", a["energy"]);
    checkLength("energy", data.E.size(), "volume", data.V.size());
    data.sigE = sigmaValues("sigma_energy", a["sigma_energy"], "volume", data.V.size());
    checkValues("volume", data.V, Domain::Positive);
    checkValues("energy", data.E, Domain::Finite);
    checkValues("sigma_energy", data.sigE, Domain::Positive);

    const FitOutcome outcome = [&] {
        const py::gil_scoped_release release;
        return fitEnergyPoints(settings, data);
    }();
    if (!outcome.converged()) {
        raiseFailure(outcome, "volume, energy");
    }
    return energyResultOf(std::get<EnergyFitResult>(outcome.result), data, settings, atoms);
}

// The curves of a batch: the rows of a 2-D array, or each item of a list or tuple.
std::vector<std::vector<double>> curvesOf(std::string_view argument, const py::handle& x) {
    std::vector<std::vector<double>> curves;
    if (py::isinstance<py::list>(x) || py::isinstance<py::tuple>(x)) {
        for (const py::handle item : x) {
            const DoubleArray values = numbersOf(argument, item);
            if (values.ndim() != 1) {
                refuse(argument, "curve " + std::to_string(curves.size()) +
                                     " is not a 1-D array of one value a point");
            }
            curves.emplace_back(values.data(), values.data() + values.size());
        }
        return curves;
    }
    const DoubleArray values = numbersOf(argument, x);
    if (values.ndim() != 2) {
        refuse(argument, "expected a list of 1-D arrays or a 2-D array with one curve a row, not "
                         "an array of " +
                             std::to_string(values.ndim()) + " dimensions");
    }
    const auto rows = static_cast<std::size_t>(values.shape(0));
    const auto columns = static_cast<std::size_t>(values.shape(1));
    for (std::size_t r = 0; r < rows; ++r) {
        const double* row = values.data() + r * columns;
        curves.emplace_back(row, row + columns);
    }
    return curves;
}

// One atom count for every curve, or one a curve.
std::vector<std::optional<double>> atomsOfCurves(const py::object& atoms, std::size_t count) {
    if (py::isinstance<py::list>(atoms) || py::isinstance<py::tuple>(atoms) ||
        (py::isinstance<py::array>(atoms) && py::reinterpret_borrow<py::array>(atoms).ndim() > 0)) {
        checkLength("atoms", py::len(atoms), "volumes", count);
        std::vector<std::optional<double>> each;
        // Iterated as an iterable: each item is held while it is read.
        for (const py::handle item : atoms) {
            each.push_back(atomsOf(item));
        }
        return each;
    }
    return std::vector<std::optional<double>>(count, atomsOf(atoms));
}

// What a batch keeps of each curve's fit.
struct CurveOutcome {
    std::string_view status; // as FitError names it
    std::string message;
    std::array<double, energyParameterCount> values{};
    std::array<double, energyParameterCount> esd{};
    double chi2 = 0.0;
    double factor = notANumber; // per atom, when the atoms in the cell are given
};

py::dict fitEnergyMany(const Arguments& a) {
    const FitSettings settings = settingsOf(FitKind::EnergyVolume, a);
    std::vector<std::vector<double>> V = curvesOf("volumes", a["volumes"]);
    std::vector<std::vector<double>> E = curvesOf("energies", a["energies"]);
    checkLength("energies", E.size(), "volumes", V.size());
    std::vector<std::vector<double>> sigE;
    if (a.given("sigma_energies")) {
        sigE = curvesOf("sigma_energies", a["sigma_energies"]);
        checkLength("sigma_energies", sigE.size(), "volumes", V.size());
    }
    const std::vector<std::optional<double>> cellAtoms = atomsOfCurves(a["atoms"], V.size());

    const std::size_t count = V.size();
    std::vector<CurveOutcome> outcomes(count);
    {
        const py::gil_scoped_release release;
        // A curve of a dozen points takes some 50 µs to fit: a few dozen make a part worth a
        // thread.
        constexpr std::size_t curveGrain = 32;
        parallelFor(count, curveGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t c = begin; c < end; ++c) {
                EnergyVolumeData data;
                data.V = std::move(V[c]);
                data.E = std::move(E[c]);
                if (!sigE.empty()) {
                    data.sigE = std::move(sigE[c]);
                }
                const FitOutcome fit = fitEnergyPoints(settings, data);
                CurveOutcome& outcome = outcomes[c];
                outcome.status = statusNameOf(fit);
                if (cellAtoms[c]) {
                    outcome.factor = perAtomFactor(*cellAtoms[c]);
                }
                if (!fit.converged()) {
                    outcome.message = fit.message();
                    outcome.values.fill(notANumber);
                    outcome.esd.fill(notANumber);
                    outcome.chi2 = notANumber;
                    continue;
                }
                const auto& energy = std::get<EnergyFitResult>(fit.result);
                for (const EnergyParameter parameter : allEnergyParameters) {
                    outcome.values[indexOf(parameter)] = energy.value(parameter);
                }
                outcome.esd = energy.esd;
                outcome.chi2 = energy.chi2;
                for (const std::string& warning : fit.warnings()) {
                    outcome.message += (outcome.message.empty() ? "" : "; ") + warning;
                }
            }
        });
    }

    py::dict result;
    const auto column = [&](const auto& valueOf) {
        py::array_t<double> out(static_cast<py::ssize_t>(count));
        double* values = out.mutable_data();
        for (std::size_t c = 0; c < count; ++c) {
            values[c] = valueOf(outcomes[c]);
        }
        return out;
    };
    for (const EnergyParameter parameter : allEnergyParameters) {
        const std::size_t i = indexOf(parameter);
        result[py::str(energyKeyword(parameter))] =
            column([i](const CurveOutcome& o) { return o.values[i]; });
    }
    for (const EnergyParameter parameter : allEnergyParameters) {
        const std::size_t i = indexOf(parameter);
        result[py::str("esd_" + energyKeyword(parameter))] =
            column([i](const CurveOutcome& o) { return o.esd[i]; });
    }
    result["chi2"] = column([](const CurveOutcome& o) { return o.chi2; });
    if (a.given("atoms")) {
        for (const EnergyParameter parameter : {EnergyParameter::V0, EnergyParameter::E0}) {
            const std::size_t i = indexOf(parameter);
            const std::string key = energyKeyword(parameter);
            result[py::str(key + "_per_atom")] =
                column([i](const CurveOutcome& o) { return o.values[i] * o.factor; });
            result[py::str("esd_" + key + "_per_atom")] =
                column([i](const CurveOutcome& o) { return o.esd[i] * o.factor; });
        }
    }
    py::list statuses;
    py::list messages;
    for (const CurveOutcome& outcome : outcomes) {
        statuses.append(py::str(std::string(outcome.status)));
        messages.append(py::str(outcome.message));
    }
    const py::module_ numpy = py::module_::import("numpy");
    result["status"] = numpy.attr("array")(statuses, py::arg("dtype") = "U");
    result["message"] = numpy.attr("array")(messages, py::arg("dtype") = "O");
    return result;
}

} // namespace

void registerFitting(py::module_& module) {
    const py::handle fitError = PyErr_NewExceptionWithDoc(
        "isoberg.FitError",
        "A fit that found no result: it did not converge, its minimum describes no solid, or "
        "the data do not resolve a parameter. A RuntimeError, as the arguments were good: "
        "`status` names the reason ('not_converged', 'unresolved', 'not_physical', and for "
        "energies 'no_minimum', 'v0_outside_data', 'non_positive_k0'), `parameter` the keyword "
        "of the parameter the data do not resolve, or None.",
        PyExc_RuntimeError, nullptr);
    if (!fitError) {
        throw py::error_already_set();
    }
    module.add_object("FitError", fitError);

    py::class_<ResultObject>(module, "FitResult", R"doc(
The result of a converged fit, from isoberg.fit or isoberg.fit_energy.

values and esd are dicts keyed by the parameters' keywords ('v0', 'k0', 'kp0', 'kpp0', and
'e0' for energies); an esd is 0 for a parameter held with fix= or implied by the order. The
covariance and correlation are of the refined parameters, in the order of `parameters`.
)doc")
        .def_property_readonly(
            "model", [](const ResultObject& o) { return o.model; },
            "The fitted isoberg.Model, with the covariance of its refined parameters of P(V) "
            "(an energy fit's E0 is in values).")
        .def_property_readonly(
            "axis",
            [](const ResultObject& o) -> py::object {
                if (!o.axis) {
                    return py::none();
                }
                py::dict d = o.axis->first;
                d["esd"] = o.axis->second;
                return d;
            },
            "An axial fit's (length=) axis: 'name', 'l0', the linear modulus 'M0' = 3 K0 of l^3, "
            "'Mp0' = 3 K'0 (and 'Mpp0' = 3 K''0 at 4th order), the linear compressibility "
            "'beta0' = 1/M0, and their esd's under 'esd'; None for a fit of volumes.")
        .def_property_readonly(
            "values", [](const ResultObject& o) { return dictOf(o.values); },
            "The fitted values by keyword; implied and held ones included.")
        .def_property_readonly(
            "esd", [](const ResultObject& o) { return dictOf(o.esds); },
            "The esd's by keyword: square roots of the covariance's diagonal, 0 where not "
            "refined.")
        .def_property_readonly(
            "per_atom",
            [](const ResultObject& o) -> py::object {
                if (o.perAtom.empty()) {
                    return py::none();
                }
                return dictOf(o.perAtom);
            },
            R"doc(
For an energy fit given the atoms in a cell: V0 and E0 per atom with their esd's, as
{'v0': ..., 'esd_v0': ..., 'e0': ..., 'esd_e0': ...}; None otherwise.
)doc")
        .def_property_readonly(
            "parameters", [](const ResultObject& o) { return o.parameters; },
            "The keywords of the refined parameters: the order of covariance and correlation.")
        .def_property_readonly(
            "covariance", [](const ResultObject& o) { return o.covariance; },
            "The covariance of the refined parameters (scaled when esd_scaled_by_residual).")
        .def_property_readonly(
            "correlation", [](const ResultObject& o) { return o.correlation; },
            "The correlation of the refined parameters.")
        .def_property_readonly(
            "chi2", [](const ResultObject& o) { return o.chi2; },
            "The sum of the squared weighted residuals (of the residuals when unweighted).")
        .def_property_readonly(
            "dof", [](const ResultObject& o) { return o.dof; },
            "Degrees of freedom: points minus refined parameters.")
        .def_property_readonly(
            "n", [](const ResultObject& o) { return o.n; }, "The number of points fitted.")
        .def_property_readonly(
            "residuals", [](const ResultObject& o) { return arrayOf(o.residuals); },
            R"doc(
The residual of each point in the data's unit: Pcalc - Pobs (isoberg-fit's dP, P(Vobs) of the
fitted model minus the measured pressure) for P-V fits, Eobs - Ecalc for E-V fits.
)doc")
        .def_property_readonly(
            "weighted_residuals",
            [](const ResultObject& o) { return arrayOf(o.weightedResiduals); },
            R"doc(
The residual of each point in units of its sigma(s), whose squares sum to chi2: for P-V fits
isoberg-fit's wres (calculated minus observed; the orthogonal distance where a point has both
sigmas), for E-V fits (Eobs - Ecalc)/sigma_energy. Unweighted fits give the residuals.
)doc")
        .def_property_readonly(
            "esd_scaled_by_residual", [](const ResultObject& o) { return o.esdScaledByResidual; },
            R"doc(
Whether the covariance is scaled by chi2/dof: for P-V fits with esd='scaled', for E-V fits
without sigma_energy (s^2 (J^T J)^-1 with s^2 = RSS/dof).
)doc")
        .def_property_readonly(
            "weighting", [](const ResultObject& o) { return o.weighting; },
            "'sigma' or 'none', as applied (a fit by sigmas without any is unweighted).")
        .def_property_readonly(
            "warnings", [](const ResultObject& o) { return o.warnings; },
            "Warnings about a fit that stands, e.g. a K'0 outside the range real solids show.")
        .def(
            "to_json", [](const ResultObject& o) { return o.json(); }, R"doc(
The result as JSON text that isoberg-table --model and isoberg.Model.from_json read. For P-V
fits the report of isoberg-fit --format json, character for character: the model file (as the
fit window's Export Model writes it) with its covariance under "model", the statistics under
"fit", and the points. For E-V fits the model file of the fitted model: V0 in the volume unit,
K0 in GPa, E0 and the energy unit, with the covariance of V0, K0, K'0 (and K''0).
)doc")
        .def("__repr__", [](const ResultObject& o) { return o.text; });

    defineFunction(module, fitSignature(), "FitResult", R"doc(
Fits an equation of state to measured points as isoberg-fit does: one isotherm, or with
thermal= every point at its own temperature.

pressure, volume: one value a point (NumPy arrays, lists, pandas columns), in the units of K0
and V0. sigma_pressure, sigma_volume: their standard uncertainties, one a point or one number
for all; None or 0 means exact. temperature: the points' temperature, the model's Tref (298
when None), one number or one a point that is the same for all; with thermal= each point's own
(sigma_temperature its sigma). use: False (or 0) leaves a point out, as isoberg-fit's use column.
eos, order: as isoberg.Model. fix: {'kp0': 4} holds parameters at values; start: {'v0': 74}
sets start values (otherwise V0 from the lowest pressures, K0 and K'0 from a line through F
against f). Keywords 'v0', 'k0', 'kp0', 'kpp0', and over temperature those of the thermal
model ('theta0', 'gamma0', 'q0' for 'mgd').
weights='sigma': each point by its sigmas (orthogonal distance with both; over temperature
its distance from the P-V-T surface); 'none': unweighted pressure residuals. esd='scaled'
scales the covariance by chi2/dof, 'unscaled' does not.

thermal: a thermal model of isoberg.Model ('mgd', 'hp', 'linear', ...), fitted over
temperature from Tref (tref=, the lowest temperature of the points when None); natoms, z and
volume_unit give the units a thermal pressure needs, as in isoberg.Model.

gauge: a pressure gauge's reading at each point, read with scale= (a name of isoberg.scales(),
or an optical scale such as 'shen2020'): gauge_kind says what it is, as the data reader's
columns name it: 'Vstd' (a standard's cell volume, A^3), 'aStd' (a cubic standard's lattice
parameter, A), 'lambda' (an optical line, nm) or 'nu' (the anvils' Raman edge, cm-1), with
sigma_gauge its sigma. Each pressure is made at the point's temperature (the scale's reference
without one); a reading of nan or 0 keeps the point's own pressure.

length: in the place of volume, a cell's edge or spacing l at each point (sigma_length its
sigma), fitted as l^3 with sigma 3 l^2 sigma_length, as isoberg-fit --axis does: the axial
equation of state. axis= names it ('a', 'c', 'd(100)'); the FitResult's axis then gives l0,
the linear modulus M0 = 3 K0, M'0 = 3 K'0 and beta0 = 1/M0 with their esd's.

Returns a FitResult. Raises TypeError or ValueError naming the argument for bad input (before
any fitting), and isoberg.FitError when the fit finds no result (did not converge, unresolved
parameter, a minimum where no solid is).
)doc",
                   fitMeasured);

    const py::object none = py::none();
    const std::vector<ParameterSpec> energyChoices{{"eos", py::str("birch-murnaghan")},
                                                   {"order", py::int_(3)},
                                                   {"fix", none},
                                                   {"start", none},
                                                   {"energy_unit", py::str("eV")},
                                                   {"volume_unit", py::str("A3")},
                                                   {"atoms", none}};
    std::vector<ParameterSpec> single{
        {"volume", std::nullopt}, {"energy", std::nullopt}, {"sigma_energy", none}};
    single.insert(single.end(), energyChoices.begin(), energyChoices.end());
    defineFunction(module, Signature("fit_energy", false, {}, single), "FitResult", R"doc(
Fits the energy E(V) of an equation of state to computed energy-volume points.

Refines E0, V0, K0 and, where the order offers them, K'0 and K''0. volume, energy: one value
a point in volume_unit ('A3', 'bohr3', 'cm3/mol') and energy_unit ('eV', 'Ry', 'Ha', 'kJ/mol');
K0 comes in GPa whatever the units (CODATA 2018 factors). sigma_energy: one a point or one
number for all, above 0; without it the esd's are scaled by the residual (s^2 = RSS/dof) and
the result says so. fix: {'kp0': 4} holds parameters at values, start: {'v0': 40} sets start
values (otherwise from a parabola through the lowest points), keywords 'e0', 'v0', 'k0', 'kp0',
'kpp0' in the units of the data. atoms: the number of atoms in each point's cell; the fit is then of the
cells as given, and per_atom holds V0 and E0 per atom with their esd's (each times 1/atoms).

Returns a FitResult. Raises ValueError naming the argument for bad input or too few points
(before any fitting), and isoberg.FitError when the fit finds no result: no minimum, a V0
outside the data's volumes, K0 not above 0, not converged, or an unresolved parameter.
)doc",
                   fitEnergy);

    std::vector<ParameterSpec> batch{{"sigma_energies", none}};
    batch.insert(batch.end(), energyChoices.begin(), energyChoices.end());
    defineFunction(module,
                   Signature("fit_energy_many", false,
                             {{"volumes", std::nullopt}, {"energies", std::nullopt}}, batch),
                   "dict", R"doc(
fit_energy for a batch of curves, on every core with the GIL released.

volumes, energies (and sigma_energies): a list of 1-D arrays, or 2-D arrays with one curve a
row. atoms: the atoms in a cell, one number for all curves or one a curve. Returns a dict of
NumPy arrays with one entry a curve: 'e0', 'v0', 'k0', 'kp0', 'kpp0' (as FitResult.values),
'esd_e0' ... 'esd_kpp0', 'chi2'; with atoms also 'v0_per_atom', 'esd_v0_per_atom',
'e0_per_atom', 'esd_e0_per_atom' (as FitResult.per_atom); 'status', an array of str: 'converged', or why the curve has no result ('bad_input',
'too_few_points', 'no_minimum', 'v0_outside_data', 'non_positive_k0', 'not_converged',
'unresolved'); and 'message', the reason of a failed curve or the warnings of a converged one
('' when none). A failed curve has NaN values and never stops the batch; only arguments that
concern the whole batch (eos, units, the number of curves) raise ValueError.
)doc",
                   fitEnergyMany);
}

} // namespace isoberg::python
