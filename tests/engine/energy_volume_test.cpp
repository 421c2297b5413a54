#include "engine/energy_volume.h"

#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"

#include <boost/math/differentiation/finite_difference.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace isoberg {
namespace {

// dy/dx by the sixth-order central difference.
template <class Function> double derivative(Function f, double x) {
    return boost::math::differentiation::finite_difference_derivative<Function, double, 6>(f, x);
}

// A tungsten-like cell: K'0 and K''0 away from every implied value, so that a formula that
// dropped them could not pass.
EosModel modelOf(EosType type, EosOrder order) {
    EosModel model;
    model.parameters.V0 = 16.5;
    model.parameters.K0 = 310.0;
    model.parameters.Kp0 = 4.6;
    model.parameters.Kpp0 = -0.04;
    model.parameters.Tref = 298.0;
    model.eosType = type;
    model.eosOrder = order;
    applyImpliedParameters(model);
    return model;
}

struct EnergyCase {
    EosType type;
    EosOrder order;
    double ratio; // V/V0
};

std::vector<EnergyCase> everyOfferedOrderAndCompression() {
    std::vector<EnergyCase> cases;
    for (const EosForm& form : eosCatalogue) {
        // The span views the object: it must outlive the loop.
        const OfferedOrders orders = offeredOrders(form.type);
        for (const EosOrder order : orders.view()) {
            for (const double ratio : {0.6, 0.7, 0.8, 0.9, 0.97, 1.0, 1.03, 1.1}) {
                cases.push_back({form.type, order, ratio});
            }
        }
    }
    return cases;
}

std::string caseName(const testing::TestParamInfo<EnergyCase>& info) {
    return std::string(eosFormOf(info.param.type).shortName) + std::to_string(info.param.order) +
           "At" + std::to_string(static_cast<int>(std::lround(info.param.ratio * 100.0)));
}

class EnergyAtVolume : public testing::TestWithParam<EnergyCase> {
  protected:
    EosModel model = modelOf(GetParam().type, GetParam().order);
    double V0 = model.parameters.V0;
    double K0 = model.parameters.K0;
    double V = GetParam().ratio * V0;
    static constexpr double E0 = -3.25;
};

// E - E0 = -∫_V0^V P dV by adaptive Gauss-Kronrod quadrature of the double-precision P(V).
TEST_P(EnergyAtVolume, IsTheIntegralOfThePressure) {
    const auto pressure = [&](double v) { return exactPressureAtVolume(model, v).P; };
    const double integral = V == V0 ? 0.0
                                    : boost::math::quadrature::gauss_kronrod<double, 61>::integrate(
                                          pressure, V0, V, 5, 1e-13);
    const double work = energyAtVolume(model, E0, V) - E0;
    EXPECT_NEAR(work, -integral, 1e-12 * std::abs(integral) + 1e-14 * K0 * V0);
    EXPECT_GE(work, 0.0); // V0 is the minimum of every form
}

// P = -dE/dV and dP/dV by sixth-order central differences; the scale of a difference
// quotient's error is K0 times its relative step.
TEST_P(EnergyAtVolume, PressureAndSlopeAreTheDerivatives) {
    const PressureAndSlope exact = exactPressureAtVolume(model, V);
    const auto energy = [&](double v) { return energyAtVolume(model, E0, v); };
    const auto pressure = [&](double v) { return exactPressureAtVolume(model, v).P; };
    EXPECT_NEAR(exact.P, -derivative(energy, V), 1e-8 * K0);
    EXPECT_NEAR(exact.dPdV, derivative(pressure, V), 1e-8 * K0 / V0);
    if (V == V0) {
        EXPECT_EQ(exact.P, 0.0);
        EXPECT_DOUBLE_EQ(-V0 * exact.dPdV, K0);
    }
}

// Each entry of the gradient against central differences in that parameter; a parameter the
// order implies is held by the fit, so its entry is 0.
TEST_P(EnergyAtVolume, GradientIsTheDerivativeByEachParameter) {
    const EnergyAndGradient exact = energyAndGradientAtVolume(model, E0, V);
    EXPECT_EQ(exact.E, energyAtVolume(model, E0, V));
    const std::array<bool, energyParameterCount> implied{
        false, false, false, impliesKp0(model.eosType, model.eosOrder),
        impliesKpp0(model.eosType, model.eosOrder)};
    for (std::size_t k = 0; k < energyParameterCount; ++k) {
        if (implied[k]) {
            EXPECT_EQ(exact.gradient[k], 0.0) << "parameter " << k;
            continue;
        }
        const auto energy = [&](double value) {
            EosModel moved = model;
            double e0 = E0;
            std::array<double*, energyParameterCount> slots{
                &e0, &moved.parameters.V0, &moved.parameters.K0, &moved.parameters.Kp0,
                &moved.parameters.Kpp0};
            *slots[k] = value;
            return energyAtVolume(moved, e0, V);
        };
        const std::array<double, energyParameterCount> values{E0, V0, K0, model.parameters.Kp0,
                                                              model.parameters.Kpp0};
        // The difference quotient is good to about 1e-11 of E's size over the parameter's.
        const std::array<double, energyParameterCount> sizes{1.0, V0, K0, 1.0, 1.0 / K0};
        const double numeric = derivative(energy, values[k]);
        EXPECT_NEAR(exact.gradient[k], numeric, 1e-9 * K0 * V0 / sizes[k]) << "parameter " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOfferedOrder, EnergyAtVolume,
                         testing::ValuesIn(everyOfferedOrderAndCompression()), caseName);

// The double-precision P(V) against the calculator's. The calculator's Birch-Murnaghan and
// Vinet pressures use 7/3, 5/3, 2/3, 35/9 and 1/3 rounded to single precision (relative
// errors up to 6e-8); in x^(7/3) - x^(5/3) the exponents' errors are divided by the 2/3
// between them, so the two agree to 4e-7 of P. Natural strain and Murnaghan have no such
// constants: the two differ by rounding only.
TEST(ExactPressure, AgreesWithTheCalculatorsToItsSinglePrecisionConstants) {
    for (const EnergyCase& c : everyOfferedOrderAndCompression()) {
        const EosModel model = modelOf(c.type, c.order);
        const double V = c.ratio * model.parameters.V0;
        const double P = exactPressureAtVolume(model, V).P;
        const double calculator = pressureAtVolume(model, V, model.parameters.Tref);
        const bool singlePrecision = c.type == EosType::BirchMurnaghan || c.type == EosType::Vinet;
        EXPECT_NEAR(P, calculator, (singlePrecision ? 4e-7 : 1e-13) * std::abs(P))
            << eosFormOf(c.type).name << " " << c.order << " at V/V0 = " << c.ratio;
    }
}

// Below the fourth order, K''0 does not enter the energy at all.
TEST(EnergyAtVolume, KppEntersOnlyAtTheFourthOrder) {
    for (const EnergyCase& c : everyOfferedOrderAndCompression()) {
        if (c.order == 4) {
            continue;
        }
        const EosModel model = modelOf(c.type, c.order);
        EosModel other = model;
        other.parameters.Kpp0 = 0.3;
        const double V = c.ratio * model.parameters.V0;
        EXPECT_EQ(energyAtVolume(other, 0.0, V), energyAtVolume(model, 0.0, V))
            << eosFormOf(c.type).name << " " << c.order << " at V/V0 = " << c.ratio;
    }
}

// The textbook closed form of the third-order Birch-Murnaghan energy, written in x^(2/3).
TEST(EnergyAtVolume, BirchMurnaghanThirdOrderIsTheTextbookForm) {
    const EosModel model = modelOf(EosType::BirchMurnaghan, 3);
    const double V0 = model.parameters.V0;
    const double K0 = model.parameters.K0;
    const double Kp0 = model.parameters.Kp0;
    for (const double ratio : {0.6, 0.85, 1.1}) {
        const double eta = std::pow(1.0 / ratio, 2.0 / 3.0) - 1.0;
        const double textbook =
            9.0 * V0 * K0 / 16.0 * (eta * eta * eta * Kp0 + eta * eta * (6.0 - 4.0 * (eta + 1.0)));
        EXPECT_NEAR(energyAtVolume(model, 0.0, ratio * V0), textbook, 1e-13 * K0 * V0);
    }
}

// M_k(z) = ∫_0^1 s^k e^(zs) ds by quadrature, on both sides of |z| = 1 where the series gives
// way to the closed form.
TEST(ExponentialMoment, IsTheIntegralOnBothSidesOfTheSeries) {
    for (const int k : {0, 1, 2}) {
        for (const double z :
             {-6.0, -1.0000001, -1.0, -0.3, -1e-9, 0.0, 1e-9, 0.5, 1.0, 1.0000001, 3.0, 12.0}) {
            const auto integrand = [&](double s) { return std::pow(s, k) * std::exp(z * s); };
            const double integral =
                boost::math::quadrature::gauss_kronrod<double, 31>::integrate(integrand, 0.0, 1.0);
            EXPECT_NEAR(exponentialMoment(k, z), integral, 4e-15 * integral)
                << "k = " << k << ", z = " << z;
        }
    }
}

} // namespace
} // namespace isoberg
