#include "model/pressure_scale.h"

#include "model/number_text.h"
#include "model/scale_texts.h"

#include "engine/eos_catalogue.h"
#include "engine/thermal_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace isoberg {

namespace {

using Json = nlohmann::json;

// The relative step of the central differences in the scale's parameters: the truncation error
// falls as its square, the rounding as its inverse; 1e-6 leaves both near 1e-10 of the esd.
constexpr double parameterStep = 1e-6;

// Names closer than this many edits are offered for a name that is none of the scales.
constexpr std::size_t suggestionDistance = 4;
constexpr std::size_t suggestionCount = 3;

Problem atKey(std::string_view key, std::string text) {
    return {"\"" + std::string(key) + "\"", std::move(text)};
}

Result<std::string> textAt(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get<std::string>().empty()) {
        return atKey(key, "is missing or not a text");
    }
    return found->get<std::string>();
}

// The paper's standard uncertainties as a diagonal covariance: each key a parameter the scale's
// model reads, each value not below 0 (a held parameter has none and is left out).
Result<ParameterCovariance> sigmasCovariance(const Json& sigmas, const ModelFile& file) {
    if (!sigmas.is_object() || sigmas.empty()) {
        return atKey("sigmas", "is not an object of parameters and their esd's");
    }
    if (file.covariance) {
        return atKey("sigmas", "beside the model's covariance: give one or the other");
    }
    const ThermalEosModel model = thermalEosModel(file);
    ParameterCovariance covariance;
    std::vector<double> variances;
    for (const auto& [key, value] : sigmas.items()) {
        const auto parameter = parameterFromName(key);
        const bool read =
            parameter && (file.thermal ? parameterInfo(*parameter).refinable &&
                                             (isIsothermParameter(*parameter) ||
                                              thermalKindReads(model.thermal.kind, *parameter))
                                       : isothermalFitRefines(*parameter));
        if (!read ||
            (parameter && isImplied(*parameter, model.isotherm.eosType, model.isotherm.eosOrder))) {
            return atKey("sigmas", quotedText(key) + " is not a parameter the scale's model reads");
        }
        if (!value.is_number() || !(value.get<double>() > 0.0) ||
            !std::isfinite(value.get<double>())) {
            return atKey("sigmas", quotedText(key) + " is not an esd above 0");
        }
        covariance.parameters.push_back(*parameter);
        variances.push_back(value.get<double>() * value.get<double>());
    }
    const auto n = static_cast<Eigen::Index>(variances.size());
    covariance.matrix = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        covariance.matrix(i, i) = variances[static_cast<std::size_t>(i)];
    }
    covariance.esd = EsdScaling::Unscaled;
    return covariance;
}

std::vector<PressureScale> readBuiltInScales() {
    std::vector<PressureScale> scales;
    for (const std::string_view text : builtInScaleTexts()) {
        Result<PressureScale> scale = readPressureScaleText(text);
        if (!scale) {
            throw std::logic_error("a built-in pressure scale does not read: " +
                                   scale.problem().message());
        }
        scales.push_back(std::move(*scale));
    }
    // std::sort: the WebAssembly build's C++ library has no ranges.
    std::sort(scales.begin(), scales.end(),
              [](const PressureScale& a, const PressureScale& b) { return a.name < b.name; });
    return scales;
}

} // namespace

Result<PressureScale> readPressureScaleText(std::string_view text) {
    Json document;
    try {
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::exception&) {
        return Problem{{}, "not JSON"};
    }
    if (!document.is_object() || !document.contains("model")) {
        return Problem{{}, "holds no scale: an object with \"scale\" and \"model\""};
    }
    PressureScale scale;
    for (const auto& [key, field] :
         {std::pair{"scale", &scale.name}, std::pair{"material", &scale.material},
          std::pair{"citation", &scale.citation}, std::pair{"doi", &scale.doi},
          std::pair{"checked", &scale.checked}, std::pair{"source", &scale.source}}) {
        Result<std::string> value = textAt(document, key);
        if (!value) {
            return value.problem();
        }
        *field = std::move(*value);
    }
    scale.name = asciiLowercase(scale.name);
    const auto range = document.find("temperature_range");
    if (range == document.end() || !range->is_array() || range->size() != 2 ||
        !(*range)[0].is_number() || !(*range)[1].is_number() ||
        !((*range)[0].get<double>() > 0.0) ||
        !((*range)[0].get<double>() < (*range)[1].get<double>())) {
        return atKey("temperature_range", "is not two temperatures in K, lowest first");
    }
    scale.lowestTemperature = (*range)[0].get<double>();
    scale.highestTemperature = (*range)[1].get<double>();
    Result<ModelFile> file = readModelText(text);
    if (!file) {
        return Problem{"\"model\"", file.problem().message()};
    }
    if (!file->units.volume || file->units.pressure != PressureUnit::GPa) {
        return atKey("model", "does not state its volume unit and GPa");
    }
    scale.isothermal = !file->thermal;
    if (scale.isothermal && !(scale.lowestTemperature <= file->model.parameters.Tref &&
                              file->model.parameters.Tref <= scale.highestTemperature)) {
        return atKey("temperature_range", "of an isotherm must hold its Tref");
    }
    if (const auto sigmas = document.find("sigmas"); sigmas != document.end()) {
        Result<ParameterCovariance> covariance = sigmasCovariance(*sigmas, *file);
        if (!covariance) {
            return covariance.problem();
        }
        file->covariance = std::move(*covariance);
    }
    scale.file = std::move(*file);
    scale.model = thermalEosModel(scale.file);
    return scale;
}

const std::vector<PressureScale>& pressureScales() {
    static const std::vector<PressureScale> scales = readBuiltInScales();
    return scales;
}

const PressureScale* pressureScaleNamed(std::string_view name) {
    const std::string wanted = asciiLowercase(name);
    for (const PressureScale& scale : pressureScales()) {
        if (scale.name == wanted) {
            return &scale;
        }
    }
    return nullptr;
}

std::vector<std::string> nearestScaleNames(std::string_view name) {
    const std::string wanted = asciiLowercase(name);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const PressureScale& scale : pressureScales()) {
        const std::size_t distance = nameEditDistance(wanted, scale.name);
        // A material's symbol alone ("au") is near every scale of it.
        if (distance < suggestionDistance || scale.name.starts_with(wanted + "-")) {
            ranked.emplace_back(distance, scale.name);
        }
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::min(ranked.size(), suggestionCount); ++i) {
        names.push_back(ranked[i].second);
    }
    return names;
}

Result<const PressureScale*> findPressureScale(std::string_view name) {
    if (const PressureScale* scale = pressureScaleNamed(name)) {
        return scale;
    }
    std::vector<std::string> names = nearestScaleNames(name);
    std::string which = "nearest: ";
    if (names.empty()) {
        which = "the scales: ";
        for (const PressureScale& scale : pressureScales()) {
            names.push_back(scale.name);
        }
    }
    return Problem{
        {}, "unknown scale " + quotedText(name) + " (" + which + alternativesText(names) + ")"};
}

std::size_t nameEditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool outsideScaleTemperatures(const PressureScale& scale, double T) {
    return T < scale.lowestTemperature || T > scale.highestTemperature;
}

std::optional<std::string> scaleTemperatureProblem(const PressureScale& scale, double T) {
    if (!scale.isothermal || !outsideScaleTemperatures(scale, T)) {
        return std::nullopt;
    }
    return scale.name + " is an isotherm of " + shortestText(scale.lowestTemperature) + " to " +
           shortestText(scale.highestTemperature) + " K, not for " + shortestText(T) + " K";
}

std::string scaleLawText(const PressureScale& scale) {
    const EosModel& isotherm = scale.model.isotherm;
    std::string text(eosFormOf(isotherm.eosType).displayName);
    if (isotherm.eosType != EosType::Vinet) {
        constexpr std::array<std::string_view, 3> ordinals{"2nd", "3rd", "4th"};
        const auto order = static_cast<std::size_t>(isotherm.eosOrder - lowestOrder);
        text += " " + std::string(ordinals.at(order)) + " order";
    }
    if (scale.isothermal) {
        text += ", isothermal";
    } else {
        text += ", " + std::string(thermalKindInfo(scale.model.thermal.kind).longName);
    }
    if (scale.model.thermal.electronic != ElectronicPressure::None) {
        text += ", with the electronic pressure of " +
                std::string(electronicPressureTable(scale.model.thermal.electronic).name);
    }
    return text + ", Tref " + shortestText(isotherm.parameters.Tref) + " K";
}

ScalePressure scalePressure(const PressureScale& scale, double V, double sigmaV, double T,
                            double sigmaT) {
    const ThermalState state = thermalStateAtVolume(scale.model, V, T);
    ScalePressure result;
    result.P = state.P;
    result.KT = state.KT;
    result.alpha = state.alpha;
    // (dP/dV)_T = -K_T / V and (dP/dT)_V = alpha K_T, both analytic in the thermal state.
    result.sigmaVolume = std::abs(state.KT / V) * sigmaV;
    result.sigmaTemperature = std::abs(state.alpha * state.KT) * sigmaT;
    if (const auto& covariance = scale.file.covariance) {
        const std::size_t n = covariance->parameters.size();
        Eigen::VectorXd gradient(static_cast<Eigen::Index>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const Parameter parameter = covariance->parameters[i];
            const double value = parameterValue(scale.model, parameter);
            const double h = parameterStep * (value != 0.0 ? std::abs(value) : 1.0);
            const auto pressureWith = [&](double x) {
                ThermalEosModel moved = scale.model;
                setParameterValue(moved, parameter, x);
                applyImpliedParameters(moved.isotherm);
                return pressureAtVolumeAndTemperature(moved, V, T);
            };
            gradient(static_cast<Eigen::Index>(i)) =
                (pressureWith(value + h) - pressureWith(value - h)) / (2.0 * h);
        }
        result.sigmaScale = std::sqrt(std::max(0.0, gradient.dot(covariance->matrix * gradient)));
    }
    result.sigma = std::sqrt(result.sigmaVolume * result.sigmaVolume +
                             result.sigmaTemperature * result.sigmaTemperature +
                             result.sigmaScale * result.sigmaScale);
    result.outsideTemperatures = outsideScaleTemperatures(scale, T);
    return result;
}

} // namespace isoberg
