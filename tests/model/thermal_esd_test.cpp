#include "model/thermal_esd.h"

#include <Eigen/Cholesky>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace isoberg {
namespace {

// Periclase over temperature with a covariance of the size and correlations a fit of P-V-T data
// gives (K0 and K'0, gamma0 and q0 strongly correlated), for each thermal model.
struct ThermalCase {
    std::string name;
    ThermalEosModel model;
    ParameterCovariance covariance;
};

ThermalEosModel periclase(ThermalKind kind) {
    ThermalEosModel model;
    model.isotherm.eosType = EosType::BirchMurnaghan;
    model.isotherm.eosOrder = 3;
    model.isotherm.parameters.V0 = 74.744;
    model.isotherm.parameters.K0 = 163.7;
    model.isotherm.parameters.Kp0 = 3.62;
    model.isotherm.parameters.Tref = 300.0;
    model.isotherm.parameters.alpha0 = 0.0;
    model.isotherm.parameters.alpha1 = 0.0;
    model.isotherm.parameters.dKdT = 0.0;
    applyImpliedParameters(model.isotherm);
    model.units = {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 2.0};
    model.thermal.kind = kind;
    model.thermal.theta0 = 773.0;
    model.thermal.gamma0 = 1.40;
    model.thermal.q0 = 0.51;
    model.thermal.aTange = 0.14;
    model.thermal.bTange = 5.4;
    model.thermal.alpha0 = 3.1e-5;
    model.thermal.thetaE = 560.0;
    return model;
}

ParameterCovariance covarianceOf(std::vector<Parameter> parameters, std::vector<double> sigmas,
                                 double correlation01, double correlation34) {
    ParameterCovariance covariance;
    const auto n = static_cast<Eigen::Index>(parameters.size());
    covariance.parameters = std::move(parameters);
    Eigen::MatrixXd r = Eigen::MatrixXd::Identity(n, n);
    r(1, 2) = r(2, 1) = correlation01;
    if (n > 4) {
        r(3, 4) = r(4, 3) = correlation34;
    }
    const Eigen::VectorXd s = Eigen::Map<const Eigen::VectorXd>(sigmas.data(), n);
    covariance.matrix = s.asDiagonal() * r * s.asDiagonal();
    covariance.esd = EsdScaling::Unscaled;
    return covariance;
}

std::vector<ThermalCase> cases() {
    return {
        {"MieGrueneisenDebye", periclase(ThermalKind::MieGrueneisenDebye),
         covarianceOf(
             {Parameter::V0, Parameter::K0, Parameter::Kp0, Parameter::gamma0, Parameter::q0},
             {0.014, 2.4, 0.21, 0.068, 0.46}, -0.94, 0.91)},
        {"Tange", periclase(ThermalKind::TangeMieGrueneisenDebye),
         covarianceOf({Parameter::V0, Parameter::K0, Parameter::Kp0, Parameter::gamma0,
                       Parameter::aTange, Parameter::theta0},
                      {0.016, 0.9, 0.05, 0.015, 0.02, 13.0}, -0.8, 0.5)},
        {"HollandPowell", periclase(ThermalKind::HollandPowellEinstein),
         covarianceOf(
             {Parameter::V0, Parameter::K0, Parameter::Kp0, Parameter::alpha0HP, Parameter::thetaE},
             {0.014, 2.4, 0.21, 1.5e-6, 40.0}, -0.94, 0.6)},
    };
}

// The standard deviation of each column over draws of the parameters from their covariance and
// of the input and T from their sigmas, each state solved anew.
ThermalStateColumns monteCarloSigmas(const ThermalCase& c, InputKind kind, double value, double T,
                                     InputSigmas inputs) {
    constexpr int draws = 20000;
    std::mt19937_64 random(20270103);
    std::normal_distribution<double> normal;
    const Eigen::MatrixXd factor = c.covariance.matrix.llt().matrixL();
    const auto n = static_cast<Eigen::Index>(c.covariance.parameters.size());
    // Sums of the deviations from the unmoved state, so that a spread far below a column's value
    // is not lost to cancellation.
    const ThermalStateColumns centre =
        thermalStateColumns(c.model, thermalStateOfInput(c.model, kind, value, T));
    ThermalStateColumns sum{};
    ThermalStateColumns squares{};
    for (int i = 0; i < draws; ++i) {
        ThermalEosModel model = c.model;
        Eigen::VectorXd z(n);
        for (Eigen::Index j = 0; j < n; ++j) {
            z(j) = normal(random);
        }
        const Eigen::VectorXd shift = factor * z;
        for (Eigen::Index j = 0; j < n; ++j) {
            const Parameter p = c.covariance.parameters[static_cast<std::size_t>(j)];
            setParameterValue(model, p, parameterValue(model, p) + shift(j));
        }
        applyImpliedParameters(model.isotherm);
        const double v = value + inputs.value * normal(random);
        const double t = T + inputs.T * normal(random);
        const ThermalStateColumns columns =
            thermalStateColumns(model, thermalStateOfInput(model, kind, v, t));
        for (std::size_t k = 0; k < thermalStateColumnCount; ++k) {
            const double d = columns[k] - centre[k];
            sum[k] += d;
            squares[k] += d * d;
        }
    }
    ThermalStateColumns sigmas{};
    for (std::size_t k = 0; k < thermalStateColumnCount; ++k) {
        const double mean = sum[k] / draws;
        const double variance = (squares[k] / draws - mean * mean) * draws / (draws - 1.0);
        sigmas[k] = std::isnan(variance) ? variance : std::sqrt(std::max(0.0, variance));
    }
    return sigmas;
}

class ThermalEsd : public testing::TestWithParam<ThermalCase> {};

// Each column's esd at pressures and volumes over 300-2500 K, from the parameters alone and
// with sigmas of the input, within 5% of the scatter of Monte Carlo draws.
TEST_P(ThermalEsd, AgreesWithMonteCarlo) {
    const ThermalCase& c = GetParam();
    struct Point {
        InputKind kind;
        double value;
        double T;
        InputSigmas inputs;
    };
    for (const Point point :
         {Point{InputKind::Pressure, 0.0, 300.0, {}}, Point{InputKind::Pressure, 20.0, 1500.0, {}},
          Point{InputKind::Pressure, 50.0, 2500.0, {}},
          Point{InputKind::Pressure, 30.0, 2000.0, {0.5, 50.0}},
          Point{InputKind::Volume, 68.0, 1800.0, {0.02, 30.0}},
          Point{InputKind::Ratio, 0.9, 1200.0, {0.0, 20.0}}}) {
        SCOPED_TRACE(testing::Message() << "input " << static_cast<int>(point.kind) << " "
                                        << point.value << " at " << point.T << " K");
        const ThermalStateColumns esd = thermalStateSigmas(c.model, c.covariance, point.kind,
                                                           point.value, point.T, point.inputs);
        const ThermalStateColumns mc =
            monteCarloSigmas(c, point.kind, point.value, point.T, point.inputs);
        for (std::size_t k = 0; k < thermalStateColumnCount; ++k) {
            const std::string_view column = thermalStateColumnNames[k];
            if (std::isnan(mc[k])) {
                EXPECT_TRUE(std::isnan(esd[k])) << column;
                continue;
            }
            // A column the input fixes, or one no parameter moves (gamma of a model without
            // one, Pth at Tref): no scatter, no esd.
            if (mc[k] < 1e-12 * (1.0 + std::abs(esd[k]))) {
                EXPECT_LT(esd[k], 1e-9) << column;
                continue;
            }
            EXPECT_NEAR(esd[k], mc[k], 0.05 * mc[k]) << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryThermalPressure, ThermalEsd, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<ThermalCase>& tested) {
                             return tested.param.name;
                         });

// What the input fixes carries exactly the input's sigma: P at a pressure, V at a volume, T.
TEST(ThermalEsd, TheInputsOwnColumnsCarryTheirSigmas) {
    const ThermalCase c = cases().front();
    const ThermalStateColumns atPressure =
        thermalStateSigmas(c.model, c.covariance, InputKind::Pressure, 30.0, 2000.0, {0.5, 50.0});
    EXPECT_EQ(atPressure[1], 0.5);
    EXPECT_EQ(atPressure[0], 50.0);
    const ThermalStateColumns atVolume =
        thermalStateSigmas(c.model, c.covariance, InputKind::Volume, 68.0, 2000.0, {0.02, 0.0});
    EXPECT_EQ(atVolume[2], 0.02);
    EXPECT_EQ(atVolume[0], 0.0);
    // No volume has a pressure beyond the form's reach: no esd's either.
    const ThermalStateColumns none =
        thermalStateSigmas(c.model, c.covariance, InputKind::Pressure, -500.0, 2000.0);
    for (const double sigma : none) {
        EXPECT_TRUE(std::isnan(sigma));
    }
}

} // namespace
} // namespace isoberg
