#include "engine/eos_model.h"

#include <cmath>

namespace isoberg {

namespace {
// Single-precision values of 35/9 and 19/36, widened to double.
constexpr double thirtyFiveNinths = 3.8888888359069824;
constexpr double nineteenThirtySixths = 0.5277777910232544;
} // namespace

void applyImpliedParameters(EosModel& model) {
    EosParameters& p = model.parameters;
    switch (model.eosType) {
    case EosType::BirchMurnaghan:
        if (model.eosOrder == 2) {
            p.Kp0 = 4.0;
        }
        if (model.eosOrder != 4) {
            p.Kpp0 = -((p.Kp0 - 4.0) * (p.Kp0 - 3.0) + thirtyFiveNinths) / p.K0;
        }
        break;
    case EosType::Vinet: {
        if (model.eosOrder == 2) {
            p.Kp0 = 1.0;
        }
        const double h = 0.5 * p.Kp0;
        p.Kpp0 = -((h * h + h) - nineteenThirtySixths) / p.K0;
        break;
    }
    case EosType::NaturalStrain:
        if (model.eosOrder == 2) {
            p.Kp0 = 2.0;
        }
        if (model.eosOrder != 4) {
            p.Kpp0 = -((p.Kp0 - 2.0) + 1.0 + (p.Kp0 - 2.0) * (p.Kp0 - 2.0)) / p.K0;
        }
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
