#include "fit/fit_kind.h"

#include "model/model_spec.h"
#include "model/number_text.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace isoberg {

namespace {

constexpr std::string_view overTemperatureOnly = "only for a fit over temperature";
constexpr std::string_view energyOnly = "only for energy-volume data";
constexpr std::string_view notOverTemperature = "not with a thermal model";
constexpr std::string_view notForEnergies = "not for energy-volume data";
constexpr std::string_view noCells = "energy data have no cell columns";

constexpr std::array pressureVolumeRefusals{
    FitRefusal{FitChoice::AtomsPerFormulaUnit, overTemperatureOnly, "give {}", FitChoice::Thermal},
    FitRefusal{FitChoice::Z, overTemperatureOnly, "give {}", FitChoice::Thermal},
    FitRefusal{FitChoice::Tref, overTemperatureOnly, "give {}", FitChoice::Thermal},
    FitRefusal{FitChoice::EnergyUnit, energyOnly, "give {}", FitChoice::Energies},
    FitRefusal{FitChoice::VolumeUnit, "only for energy-volume data or a thermal model", "give {}",
               FitChoice::Thermal},
    FitRefusal{FitChoice::CellAtoms, energyOnly, "give {}", FitChoice::Energies},
};

constexpr std::array overTemperatureRefusals{
    FitRefusal{FitChoice::Energies, notOverTemperature, "energies are fitted without temperature"},
    FitRefusal{FitChoice::Temperature, notOverTemperature, "every row is fitted at its own T"},
    FitRefusal{FitChoice::CellAtoms, notOverTemperature,
               "a thermal model counts {} per formula unit", FitChoice::AtomsPerFormulaUnit},
    FitRefusal{FitChoice::EnergyUnit, notOverTemperature, "it is the unit of energy-volume data"},
    FitRefusal{FitChoice::CompareOrders, notOverTemperature,
               "compare orders of the isothermal fit, or thermal models with {}",
               FitChoice::CompareThermal},
};

constexpr std::array energyVolumeRefusals{
    FitRefusal{FitChoice::AtomsPerFormulaUnit, overTemperatureOnly, "give {}", FitChoice::Thermal},
    FitRefusal{FitChoice::Z, overTemperatureOnly, "give {}", FitChoice::Thermal},
    FitRefusal{FitChoice::Tref, overTemperatureOnly, "give {}", FitChoice::Thermal},
    FitRefusal{FitChoice::Temperature, notForEnergies, "computed energies are static"},
    FitRefusal{FitChoice::Weights, notForEnergies, "an energy fit weighs by sigE when given"},
    FitRefusal{FitChoice::EsdScaling, notForEnergies,
               "an energy fit's esd's come from sigE, or are scaled without it"},
    FitRefusal{FitChoice::Gauge, notForEnergies, "energies need no pressures from a gauge"},
    FitRefusal{FitChoice::CrystalSystem, notForEnergies, noCells},
    FitRefusal{FitChoice::Axis, notForEnergies, noCells},
    FitRefusal{FitChoice::EveryAxis, notForEnergies, noCells},
    FitRefusal{FitChoice::Bands, notForEnergies,
               "bands are drawn about an isothermal P-V fit's curve"},
};

const std::array fitKinds{
    FitKindInfo{FitKind::PressureVolume, "P-V", false, false, pressureVolumeRefusals},
    FitKindInfo{FitKind::OverTemperature, "P-V-T", true, false, overTemperatureRefusals},
    FitKindInfo{FitKind::EnergyVolume, "E-V", false, true, energyVolumeRefusals},
};

bool contains(const std::vector<Parameter>& parameters, Parameter parameter) {
    return std::find(parameters.begin(), parameters.end(), parameter) != parameters.end();
}

} // namespace

const FitKindInfo& fitKindInfo(FitKind kind) {
    return fitKinds[static_cast<std::size_t>(kind)];
}

FitKind fitKindOf(bool energies, bool thermal) {
    if (thermal) {
        return FitKind::OverTemperature;
    }
    return energies ? FitKind::EnergyVolume : FitKind::PressureVolume;
}

std::string refusalText(const FitRefusal& refusal, std::string_view insteadName) {
    std::string text(refusal.why);
    if (!refusal.more.empty()) {
        std::string more(refusal.more);
        if (const std::size_t place = more.find("{}"); place != std::string::npos) {
            more.replace(place, 2, insteadName);
        }
        text += " (" + more + ")";
    }
    return text;
}

std::vector<Parameter> refinableParametersOf(FitKind kind, const FitSettings& settings) {
    if (kind == FitKind::OverTemperature) {
        return pvtFitParameters(settings.eosType, settings.eosOrder, settings.thermal);
    }
    std::vector<Parameter> parameters;
    if (kind == FitKind::EnergyVolume) {
        parameters.push_back(Parameter::E0);
    }
    for (const FitParameter parameter : allFitParameters) {
        if (!isImplied(parameter, settings.eosType, settings.eosOrder)) {
            parameters.push_back(parameter);
        }
    }
    return parameters;
}

std::vector<Parameter> nameableParametersOf(FitKind kind, const FitSettings& settings,
                                            const std::vector<ThermalKind>& thermal) {
    std::vector<Parameter> refined;
    FitSettings each = settings;
    for (const ThermalKind model :
         kind == FitKind::OverTemperature ? thermal : std::vector{settings.thermal}) {
        each.thermal = model;
        for (const Parameter parameter : refinableParametersOf(kind, each)) {
            if (!contains(refined, parameter)) {
                refined.push_back(parameter);
            }
        }
    }
    std::vector<Parameter> nameable;
    for (const ParameterInfo& row : parameterTable) {
        if (contains(refined, row.parameter) ||
            (row.refinable && isImplied(row.parameter, settings.eosType, settings.eosOrder))) {
            nameable.push_back(row.parameter);
        }
    }
    // E0 first, as energy fits list their parameters.
    std::stable_partition(nameable.begin(), nameable.end(),
                          [](Parameter parameter) { return parameter == Parameter::E0; });
    return nameable;
}

std::string unknownParameterText(std::string_view name, const std::vector<Parameter>& nameable) {
    std::vector<std::string> keywords;
    keywords.reserve(nameable.size());
    for (const Parameter parameter : nameable) {
        keywords.emplace_back(parameterInfo(parameter).keyword);
    }
    return "unknown parameter " + quotedText(name) + " (use " + alternativesText(keywords) + ")";
}

std::optional<std::string> parameterValueProblem(Parameter parameter, double value, EosType type,
                                                 EosOrder order) {
    if (const auto problem = impliedValueProblem(parameter, type, order)) {
        return problem->text;
    }
    if (const auto problem = valueProblem(parameter, value)) {
        return problem->text;
    }
    return std::nullopt;
}

bool refinesAny(FitKind kind, const FitSettings& settings) {
    const std::vector<Parameter> refinable = refinableParametersOf(kind, settings);
    return std::any_of(refinable.begin(), refinable.end(), [&](Parameter parameter) {
        return settings.parameters[indexOf(parameter)].refine;
    });
}

FitOptions fitOptionsOf(const FitSettings& settings, const PvData& data) {
    FitOptions options;
    options.eosType = settings.eosType;
    options.eosOrder = settings.eosOrder;
    for (std::size_t k = 0; k < fitParameterCount; ++k) {
        options.parameters[k] = settings.parameters[indexOf(allFitParameters[k])];
    }
    options.weighting = settings.weighting;
    options.esdScaling = settings.esdScaling;
    if (settings.temperature) {
        options.temperature = *settings.temperature;
    } else if (data.hasT && !data.points.empty()) {
        options.temperature = data.points.front().T;
    } else {
        options.temperature = defaultEosParameters.Tref;
    }
    return options;
}

PvtFitOptions pvtFitOptionsOf(const FitSettings& settings) {
    PvtFitOptions options;
    options.eosType = settings.eosType;
    options.eosOrder = settings.eosOrder;
    options.thermalKind = settings.thermal;
    options.units = settings.units;
    options.tref = settings.tref;
    options.parameters = settings.parameters;
    options.weighting = settings.weighting;
    options.esdScaling = settings.esdScaling;
    return options;
}

EnergyFitOptions energyFitOptionsOf(const FitSettings& settings) {
    EnergyFitOptions options;
    options.eosType = settings.eosType;
    options.eosOrder = settings.eosOrder;
    for (const EnergyParameter parameter : allEnergyParameters) {
        options.parameters[indexOf(parameter)] =
            settings.parameters[indexOf(parameterOf(parameter))];
    }
    options.energyUnit = settings.energyUnit;
    options.volumeUnit = settings.volumeUnit;
    return options;
}

std::optional<ThermalProblem> settingsProblem(FitKind kind, const FitSettings& settings) {
    if (kind != FitKind::OverTemperature) {
        return std::nullopt;
    }
    return pvtOptionsProblem(pvtFitOptionsOf(settings));
}

bool FitOutcome::converged() const {
    return std::visit([](const auto& fit) { return fit.converged(); }, result);
}

bool FitOutcome::badInput() const {
    if (const auto* energy = std::get_if<EnergyFitResult>(&result)) {
        return energy->status == EnergyFitStatus::BadInput;
    }
    const auto* fit = std::get_if<FitResult>(&result);
    return (fit != nullptr ? fit->status : std::get<PvtFitResult>(result).status) ==
           FitStatus::BadInput;
}

const std::string& FitOutcome::message() const {
    return std::visit([](const auto& fit) -> const std::string& { return fit.message; }, result);
}

FitRemedy FitOutcome::remedy() const {
    if (const auto* fit = std::get_if<FitResult>(&result)) {
        return fit->remedy;
    }
    if (const auto* fit = std::get_if<PvtFitResult>(&result)) {
        return fit->remedy;
    }
    return FitRemedy::None;
}

std::optional<Parameter> FitOutcome::unresolvedParameter() const {
    if (const auto* fit = std::get_if<FitResult>(&result)) {
        return fit->unresolvedParameter;
    }
    if (const auto* fit = std::get_if<PvtFitResult>(&result)) {
        return fit->unresolvedParameter;
    }
    return std::nullopt;
}

const std::vector<std::string>& FitOutcome::warnings() const {
    return std::visit(
        [](const auto& fit) -> const std::vector<std::string>& { return fit.warnings; }, result);
}

FitOutcome fitMeasuredPoints(FitKind kind, const FitSettings& settings, const PvData& data) {
    if (kind == FitKind::OverTemperature) {
        return {fitPvtEquationOfState(data, pvtFitOptionsOf(settings))};
    }
    return {fitEquationOfState(data, fitOptionsOf(settings, data))};
}

FitOutcome fitEnergyPoints(const FitSettings& settings, const EnergyVolumeData& data) {
    return {fitEnergyVolume(data, energyFitOptionsOf(settings))};
}

} // namespace isoberg
