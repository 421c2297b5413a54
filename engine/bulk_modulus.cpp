#include "engine/bulk_modulus.h"

#include "engine/pressure_volume.h"
#include "engine/single_precision.h"

#include <cmath>

namespace isoberg {

namespace {

// The Eulerian strain's exponent and the numerical derivatives' relative step.
constexpr double strainExponent = single_precision::twoThirds;
constexpr double relativeStep = single_precision::oneInTenThousand;

// The Birch-Murnaghan closed forms share the strain f and the series S = K / (K0 (1+2f)^(5/2)).
struct BirchMurnaghanTerms {
    double a = 0.0;
    double b = 0.0;
    double f = 0.0;
    double S = 0.0;
};

BirchMurnaghanTerms birchMurnaghanTerms(const EosModel& model, double V) {
    const EosParameters& p = model.parameters;
    BirchMurnaghanTerms t;
    if (model.eosOrder > 2) {
        t.a = (p.Kp0 - 4.0) * 1.5;
    }
    if (model.eosOrder == 4) {
        // 1.5 (K0 K''0 + (K'0-4)(K'0-3) + 35/9) with 35/9 exact.
        t.b = (((p.K0 * 9.0) * p.Kpp0 + (p.Kp0 * 9.0) * p.Kp0 - p.Kp0 * 63.0) + 143.0) / 6.0;
    }
    const double x = p.V0 / V;
    t.f = (std::pow(x, strainExponent) - 1.0) * 0.5;
    const double f = t.f;
    t.S = ((t.b * 11.0 * f) * f) * f +
          (((t.a * 9.0 + t.b * 3.0) * f) * f + ((t.a * 2.0 + 7.0) * f + 1.0));
    return t;
}

bool isNumerical(EosType type) {
    return type == EosType::Vinet || type == EosType::NaturalStrain;
}

double pressureAtReference(const EosModel& model, double V) {
    return pressureAtVolume(model, V, model.parameters.Tref);
}

// The two volumes of a central difference about V; their computed difference is the denominator.
struct Bracket {
    double minus;
    double plus;
};

Bracket bracketAround(double V) {
    const double h = V * relativeStep;
    return {V - h, h + V};
}

} // namespace

double bulkModulusAtVolume(const EosModel& model, double V) {
    const EosParameters& p = model.parameters;
    if (model.eosType == EosType::BirchMurnaghan) {
        const BirchMurnaghanTerms t = birchMurnaghanTerms(model, V);
        return (std::pow(t.f * 2.0 + 1.0, 2.5) * p.K0) * t.S;
    }
    if (isNumerical(model.eosType)) {
        const Bracket v = bracketAround(V);
        return ((pressureAtReference(model, v.minus) - pressureAtReference(model, v.plus)) * V) /
               (v.plus - v.minus);
    }
    return pressureAtReference(model, V) * p.Kp0 + p.K0;
}

double bulkModulusDerivativeAtVolume(const EosModel& model, double V) {
    if (model.eosType == EosType::BirchMurnaghan) {
        const BirchMurnaghanTerms t = birchMurnaghanTerms(model, V);
        const double a = t.a;
        const double b = t.b;
        const double f = t.f;
        const double N = (((a * 81.0 + b * 60.0) * f) * f +
                          ((a * 2.0 + 12.0) + ((a * 32.0 + 49.0) + b * 6.0) * f)) +
                         ((b * 121.0 * f) * f) * f;
        return N / (t.S * 3.0);
    }
    if (isNumerical(model.eosType)) {
        const Bracket v = bracketAround(V);
        return (bulkModulusAtVolume(model, v.minus) - bulkModulusAtVolume(model, v.plus)) /
               (pressureAtReference(model, v.minus) - pressureAtReference(model, v.plus));
    }
    return model.parameters.Kp0;
}

} // namespace isoberg
