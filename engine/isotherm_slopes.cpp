#include "engine/isotherm_slopes.h"

#include "engine/pressure_volume.h"
#include "engine/single_precision.h"

#include <cmath>

namespace isoberg {

namespace {

using namespace single_precision;

// Each form's P, dP/du and d2P/du2 in u = ln x with the engine's exponents, so that the
// derivatives are those of the engine's own P(V). dP/dK0 comes with them.
struct Derivatives {
    double P;
    double Pu;
    double Puu;
    double dPdK0;
};

Derivatives birchMurnaghan(const EosModel& model, double x, double K) {
    const EosParameters& p = model.parameters;
    const double a = model.eosOrder > 2 ? 0.75 * (p.Kp0 - 4.0) : 0.0;
    const double bK = model.eosOrder == 4 ? 0.375 * p.Kpp0 : 0.0; // db/dK0
    const double b = model.eosOrder == 4
                         ? 0.375 * (K * p.Kpp0 + (p.Kp0 - 4.0) * (p.Kp0 - 3.0) + thirtyFiveNinths)
                         : 0.0;
    const double x2 = std::pow(x, twoThirds);
    const double x5 = std::pow(x, fiveThirds);
    const double x7 = std::pow(x, sevenThirds);
    // P = A Q with A = 1.5 K (x^(7/3) - x^(5/3)) and Q = 1 + a e + b e^2, e = x^(2/3) - 1.
    const double A = 1.5 * K * (x7 - x5);
    const double Au = 1.5 * K * (sevenThirds * x7 - fiveThirds * x5);
    const double Auu = 1.5 * K * (sevenThirds * sevenThirds * x7 - fiveThirds * fiveThirds * x5);
    const double e = x2 - 1.0;
    const double eu = twoThirds * x2;
    const double Q = (a * e + 1.0) + b * e * e;
    const double Qe = a + 2.0 * b * e;
    const double Qu = Qe * eu;
    const double Quu = 2.0 * b * eu * eu + Qe * twoThirds * eu;
    const double P = A * Q;
    return {P, Au * Q + A * Qu, Auu * Q + 2.0 * Au * Qu + A * Quu, P / K + A * bK * e * e};
}

Derivatives vinet(const EosModel& model, double x, double K) {
    // P = 3K w z with y = x^(-1/3), w = 1 - y and z = exp(2u/3 + eta w): dy/du = -y/3.
    const double eta = (model.parameters.Kp0 - 1.0) * 1.5;
    const double y = std::pow(x, -oneThird);
    const double w = 1.0 - y;
    const double z = std::exp(eta * w) / (y * y);
    const double s = oneThird * ((y + 2.0 * w) + eta * w * y); // (w z)' / z
    const double su = oneThird * oneThird * (y + eta * y * (y - w));
    const double zu = z * (2.0 * oneThird + eta * oneThird * y);
    const double P = 3.0 * K * w * z;
    return {P, 3.0 * K * z * s, 3.0 * K * (zu * s + z * su), P / K};
}

Derivatives naturalStrain(const EosModel& model, double x, double K) {
    // P = x K S(u) with S = u + a u^2 + b u^3.
    const EosParameters& p = model.parameters;
    const double u = std::log(x);
    const double a = model.eosOrder > 2 ? 0.5 * (p.Kp0 - 2.0) : 0.0;
    const double bK = model.eosOrder == 4 ? p.Kpp0 / 6.0 : 0.0;
    const double b =
        model.eosOrder == 4
            ? ((p.Kp0 - 2.0) + (K * p.Kpp0 + 1.0) + (p.Kp0 - 2.0) * (p.Kp0 - 2.0)) / 6.0
            : 0.0;
    const double S = (a * u * u + u) + b * u * u * u;
    const double Su = 1.0 + 2.0 * a * u + 3.0 * b * u * u;
    const double Suu = 2.0 * a + 6.0 * b * u;
    const double xK = x * K;
    const double P = xK * S;
    return {P, xK * (S + Su), xK * ((S + 2.0 * Su) + Suu), P / K + xK * bK * u * u * u};
}

Derivatives murnaghan(const EosModel& model, double x, double K) {
    const double Kp0 = model.parameters.Kp0;
    const double xK = std::pow(x, Kp0) * K;
    const double P = (K / Kp0) * (std::pow(x, Kp0) - 1.0);
    return {P, xK, xK * Kp0, P / K};
}

Derivatives derivativesAt(const EosModel& model, double x, double K) {
    switch (model.eosType) {
    case EosType::BirchMurnaghan:
        return birchMurnaghan(model, x, K);
    case EosType::Vinet:
        return vinet(model, x, K);
    case EosType::NaturalStrain:
        return naturalStrain(model, x, K);
    default:
        return murnaghan(model, x, K);
    }
}

} // namespace

IsothermSlopes isothermSlopesAtCompression(const EosModel& model, double x, double KT) {
    const Derivatives d = derivativesAt(model, x, KT);
    return {pressureAtCompression(model, x, KT), d.Pu, d.Puu, d.dPdK0};
}

IsothermSlopes isothermSlopesOfForm(const EosModel& model, double x, double KT) {
    const Derivatives d = derivativesAt(model, x, KT);
    return {d.P, d.Pu, d.Puu, d.dPdK0};
}

double exactBulkModulusAtVolume(const EosModel& model, double V) {
    const EosParameters& p = model.parameters;
    return derivativesAt(model, p.V0 / V, p.K0).Pu;
}

double exactBulkModulusDerivativeAtVolume(const EosModel& model, double V) {
    const EosParameters& p = model.parameters;
    const Derivatives d = derivativesAt(model, p.V0 / V, p.K0);
    return d.Puu / d.Pu;
}

} // namespace isoberg
