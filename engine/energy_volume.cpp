#include "engine/energy_volume.h"

#include "engine/eos_catalogue.h"

#include <array>
#include <cmath>

namespace isoberg {

namespace {

// The coefficients 1/(n! (n + k + 1)) of the series of M_k(z), k = 0, 1, 2.
constexpr std::size_t seriesTerms = 21;
constexpr std::array<std::array<double, seriesTerms>, 3> seriesCoefficients = [] {
    std::array<std::array<double, seriesTerms>, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) {
        double factorial = 1.0;
        for (std::size_t n = 0; n < seriesTerms; ++n) {
            factorial *= n > 0 ? static_cast<double>(n) : 1.0;
            c[k][n] = 1.0 / (factorial * static_cast<double>(n + k + 1));
        }
    }
    return c;
}();

// Every form's energy is E - E0 = K0 V0 G(L) in the logarithmic compression L = ln(V0/V);
// then P = -dE/dV = K0 (V0/V) G'(L) and dP/dV = -K0 (V0/V) (G' + G'')/V.
struct StrainEnergy {
    double G = 0.0;
    double dG = 0.0;      // dG/dL
    double d2G = 0.0;     // d²G/dL²
    double dGdKp = 0.0;   // ∂G/∂K'0
    double dGdKKpp = 0.0; // ∂G/∂(K0 K''0)
};

// Birch-Murnaghan (Birch 1947, 1978): with the Eulerian strain f = ((V0/V)^(2/3) - 1)/2,
// P = 3K0 f (1+2f)^(5/2) (1 + a f + b f²), a = 3/2 (K'0 - 4) from the third order and
// b = 3/2 (K0K''0 + (K'0-4)(K'0-3) + 35/9) at the fourth. As dV = -3V0 (1+2f)^(-5/2) df,
// the integral is a polynomial: E - E0 = 9K0V0 (f²/2 + a f³/3 + b f⁴/4).
StrainEnergy birchMurnaghan(const EosParameters& p, EosOrder order, double L) {
    const double f = 0.5 * std::expm1(L * (2.0 / 3.0)); // no cancellation near V0
    const double a = order > 2 ? 1.5 * (p.Kp0 - 4.0) : 0.0;
    const double b =
        order == 4 ? 1.5 * (p.K0 * p.Kpp0 + (p.Kp0 - 4.0) * (p.Kp0 - 3.0) + 35.0 / 9.0) : 0.0;
    const double f2 = f * f;
    const double f3 = f2 * f;
    const double f4 = f2 * f2;
    const double Q = f2 / 2.0 + a * f3 / 3.0 + b * f4 / 4.0;
    const double dQ = f + a * f2 + b * f3;
    const double d2Q = 1.0 + 2.0 * a * f + 3.0 * b * f2;
    const double g = 1.0 + 2.0 * f; // df/dL = g/3
    StrainEnergy s;
    s.G = 9.0 * Q;
    s.dG = 3.0 * g * dQ;
    s.d2G = g * (2.0 * dQ + g * d2Q);
    if (order > 2) {
        s.dGdKp = 4.5 * f3;
    }
    if (order == 4) {
        s.dGdKp += 27.0 / 8.0 * (2.0 * p.Kp0 - 7.0) * f4;
        s.dGdKKpp = 27.0 / 8.0 * f4;
    }
    return s;
}

// Vinet (Vinet et al. 1987): with y = (V/V0)^(1/3) and w = 1 - y,
// P = 3K0 w/y² exp(η w), η = 3/2 (K'0 - 1). As V = V0 y³, the integral is
// E - E0 = 9K0V0 ∫_0^w t e^(η t) dt = 9K0V0 w² M1(η w), which holds through η = 0 (the second
// order's K'0 = 1) where the usual closed form divides by η².
StrainEnergy vinet(const EosParameters& p, double L) {
    const double w = -std::expm1(-L / 3.0);
    const double y = 1.0 - w;
    const double eta = 1.5 * (p.Kp0 - 1.0);
    const double z = eta * w;
    const double ez = std::exp(z);
    StrainEnergy s;
    s.G = 9.0 * w * w * exponentialMoment(1, z);
    s.dG = 3.0 * w * y * ez; // dw/dL = y/3
    s.d2G = ez * y * (y - w + z * y);
    s.dGdKp = 13.5 * w * w * w * exponentialMoment(2, z);
    return s;
}

// Natural strain (Poirier & Tarantola 1998): with L = ln(V0/V) = 3 f_N,
// P = K0 (V0/V) (L + a L² + b L³), a = (K'0 - 2)/2 from the third order and
// b = (K0K''0 + 1 + (K'0-2) + (K'0-2)²)/6 at the fourth. As dV = -V dL, the integral is
// E - E0 = K0V0 (L²/2 + a L³/3 + b L⁴/4).
StrainEnergy naturalStrain(const EosParameters& p, EosOrder order, double L) {
    const double a = order > 2 ? 0.5 * (p.Kp0 - 2.0) : 0.0;
    const double b =
        order == 4 ? (p.K0 * p.Kpp0 + 1.0 + (p.Kp0 - 2.0) + (p.Kp0 - 2.0) * (p.Kp0 - 2.0)) / 6.0
                   : 0.0;
    const double L2 = L * L;
    const double L3 = L2 * L;
    const double L4 = L2 * L2;
    StrainEnergy s;
    s.G = L2 / 2.0 + a * L3 / 3.0 + b * L4 / 4.0;
    s.dG = L + a * L2 + b * L3;
    s.d2G = 1.0 + 2.0 * a * L + 3.0 * b * L2;
    if (order > 2) {
        s.dGdKp = L3 / 6.0;
    }
    if (order == 4) {
        s.dGdKp += (2.0 * p.Kp0 - 3.0) * L4 / 24.0;
        s.dGdKKpp = L4 / 24.0;
    }
    return s;
}

// Murnaghan (Murnaghan 1944): P = K0/K'0 ((V0/V)^K'0 - 1). The integral is
// E - E0 = K0V0/K'0 [((V0/V)^(K'0-1) - 1)/(K'0-1) - (1 - V/V0)], written with M0 so that it
// holds through K'0 = 1.
StrainEnergy murnaghan(const EosParameters& p, double L) {
    const double k = p.Kp0;
    const double m = k - 1.0;
    const double shrink = std::exp(-L); // V/V0
    StrainEnergy s;
    s.G = (L * exponentialMoment(0, m * L) + std::expm1(-L)) / k;
    s.dG = shrink * L * exponentialMoment(0, k * L);
    s.d2G = shrink * (std::exp(k * L) - L * exponentialMoment(0, k * L));
    s.dGdKp = (L * L * exponentialMoment(1, m * L) - s.G) / k;
    return s;
}

StrainEnergy strainEnergy(const EosModel& model, double L) {
    switch (model.eosType) {
    case EosType::BirchMurnaghan:
        return birchMurnaghan(model.parameters, model.eosOrder, L);
    case EosType::Vinet:
        return vinet(model.parameters, L);
    case EosType::NaturalStrain:
        return naturalStrain(model.parameters, model.eosOrder, L);
    default:
        return murnaghan(model.parameters, L);
    }
}

} // namespace

double exponentialMoment(int k, double z) {
    if (std::abs(z) <= 1.0) {
        // Σ z^n / (n! (n + k + 1)) by Horner's rule: the 21st term is below 2^-60 of the
        // first.
        const std::array<double, seriesTerms>& c = seriesCoefficients[static_cast<std::size_t>(k)];
        double sum = c[seriesTerms - 1];
        for (std::size_t n = seriesTerms - 1; n > 0; --n) {
            sum = sum * z + c[n - 1];
        }
        return sum;
    }
    // M0 = (e^z - 1)/z and k M_(k-1) + z M_k = e^z, by parts.
    const double ez = std::exp(z);
    double moment = std::expm1(z) / z;
    for (int j = 1; j <= k; ++j) {
        moment = (ez - j * moment) / z;
    }
    return moment;
}

double energyAtVolume(const EosModel& model, double E0, double V) {
    const EosParameters& p = model.parameters;
    return E0 + p.K0 * p.V0 * strainEnergy(model, std::log(p.V0 / V)).G;
}

EnergyAndGradient energyAndGradientAtVolume(const EosModel& model, double E0, double V) {
    const EosParameters& p = model.parameters;
    const StrainEnergy s = strainEnergy(model, std::log(p.V0 / V));
    EnergyAndGradient result;
    result.E = E0 + p.K0 * p.V0 * s.G;
    // dL/dV0 = 1/V0, and K0 enters G through K0 K''0.
    result.gradient = {1.0, p.K0 * (s.G + s.dG), p.V0 * (s.G + p.K0 * p.Kpp0 * s.dGdKKpp),
                       impliesKp0(model.eosType, model.eosOrder) ? 0.0 : p.K0 * p.V0 * s.dGdKp,
                       p.K0 * p.K0 * p.V0 * s.dGdKKpp};
    return result;
}

PressureAndSlope exactPressureAtVolume(const EosModel& model, double V) {
    const EosParameters& p = model.parameters;
    const double x = p.V0 / V;
    const StrainEnergy s = strainEnergy(model, std::log(x));
    return {p.K0 * x * s.dG, -p.K0 * x * (s.dG + s.d2G) / V};
}

} // namespace isoberg
