// The fit page's WebAssembly: isoberg-fit's own command run on the pasted or dropped text, so
// that every number the page shows is the one the program prints for the same data and
// choices, and the curves of its plots from the fitted model through the engine. The page's
// script only turns its controls into the command's options and draws what comes back.
#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"
#include "engine/thermal_state.h"
#include "fit/energy_fit.h"
#include "fit/eos_fit.h"
#include "fit/gauge_pressure.h"
#include "fit/pvt_fit.h"
#include "isoberg-fit/fit_command.h"
#include "model/model_file.h"
#include "model/number_text.h"
#include "model/parameters.h"

#include <emscripten/bind.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using Json = nlohmann::ordered_json;

// The command's run: {"exit": status, "out": standard output, "err": standard error}. The
// arguments (a JSON array of strings) follow the program's name and "-", the data as its
// standard input.
std::string runFit(const std::string& argumentsJson, const std::string& data) {
    std::vector<std::string> arguments{"isoberg-fit", "-"};
    for (const auto& argument : Json::parse(argumentsJson)) {
        arguments.push_back(argument.get<std::string>());
    }
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    std::istringstream in(data);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runFitCommand(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return Json{{"exit", status}, {"out", out.str()}, {"err", err.str()}}.dump();
}

// Enough for a smooth curve across a plot of 600 units; the isotherms of a P-V-T fit take
// the most of the fit page's redraw.
constexpr int curveSamples = 81;
// The confidence regions of K0 and K'0: 68.3, 95.4 and 99.7 % for two parameters.
constexpr std::array<double, 3> ellipseLevels{2.30, 6.18, 11.83};

std::vector<double> spread(double low, double high) {
    std::vector<double> xs;
    xs.reserve(curveSamples);
    for (int i = 0; i < curveSamples; ++i) {
        xs.push_back(low + (high - low) * i / (curveSamples - 1));
    }
    return xs;
}

// The span of a member of the points (finite values only), widened by 3 % each side.
std::array<double, 2> spanOf(const Json& points, const char* key) {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const auto& point : points) {
        if (point.contains(key) && point[key].is_number()) {
            const double x = point[key].get<double>();
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    const double margin = 0.03 * (high - low);
    return {low - margin, high + margin};
}

Json curve(const std::vector<double>& xs, const auto& y) {
    Json x = Json::array();
    Json values = Json::array();
    for (const double at : xs) {
        const double value = y(at);
        if (std::isfinite(value)) {
            x.push_back(at);
            values.push_back(value);
        }
    }
    return Json{{"x", x}, {"y", values}};
}

// The temperatures of the data, one for each group of points within a few kelvin of thermometry
// (2 %, at least 1 K) of the group's first.
std::vector<double> isothermTemperatures(const Json& points) {
    std::vector<double> temperatures;
    for (const auto& point : points) {
        if (!point["T"].is_number()) {
            continue;
        }
        const double T = point["T"].get<double>();
        if (std::none_of(temperatures.begin(), temperatures.end(), [&](double seen) {
                return std::abs(T - seen) <= std::max(1.0, 0.02 * seen);
            })) {
            temperatures.push_back(T);
        }
    }
    std::sort(temperatures.begin(), temperatures.end());
    return temperatures;
}

// The fit's values as isoberg-fit's table prints them: value(esd) for a refined parameter,
// six significant digits for a held or implied one.
Json valueTexts(const Json& model, const Json& esds) {
    Json texts = Json::object();
    const auto add = [&](const std::string& key, const Json& value) {
        if (!value.is_number()) {
            return;
        }
        texts[key] = esds.contains(key) ? esdNotation(value.get<double>(), esds[key].get<double>())
                                        : roundedText(value.get<double>(), 6);
    };
    for (const auto& [key, value] : model.items()) {
        if (key != "version" && key != "order" && key != "temperature" && key != "z" &&
            key != "natoms") {
            add(key, value);
        }
    }
    if (model.contains("thermal")) {
        for (const auto& [key, value] : model["thermal"].items()) {
            add(key, value);
        }
    }
    return texts;
}

// What the page draws besides the points of a fit's report (isoberg-fit's JSON, `kind` "pv",
// "pvt" or "ev"): the fitted curves, F(f) and the K0-K'0 confidence ellipses, with the texts
// of the values. Nothing but the texts where the report has no model.
std::string fitCurves(const std::string& reportJson, const std::string& kind) {
    const Json report = Json::parse(reportJson);
    Json drawn = Json::object();
    const Json& points = report["points"];
    const Json esds = report["fit"].value("esds", Json::object());
    drawn["texts"] = valueTexts(report["model"], esds);
    const Result<ModelFile> file = readModelText(report["model"].dump());
    if (!file) {
        return drawn.dump();
    }
    const EosModel& model = file->model;
    const auto [lowV, highV] = spanOf(points, "V");
    const std::vector<double> volumes = spread(lowV, highV);
    if (kind == "ev") {
        EnergyFitResult fit;
        fit.model = model;
        fit.E0 = file->E0.value_or(0.0);
        EnergyFitOptions options;
        options.energyUnit = file->energyUnit.value_or(EnergyUnit::ElectronVolt);
        options.volumeUnit = file->units.volume.value_or(VolumeUnit::CubicAngstrom);
        drawn["ev"] = curve(volumes, [&](double V) { return fittedEnergyAt(fit, options, V); });
        return drawn.dump();
    }
    if (kind == "pvt") {
        const ThermalEosModel thermal = thermalEosModel(*file);
        Json isotherms = Json::array();
        for (const double T : isothermTemperatures(points)) {
            Json line = curve(
                volumes, [&](double V) { return pressureAtVolumeAndTemperature(thermal, V, T); });
            line["T"] = T;
            isotherms.push_back(line);
        }
        drawn["isotherms"] = isotherms;
        return drawn.dump();
    }
    const double T = model.parameters.Tref;
    drawn["pv"] = curve(volumes, [&](double V) { return pressureAtVolume(model, V, T); });
    if (eosFormOf(model.eosType).hasStrainForm) {
        const auto [lowF, highF] = spanOf(points, "f");
        drawn["ff"] = curve(spread(std::max(0.0, lowF), highF),
                            [&](double f) { return normalisedPressureFromStrain(model, f); });
    }
    if (file->covariance) {
        FitResult fit;
        fit.status = FitStatus::Converged;
        fit.model = model;
        fit.refinedParameters = file->covariance->parameters;
        fit.covariance = file->covariance->matrix;
        Json ellipses = Json::array();
        for (const double level : ellipseLevels) {
            const auto outline =
                confidenceEllipse(fit, Parameter::K0, Parameter::Kp0, level, curveSamples);
            if (outline.empty()) {
                break;
            }
            Json x = Json::array();
            Json y = Json::array();
            for (const auto& [K0, Kp0] : outline) {
                x.push_back(K0);
                y.push_back(Kp0);
            }
            ellipses.push_back(Json{{"level", level}, {"x", x}, {"y", y}});
        }
        drawn["ellipses"] = ellipses;
        drawn["center"] = {model.parameters.K0, model.parameters.Kp0};
    }
    return drawn.dump();
}

// The choices the page offers, from the library's own tables: the forms with their orders, the
// thermal models and the gauges' scales, by the names isoberg-fit takes.
std::string fitChoices() {
    Json forms = Json::array();
    for (const EosForm& form : eosCatalogue) {
        Json orders = Json::array();
        const OfferedOrders offered = offeredOrders(form.type);
        for (const EosOrder order : offered.view()) {
            orders.push_back(order);
        }
        forms.push_back(Json{{"name", form.name},
                             {"label", form.displayName},
                             {"orders", orders},
                             {"order", form.defaultOrder}});
    }
    Json thermal = Json::array();
    for (const ThermalKindInfo& kind : thermalKindTable) {
        thermal.push_back(Json{{"name", kind.name}, {"label", kind.longName}});
    }
    return Json{{"forms", forms}, {"thermal", thermal}, {"scales", pressureGaugeNames()}}.dump();
}

Json parameterRow(Parameter parameter, bool implied) {
    const ParameterInfo& info = parameterInfo(parameter);
    return Json{{"key", info.key},
                {"keyword", info.keyword},
                {"label", info.label},
                {"implied", implied},
                {"default", parameterDefault(parameter)}};
}

// The parameters of a fit of these choices, in the model file's order, each with its key (the
// model file's), its keyword (isoberg-fit's --fix and --start), its label and whether the order
// implies it. `thermal` is empty for an isothermal fit; `energy` asks for E0 too.
std::string fitParameters(const std::string& eos, int order, const std::string& thermal,
                          bool energy) {
    const EosType type = eosTypeFromName(eos).value_or(EosType::BirchMurnaghan);
    Json rows = Json::array();
    if (energy) {
        Json row = parameterRow(Parameter::V0, false);
        row["key"] = "E0";
        row["keyword"] = "e0";
        row["label"] = "E0";
        row["default"] = nullptr;
        rows.push_back(row);
    }
    for (const Parameter parameter :
         {Parameter::V0, Parameter::K0, Parameter::Kp0, Parameter::Kpp0}) {
        const bool implied = (parameter == Parameter::Kp0 && impliesKp0(type, order)) ||
                             (parameter == Parameter::Kpp0 && impliesKpp0(type, order));
        rows.push_back(parameterRow(parameter, implied));
    }
    if (const auto kind = thermalKindFromName(thermal); kind && !energy) {
        for (const Parameter parameter : pvtFitParameters(type, order, *kind)) {
            if (isThermalParameter(parameter)) {
                Json row = parameterRow(parameter, false);
                // Held, a coefficient the model cannot do without needs a value of its own.
                if (thermalKindRequires(*kind, parameter)) {
                    row["default"] = nullptr;
                }
                rows.push_back(row);
            }
        }
    }
    return rows.dump();
}

} // namespace
} // namespace isoberg

EMSCRIPTEN_BINDINGS(isoberg_fit_page) {
    emscripten::function("runFit", &isoberg::runFit);
    emscripten::function("fitCurves", &isoberg::fitCurves);
    emscripten::function("fitChoices", &isoberg::fitChoices);
    emscripten::function("fitParameters", &isoberg::fitParameters);
}
