#include "fit/pvt_choices.h"

#include "model/number_text.h"

#include "engine/eos_catalogue.h"

#include <cmath>
#include <limits>

namespace isoberg {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Where a thermal parameter starts when nothing else tells: values of common oxides and metals
// (alpha near 3e-5/K, K' near 4, gamma near 1.5, Debye and Einstein temperatures of some
// hundred K); terms that refine a leading one start at 0.
double typicalValue(const EosModel& isotherm, Parameter parameter) {
    const double K0 = isotherm.parameters.K0;
    switch (parameter) {
    case Parameter::alpha0:
        return typicalExpansivity * 1e5; // in 1e-5/K
    case Parameter::dKdT:
        // dK/dT is about -alpha K0 K'0 at zero pressure.
        return -typicalExpansivity * K0 * typicalKp0;
    case Parameter::a0:
    case Parameter::alpha0HP:
        return typicalExpansivity;
    case Parameter::theta0:
    case Parameter::thetaE:
        return 500.0;
    case Parameter::gamma0:
        return 1.5;
    case Parameter::q0:
        return 1.0;
    case Parameter::alphaKT:
        return typicalExpansivity * K0;
    // Tange's gamma falling by a fifth of gamma0 under strong compression, as the cube of V/V0:
    // a start where gamma depends on V (b = 0 would be no model).
    case Parameter::aTange:
        return 0.2;
    case Parameter::bTange:
        return 3.0;
    // Speziale's q falling with compression as (V/V0)^q1, as periclase's does.
    case Parameter::q1:
        return 10.0;
    default: // alpha1, a1, a2, dKdTV
        return 0.0;
    }
}

} // namespace

void withPvtChoices(ThermalEosModel& model, const PvtFitOptions& options) {
    for (const Parameter parameter :
         pvtFitParameters(options.eosType, options.eosOrder, options.thermalKind)) {
        const ParameterChoice& choice = options.parameters[indexOf(parameter)];
        if (choice.value) {
            setParameterValue(model, parameter, *choice.value);
        } else if (!isothermalFitRefines(parameter)) {
            setParameterValue(model, parameter, typicalValue(model.isotherm, parameter));
        }
    }
    applyImpliedParameters(model.isotherm);
}

std::vector<const PvPoint*> usedPvtPoints(const PvData& data) {
    std::vector<const PvPoint*> used;
    for (const PvPoint& point : data.points) {
        if (point.use) {
            used.push_back(&point);
        }
    }
    return used;
}

std::vector<Parameter> pvtFitParameters(EosType type, EosOrder order, ThermalKind kind) {
    std::vector<Parameter> parameters;
    for (const ParameterInfo& row : parameterTable) {
        if (row.refinable && thermalKindReads(kind, row.parameter) &&
            !isImplied(row.parameter, type, order)) {
            parameters.push_back(row.parameter);
        }
    }
    return parameters;
}

double referenceTemperatureOf(const PvData& data, const PvtFitOptions& options) {
    if (options.tref) {
        return *options.tref;
    }
    double lowest = notANumber;
    for (const PvPoint* point : usedPvtPoints(data)) {
        if (!(point->T >= lowest)) {
            lowest = point->T;
        }
    }
    return lowest;
}

std::optional<ThermalProblem> pvtOptionsProblem(const PvtFitOptions& options) {
    if (options.tref && !(*options.tref > 0.0 && std::isfinite(*options.tref))) {
        return ThermalProblem{"tref",
                              "Tref = " + shortestText(*options.tref) + " K is not above 0 K"};
    }
    ThermalEosModel model{EosModel{defaultEosParameters, options.eosType, options.eosOrder},
                          ThermalModel{options.thermalKind}, options.units};
    withPvtChoices(model, options);
    return thermalModelProblem(model);
}

bool thermalKindNests(ThermalKind smaller, ThermalKind larger) {
    // alpha0 + alpha1 T is a0 + a1 T + a2 / T^2 with a2 = 0, and both carry K0 by dK/dT.
    return smaller == ThermalKind::CalculatorExpansion && larger == ThermalKind::FeiExpansion;
}

} // namespace isoberg
