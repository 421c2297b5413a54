#include "model/parameters.h"

#include "model/number_text.h"

#include "engine/eos_catalogue.h"

#include <string>
#include <vector>

namespace isoberg {

namespace {

// The field of each of the isotherm's parameters, in table order.
constexpr std::array<double EosParameters::*, modelParameterCount> fields{
    &EosParameters::V0,   &EosParameters::K0,     &EosParameters::Kp0,    &EosParameters::Kpp0,
    &EosParameters::Tref, &EosParameters::alpha0, &EosParameters::alpha1, &EosParameters::dKdT};

// The index of the first thermal row.
constexpr std::size_t firstThermal = indexOf(Parameter::a0);

// The field of each thermal row, in table order.
constexpr std::array<double ThermalModel::*, thermalParameters.size()> thermalFields{
    &ThermalModel::a0,      &ThermalModel::a1,    &ThermalModel::a2,     &ThermalModel::theta0,
    &ThermalModel::gamma0,  &ThermalModel::q0,    &ThermalModel::alpha0, &ThermalModel::thetaE,
    &ThermalModel::alphaKT, &ThermalModel::dKdTV, &ThermalModel::aTange, &ThermalModel::bTange,
    &ThermalModel::q1};

static_assert(
    [] {
        for (std::size_t i = 0; i < parameterCount; ++i) {
            if (indexOf(parameterTable[i].parameter) != i) {
                return false;
            }
        }
        for (std::size_t i = 0; i < modelParameterCount; ++i) {
            if (allParameters[i] != parameterTable[i].parameter || parameterTable[i].readBy == 0) {
                return false;
            }
        }
        for (std::size_t i = 0; i < thermalParameters.size(); ++i) {
            const ParameterInfo& row = parameterTable[firstThermal + i];
            if (thermalParameters[i] != row.parameter || !row.refinable ||
                (row.readBy & thermal_kinds::calculator) != 0) {
                return false;
            }
        }
        for (std::size_t i = 0; i < refinableCount; ++i) {
            if (!parameterTable[i].refinable || indexOf(refinableParameters[i]) != i) {
                return false;
            }
        }
        for (std::size_t i = 0; i < thermalKindTable.size(); ++i) {
            if (static_cast<std::size_t>(thermalKindTable[i].kind) != i) {
                return false;
            }
        }
        const ParameterInfo& energy = parameterTable[modelParameterCount];
        return energy.parameter == Parameter::E0 && !energy.refinable && energy.readBy == 0 &&
               firstThermal == modelParameterCount + 1;
    }(),
    "the table lists every parameter once, in the order of the enumeration, the isothermally "
    "refinable first, the isotherm's, E0, then the thermal ones; the kinds in their order");

double ThermalModel::*thermalField(Parameter parameter) {
    // E0 and the isotherm's rows are below the first thermal one: out of range.
    return thermalFields.at(indexOf(parameter) - firstThermal);
}

} // namespace

std::optional<Parameter> parameterFromName(std::string_view name) {
    for (const ParameterInfo& info : parameterTable) {
        if (equalsIgnoringCase(name, info.key) || equalsIgnoringCase(name, info.keyword)) {
            return info.parameter;
        }
    }
    return std::nullopt;
}

double parameterValue(const EosParameters& p, Parameter parameter) {
    return p.*fields.at(indexOf(parameter));
}

void setParameterValue(EosParameters& p, Parameter parameter, double value) {
    p.*fields.at(indexOf(parameter)) = value;
}

double parameterValue(const ThermalEosModel& model, Parameter parameter) {
    if (!isThermalParameter(parameter)) {
        return parameterValue(model.isotherm.parameters, parameter);
    }
    return model.thermal.*thermalField(parameter);
}

void setParameterValue(ThermalEosModel& model, Parameter parameter, double value) {
    if (!isThermalParameter(parameter)) {
        setParameterValue(model.isotherm.parameters, parameter, value);
    } else {
        model.thermal.*thermalField(parameter) = value;
    }
}

double parameterDefault(Parameter parameter) {
    if (isThermalParameter(parameter)) {
        return ThermalModel{}.*thermalField(parameter);
    }
    return parameterValue(defaultEosParameters, parameter);
}

const ThermalKindInfo& thermalKindInfo(ThermalKind kind) {
    return thermalKindTable[static_cast<std::size_t>(kind)];
}

std::optional<ThermalKind> thermalKindFromName(std::string_view name) {
    for (const ThermalKindInfo& info : thermalKindTable) {
        if (equalsIgnoringCase(name, info.name)) {
            return info.kind;
        }
    }
    return std::nullopt;
}

std::string thermalKindNameList() {
    std::vector<std::string> names;
    names.reserve(thermalKindTable.size());
    for (const ThermalKindInfo& info : thermalKindTable) {
        names.emplace_back(info.name);
    }
    return alternativesText(names);
}

bool thermalKindRequires(ThermalKind kind, Parameter parameter) {
    switch (kind) {
    case ThermalKind::FeiExpansion:
    case ThermalKind::HollandPowell1998Expansion:
        return parameter == Parameter::a0;
    case ThermalKind::MieGrueneisenDebye:
    case ThermalKind::PowerLawMieGrueneisenDebye:
        return parameter == Parameter::theta0 || parameter == Parameter::gamma0 ||
               parameter == Parameter::q0;
    case ThermalKind::SpezialeMieGrueneisenDebye:
        return parameter == Parameter::theta0 || parameter == Parameter::gamma0 ||
               parameter == Parameter::q0 || parameter == Parameter::q1;
    case ThermalKind::HollandPowellEinstein:
        return parameter == Parameter::alpha0HP || parameter == Parameter::thetaE;
    case ThermalKind::LinearThermalPressure:
        return parameter == Parameter::alphaKT;
    case ThermalKind::TangeMieGrueneisenDebye:
        return parameter == Parameter::theta0 || parameter == Parameter::gamma0 ||
               parameter == Parameter::aTange || parameter == Parameter::bTange;
    case ThermalKind::CalculatorExpansion:
        break;
    }
    return false;
}

bool isImplied(Parameter parameter, EosType type, EosOrder order) {
    switch (parameter) {
    case Parameter::Kp0:
        return impliesKp0(type, order);
    case Parameter::Kpp0:
        return impliesKpp0(type, order);
    default:
        return false;
    }
}

} // namespace isoberg
