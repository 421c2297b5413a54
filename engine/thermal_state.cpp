#include "engine/thermal_state.h"

#include "engine/isotherm_slopes.h"
#include "engine/precise_volume.h"
#include "engine/volume_bracket.h"

#include <boost/math/special_functions/bernoulli.hpp>
#include <boost/math/special_functions/expint.hpp>
#include <boost/math/special_functions/factorials.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace isoberg {

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// Above this x, e^-x is below the doubles and D3(x) = (pi^4 / 5) / x^3.
constexpr double debyeAsymptoticFrom = 700.0;
constexpr double debyeLimit =
    std::numbers::pi * std::numbers::pi * std::numbers::pi * std::numbers::pi / 5.0;

// D3(x) = 1 - 3x/8 + sum_k c_k x^2k with c_k = 3 B_2k / ((2k + 3) (2k)!), which converges for
// x < 2 pi; up to x = 3 its terms fall by (x / 2 pi)^2 < 0.23 each, and 26 of them reach the
// rounding of the sum.
constexpr double debyeSeriesTo = 3.0;
constexpr int debyeSeriesTerms = 26;

std::array<double, debyeSeriesTerms> debyeSeriesCoefficients() {
    std::array<double, debyeSeriesTerms> c{};
    for (int k = 1; k <= debyeSeriesTerms; ++k) {
        const auto twoK = static_cast<unsigned>(2 * k);
        c[static_cast<std::size_t>(k - 1)] =
            3.0 * boost::math::bernoulli_b2n<double>(k) /
            ((2.0 * k + 3.0) * boost::math::factorial<double>(twoK));
    }
    return c;
}

double debyeSeries(double x) {
    static const std::array<double, debyeSeriesTerms> c = debyeSeriesCoefficients();
    const double x2 = x * x;
    double sum = 0.0;
    for (std::size_t k = c.size(); k-- > 0;) {
        sum = (sum + c[k]) * x2;
    }
    return 1.0 - 3.0 * x / 8.0 + sum;
}

// Beyond the series: (3 / x^3) (pi^4 / 15 - sum_k e^-kx (x^3/k + 3x^2/k^2 + 6x/k^3 + 6/k^4)),
// the integral's tail term by term, to the first term below the rounding of pi^4 / 15.
double debyeTail(double x) {
    double sum = 0.0;
    for (int k = 1;; ++k) {
        const double kx = k * x;
        const double term = std::exp(-kx) * (((kx + 3.0) * kx + 6.0) * kx + 6.0) /
                            (static_cast<double>(k) * k * k * k);
        sum += term;
        if (term < 1e-17 * sum) {
            break;
        }
    }
    return 3.0 * ((debyeLimit / 3.0 - sum) / x) / x / x;
}

// 1 / (e^t - 1), and t^2 e^t / (e^t - 1)^2 written as t^2 b (1 + b) so that a large t gives 0,
// not inf / inf.
double boseFactor(double t) {
    return 1.0 / std::expm1(t);
}
double einsteinHeatFactor(double t, double b) {
    return t * b * t * (1.0 + b);
}

// The Debye energy of the model's atoms at T with D = D3(theta / T), E = 3 s T D with s the
// energy scale n Z k_B (or n R): the one expression both the pressure and its derivatives take,
// so that they agree bit for bit.
double debyeThermalEnergy(double scale, double T, double D) {
    return 3.0 * scale * T * D;
}

// E with the quantities its derivatives need: Cv = dE/dT, W = Cv T - E = -theta dE/dtheta, and
// Wg = theta dW/dtheta.
struct DebyeEnergy {
    double E;
    double Cv;
    double W;
    double Wg;
};

DebyeEnergy debyeEnergy(double scale, double theta, double T) {
    const double t = theta / T;
    const double D = debyeFunction3(t);
    const double b = boseFactor(t);
    const double tb = t * b;
    const double c = einsteinHeatFactor(t, b);
    const double sT = 3.0 * scale * T;
    return {debyeThermalEnergy(scale, T, D), 3.0 * scale * (4.0 * D - 3.0 * tb),
            sT * (3.0 * D - 3.0 * tb), sT * ((6.0 * tb - 9.0 * D) + 3.0 * c)};
}

// Pth(V, T) - Pth(V, Tref) with its derivatives in u = ln(V0/V) and T, and gamma.
struct ThermalPressureTerms {
    double P = 0.0;
    double Pu = 0.0;
    double Puu = 0.0;
    double PT = 0.0;
    double gamma = noValue;
};

// gamma(V) and theta(V) of a Debye solid at u = ln(V0/V), with what the derivatives of Pth take:
// q = -dln(gamma)/du and its slope qu = dq/du, and s = dln(theta)/du with its slope su. Where
// theta is the integral of gamma, s = gamma.
struct DebyeVolumeLaw {
    double gamma;
    double theta;
    double q;
    double qu;
    double s;
    double su;
};

// Ei(c y) - Ei(c) for y > 0: the series ln y + sum c^k (y^k - 1) / (k k!) where it converges in
// a few terms without cancellation (it holds c = 0, where each Ei is infinite), Boost's Ei
// beyond.
constexpr double exponentialIntegralSeriesBound = 4.0;
constexpr int exponentialIntegralSeriesTerms = 80;

double exponentialIntegralDifference(double c, double y) {
    if (std::abs(c) * std::max(1.0, y) > exponentialIntegralSeriesBound) {
        return boost::math::expint(c * y) - boost::math::expint(c);
    }
    double sum = std::log(y);
    double ck = 1.0; // c^k / k!
    double yk = 1.0; // y^k
    for (int k = 1; k <= exponentialIntegralSeriesTerms; ++k) {
        ck *= c / k;
        yk *= y;
        const double term = ck * (yk - 1.0) / k;
        sum += term;
        if (std::abs(term) <= std::numeric_limits<double>::epsilon() * std::abs(sum)) {
            break;
        }
    }
    return sum;
}

DebyeVolumeLaw debyeVolumeLaw(const ThermalModel& th, double u) {
    switch (th.kind) {
    case ThermalKind::TangeMieGrueneisenDebye: {
        // q = a b gamma0 (V/V0)^b / gamma, dq/du = -q (b - q).
        const double a = th.aTange;
        const double b = th.bTange;
        const double xb = std::exp(-b * u); // (V/V0)^b
        const double gamma = th.gamma0 * (1.0 + a * (xb - 1.0));
        const double theta =
            th.theta0 * std::exp((1.0 - a) * th.gamma0 * u + (th.gamma0 - gamma) / b);
        const double q = a * b * th.gamma0 * xb / gamma;
        return {gamma, theta, q, -(q * (b - q)), gamma, -(q * gamma)};
    }
    case ThermalKind::PowerLawMieGrueneisenDebye: {
        // ln(theta) = ln(theta0) + gamma u: s = gamma (1 - q u), ds/du = -q gamma (2 - q u).
        const double q = th.q0;
        const double gamma = th.gamma0 * std::exp(-q * u);
        const double theta = th.theta0 * std::exp(gamma * u);
        const double qu1 = 1.0 - q * u;
        return {gamma, theta, q, 0.0, gamma * qu1, -(q * gamma) * (1.0 + qu1)};
    }
    case ThermalKind::SpezialeMieGrueneisenDebye: {
        // With c = q0 / q1 and y = (V/V0)^q1: gamma = gamma0 exp(c (y - 1)), and
        // int_1^x gamma dx / x = (gamma0 / q1) e^-c (Ei(c y) - Ei(c)).
        const double c = th.q0 / th.q1;
        const double y = std::exp(-th.q1 * u);
        const double gamma = th.gamma0 * std::exp(c * (y - 1.0));
        const double integral =
            th.gamma0 / th.q1 * std::exp(-c) * exponentialIntegralDifference(c, y);
        const double q = th.q0 * y;
        return {gamma, th.theta0 * std::exp(-integral), q, -(th.q1 * q), gamma, -(q * gamma)};
    }
    default: {
        // gamma = gamma0 (V/V0)^q0, theta = theta0 exp((gamma0 - gamma) / q0): q constant.
        const double q = th.q0;
        const double gamma = th.gamma0 * std::exp(-q * u);
        const double theta = th.theta0 * std::exp((th.gamma0 - gamma) / q);
        return {gamma, theta, q, 0.0, gamma, -(q * gamma)};
    }
    }
}

// Pth = g E of a Debye solid with g = gamma / V: dg/du = (1 - q) g, dE/du = -s W with
// W = Cv T - E, d2E/du2 = -su W - s^2 Wg, and d(1 - q)/du = -qu adds -qu E to Puu.
ThermalPressureTerms debyeThermalPressure(const ThermalEosModel& model, double V, double T,
                                          const DebyeVolumeLaw& law) {
    const double scale = thermalEnergyScale(model.units);
    const DebyeEnergy hot = debyeEnergy(scale, law.theta, T);
    const DebyeEnergy ref = debyeEnergy(scale, law.theta, model.isotherm.parameters.Tref);
    const double g = law.gamma / V;
    const double E = hot.E - ref.E;
    const double W = hot.W - ref.W;
    const double Eu = -law.s * W;
    const double Euu = -law.su * W - law.s * law.s * (hot.Wg - ref.Wg);
    const double r = 1.0 - law.q;
    return {g * E, g * (r * E + Eu), g * (((r * r * E + 2.0 * r * Eu) + Euu) - law.qu * E),
            g * hot.Cv, law.gamma};
}

ThermalPressureTerms hollandPowellEinstein(const ThermalEosModel& model, double T) {
    const ThermalModel& th = model.thermal;
    const EosParameters& p = model.isotherm.parameters;
    const double t = th.thetaE / T;
    const double t0 = th.thetaE / p.Tref;
    const double b = boseFactor(t);
    const double b0 = boseFactor(t0);
    const double scale = th.alpha0 * p.K0 / einsteinHeatFactor(t0, b0);
    return {scale * th.thetaE * (b - b0), 0.0, 0.0, scale * einsteinHeatFactor(t, b), noValue};
}

ThermalPressureTerms linearThermalPressure(const ThermalEosModel& model, double u, double T) {
    const ThermalModel& th = model.thermal;
    const double dT = T - model.isotherm.parameters.Tref;
    const double slope = th.alphaKT + th.dKdTV * u;
    return {slope * dT, th.dKdTV * dT, 0.0, slope, noValue};
}

// Pel(T) - Pel(Tref) of the model's electronic pressure, with its slope in T.
ElectronicPressureValue electronicPressureTerm(const ThermalEosModel& model, double T) {
    const ElectronicPressure id = model.thermal.electronic;
    if (id == ElectronicPressure::None) {
        return {0.0, 0.0};
    }
    const ElectronicPressureValue hot = electronicPressureAt(id, T);
    return {hot.P - electronicPressureAt(id, model.isotherm.parameters.Tref).P, hot.slope};
}

ThermalPressureTerms latticeThermalPressure(const ThermalEosModel& model, double V, double u,
                                            double T) {
    const ThermalKind kind = model.thermal.kind;
    if (hasGrueneisenParameter(kind)) {
        return debyeThermalPressure(model, V, T, debyeVolumeLaw(model.thermal, u));
    }
    if (kind == ThermalKind::HollandPowellEinstein) {
        return hollandPowellEinstein(model, T);
    }
    return linearThermalPressure(model, u, T);
}

ThermalPressureTerms thermalPressureTerms(const ThermalEosModel& model, double V, double u,
                                          double T) {
    ThermalPressureTerms terms = latticeThermalPressure(model, V, u, T);
    if (model.thermal.electronic != ElectronicPressure::None) {
        const ElectronicPressureValue electronic = electronicPressureTerm(model, T);
        terms.P += electronic.P;
        terms.PT += electronic.slope;
    }
    return terms;
}

// Pth(V, T) - Pth(V, Tref) alone: for a Debye solid without the derivatives' terms, in the
// same arithmetic as debyeThermalPressure's P.
double thermalPressureValue(const ThermalEosModel& model, double V, double u, double T) {
    const ThermalModel& th = model.thermal;
    if (!hasGrueneisenParameter(th.kind)) {
        return thermalPressureTerms(model, V, u, T).P;
    }
    const DebyeVolumeLaw law = debyeVolumeLaw(th, u);
    const double Tref = model.isotherm.parameters.Tref;
    const double scale = thermalEnergyScale(model.units);
    const double E = debyeThermalEnergy(scale, T, debyeFunction3(law.theta / T)) -
                     debyeThermalEnergy(scale, Tref, debyeFunction3(law.theta / Tref));
    const double P = law.gamma / V * E;
    return th.electronic == ElectronicPressure::None ? P : P + electronicPressureTerm(model, T).P;
}

// P and its derivatives at (V, T): dPdu = K_T, dKdu = dK_T/du, PT = (dP/dT)_V.
struct Point {
    double P;
    double K;
    double dKdu;
    double PT;
    double gamma;
    double Pth;
};

// With `exact` false, P is the form's own within a few ulps, for Newton's method.
Point pointAt(const ThermalEosModel& model, double V, double T, bool exact = true) {
    const ThermalKind kind = model.thermal.kind;
    if (isThermalPressure(kind)) {
        const EosParameters& p = model.isotherm.parameters;
        const double x = p.V0 / V;
        const IsothermSlopes iso = exact ? isothermSlopesAtCompression(model.isotherm, x, p.K0)
                                         : isothermSlopesOfForm(model.isotherm, x, p.K0);
        const ThermalPressureTerms th = thermalPressureTerms(model, V, std::log(x), T);
        return {iso.P + th.P, iso.K + th.Pu, iso.dKdu + th.Puu, th.PT, th.gamma, th.P};
    }
    // Thermal expansion: (dP/dT)_V = K alpha0(T) + dK0/dT (dP/dK0) at fixed V0(T)/V.
    const double V0T = thermalZeroPressureVolume(model, T);
    const double K0T = thermalZeroPressureBulkModulus(model, T);
    const IsothermSlopes iso = isothermSlopesAtCompression(model.isotherm, V0T / V, K0T);
    const double PT =
        iso.K * zeroPressureExpansivity(model, T) + model.isotherm.parameters.dKdT * iso.dPdK0;
    return {iso.P, iso.K, iso.dKdu, PT, noValue, noValue};
}

ThermalState stateFromPoint(const Point& point, double V, double T) {
    ThermalState state;
    state.P = point.P;
    state.V = V;
    state.T = T;
    state.KT = point.K;
    state.KpT = point.dKdu / point.K;
    state.alpha = point.PT / point.K;
    state.gamma = point.gamma;
    state.Pth = point.Pth;
    return state;
}

// The solve of a thermal-pressure model, like the isothermal precise solve: Newton's method in
// u = ln(V0/V) with the analytic K_T, started from Murnaghan's closed form, then steps of a few
// ulps that bracket the root of the computed P(V, T), closed by TOMS 748. Where Newton's method
// leaves the physical branch (K_T <= 0 on its way) or does not converge, a march from V0
// brackets the root instead.

// Newton's method stays within a factor e of V0 in tension and ln(V0/V) < 300 in compression.
constexpr double leastLogCompression = -1.0;
constexpr int maxGuessSteps = 64;
// Newton's method stops after a step of 1e-8 in u (the next would be of order 1e-16); the steps
// of bracketNear take it the rest of the way.
constexpr int maxNewtonSteps = 50;
constexpr double newtonTolerance = 1e-8;

// P(V, T) at one temperature.
struct PressureAtTemperature {
    const ThermalEosModel& model;
    double T;
    double operator()(double V) const { return pressureAtVolumeAndTemperature(model, V, T); }
};
using Difference = volume_bracket::PressureDifference<PressureAtTemperature>;
using volume_bracket::Bracket;

// Steps from V that double from one ulp, towards the root, until f changes sign.
bool bracketNear(Difference& f, double V, double fV, Bracket& bracket) {
    // P falls as V grows: a pressure above the target puts the root at larger volumes.
    double step = std::copysign(std::numeric_limits<double>::epsilon() * V, fV);
    for (int n = 0; n < maxGuessSteps; ++n) {
        const double W = V + step;
        if (!(W > 0.0) || !std::isfinite(W)) {
            return false;
        }
        const double fW = f(W);
        if (std::isnan(fW)) {
            return false;
        }
        if ((fV <= 0.0) != (fW <= 0.0) || fW == 0.0) {
            bracket = {V, W, fV, fW};
            return true;
        }
        V = W;
        fV = fW;
        step *= 2.0;
    }
    return false;
}

bool bracketByNewton(const ThermalEosModel& model, Difference& f, double P0, Bracket& bracket) {
    const EosParameters& p = model.isotherm.parameters;
    const double V0 = p.V0;
    const double excess = f.target() - P0;
    const double growth = p.Kp0 * excess / p.K0;
    double u = p.Kp0 > 0.0 && growth > -1.0 ? std::log1p(growth) / p.Kp0 : excess / p.K0;
    u = std::clamp(u, leastLogCompression, volume_bracket::maxLogCompression);
    // P rises with u where K_T > 0; a step from where it does not leaves the root to the march.
    // Convergence is quadratic: after a step below newtonTolerance the error is a few ulps of u.
    bool converged = false;
    for (int n = 0; n < maxNewtonSteps && !converged; ++n) {
        f.countOne();
        const Point point = pointAt(model, V0 * std::exp(-u), f.pressureAt().T, false);
        const double step = (point.P - f.target()) / point.K;
        if (!(point.K > 0.0) || !std::isfinite(step)) {
            return false;
        }
        u = std::clamp(u - step, leastLogCompression, volume_bracket::maxLogCompression);
        converged = std::abs(step) <= newtonTolerance * std::max(1.0, std::abs(u));
    }
    if (!converged) {
        return false;
    }
    const double V = V0 * std::exp(-u);
    if (!std::isfinite(V) || !(V > 0.0)) {
        return false;
    }
    const double fV = f(V);
    if (std::isnan(fV)) {
        return false;
    }
    if (fV == 0.0) {
        bracket = {V, V, fV, fV};
        return true;
    }
    return bracketNear(f, V, fV, bracket);
}

VolumeSolution solveThermalPressureVolume(const ThermalEosModel& model, double P, double T) {
    if (std::isnan(P)) {
        return {noValue, 0, NoVolumeReason::NotANumber};
    }
    if (std::isinf(P)) {
        return {noValue, 0, unreachableReason(P)};
    }
    Difference f(PressureAtTemperature{model, T}, P);
    const double V0 = model.isotherm.parameters.V0;
    const double f0 = f(V0);
    if (std::isnan(f0)) {
        return {noValue, f.count(), NoVolumeReason::NotANumber};
    }
    if (f0 == 0.0) {
        return {V0, f.count(), NoVolumeReason::None};
    }
    Bracket bracket{};
    bool found = bracketByNewton(model, f, f0 + P, bracket);
    if (!found) {
        const VolumeSolution failed =
            volume_bracket::marchFromZeroPressure(f, V0, f0, bracket, found);
        if (!found) {
            return failed;
        }
    }
    return volume_bracket::closeBracket(f, bracket);
}

} // namespace

double debyeFunction3(double x) {
    if (!(x >= 0.0)) {
        return noValue;
    }
    if (x >= debyeAsymptoticFrom) {
        return ((debyeLimit / x) / x) / x;
    }
    return x <= debyeSeriesTo ? debyeSeries(x) : debyeTail(x);
}

double pressureAtVolumeAndTemperature(const ThermalEosModel& model, double V, double T) {
    const ThermalKind kind = model.thermal.kind;
    if (kind == ThermalKind::CalculatorExpansion) {
        return pressureAtVolume(model.isotherm, V, T);
    }
    if (isThermalExpansion(kind)) {
        return pressureAtCompression(model.isotherm, thermalZeroPressureVolume(model, T) / V,
                                     thermalZeroPressureBulkModulus(model, T));
    }
    const EosParameters& p = model.isotherm.parameters;
    const double x = p.V0 / V;
    return pressureAtCompression(model.isotherm, x, p.K0) +
           thermalPressureValue(model, V, std::log(x), T);
}

double thermalPressureAt(const ThermalEosModel& model, double V, double T) {
    if (!isThermalPressure(model.thermal.kind)) {
        return noValue;
    }
    return thermalPressureValue(model, V, std::log(model.isotherm.parameters.V0 / V), T);
}

VolumeSolution solveThermalVolume(const ThermalEosModel& model, double P, double T) {
    const ThermalKind kind = model.thermal.kind;
    if (kind == ThermalKind::CalculatorExpansion) {
        return solveVolumePrecisely(model.isotherm, P, T);
    }
    if (isThermalExpansion(kind)) {
        return solveVolumePrecisely(isothermAtTemperature(model, T), P, T);
    }
    return solveThermalPressureVolume(model, P, T);
}

ThermalState thermalStateAtVolume(const ThermalEosModel& model, double V, double T) {
    return stateFromPoint(pointAt(model, V, T), V, T);
}

ThermalState thermalStateAtPressure(const ThermalEosModel& model, double P, double T) {
    const VolumeSolution solution = solveThermalVolume(model, P, T);
    if (solution.reason != NoVolumeReason::None || std::isnan(solution.volume)) {
        ThermalState state;
        state.P = P;
        state.T = T;
        state.V = state.KT = state.KpT = state.alpha = state.gamma = state.Pth = noValue;
        state.reason = solution.reason;
        return state;
    }
    ThermalState state = stateFromPoint(pointAt(model, solution.volume, T), solution.volume, T);
    state.P = P;
    return state;
}

} // namespace isoberg
