#include "engine/eos_model.h"

#include "engine/eos_catalogue.h"
#include "engine/single_precision.h"

#include <cmath>

namespace isoberg {

void applyImpliedParameters(EosModel& model) {
    EosParameters& p = model.parameters;
    const EosForm& form = eosFormOf(model.eosType);
    const EosOrderRule rule = eosOrderRule(model.eosType, model.eosOrder);
    if (rule.impliesKp0) {
        p.Kp0 = form.impliedKp0;
    }
    if (!rule.impliesKpp0) {
        return;
    }
    // The K''0 at which the next term of each expansion vanishes.
    switch (form.type) {
    case EosType::BirchMurnaghan:
        p.Kpp0 = -((p.Kp0 - 4.0) * (p.Kp0 - 3.0) + single_precision::thirtyFiveNinths) / p.K0;
        break;
    case EosType::Vinet: {
        const double h = 0.5 * p.Kp0;
        p.Kpp0 = -((h * h + h) - single_precision::nineteenThirtySixths) / p.K0;
        break;
    }
    case EosType::NaturalStrain:
        p.Kpp0 = -((p.Kp0 - 2.0) + 1.0 + (p.Kp0 - 2.0) * (p.Kp0 - 2.0)) / p.K0;
        break;
    default:
        p.Kpp0 = 0.0;
        break;
    }
}

double zeroPressureVolumeAt(const EosModel& model, double T) {
    const EosParameters& p = model.parameters;
    const double A = p.alpha0 / 100000.0;
    const double B = (p.alpha1 / 10000.0) / 10000.0;
    return p.V0 * std::exp((T - p.Tref) * A + (B * 0.5) * (T * T - p.Tref * p.Tref));
}

double zeroPressureBulkModulusAt(const EosModel& model, double T) {
    const EosParameters& p = model.parameters;
    return (T - p.Tref) * p.dKdT + p.K0;
}

} // namespace isoberg
