#include "plot/fit_plots.h"
#include "plot/pvt_plots.h"

#include "fit/eos_fit.h"
#include "fit/pv_data.h"

#include "engine/pressure_volume.h"
#include "engine/thermal_state.h"

#include <Eigen/Cholesky>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// The band about a fitted P-V curve against the spread of P(V) over Monte Carlo draws of the
// refined parameters from the fit's covariance.
namespace isoberg {
namespace {

FitResult mgoFit() {
    std::ifstream file(ISOBERG_MGO_DATA);
    std::ostringstream text;
    text << file.rdbuf();
    PvReadError error;
    const std::optional<PvData> data = readPvData(text.str(), PvReadOptions{}, error);
    EXPECT_TRUE(data) << error.message;
    FitResult fit = fitEquationOfState(*data, FitOptions{});
    EXPECT_TRUE(fit.converged());
    return fit;
}

// The standard deviation of pressureWith(shift) - pressureWith(0) over draws of the refined
// parameters' shifts from their covariance: the spread the band's own definition is checked by.
template <typename Pressure>
double monteCarloSpread(const Eigen::MatrixXd& covariance, const Pressure& pressureWith) {
    constexpr int draws = 20000;
    std::mt19937_64 random(20270103);
    std::normal_distribution<double> normal;
    const Eigen::MatrixXd factor = covariance.llt().matrixL();
    const Eigen::Index n = covariance.rows();
    const double centre = pressureWith(Eigen::VectorXd::Zero(n));
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < draws; ++i) {
        Eigen::VectorXd u(n);
        for (Eigen::Index j = 0; j < n; ++j) {
            u(j) = normal(random);
        }
        const double d = pressureWith(factor * u) - centre;
        sum += d;
        squares += d * d;
    }
    const double mean = sum / draws;
    return std::sqrt((squares / draws - mean * mean) * draws / (draws - 1.0));
}

// Half the width of the central interval of z sigmas of P(V) over draws.
double monteCarloHalfWidth(const FitResult& fit, double V, double z) {
    const double T = fit.model.parameters.Tref;
    return z * monteCarloSpread(fit.covariance, [&](const Eigen::VectorXd& shift) {
               EosModel model = fit.model;
               for (Eigen::Index j = 0; j < shift.size(); ++j) {
                   const auto p =
                       static_cast<Parameter>(fit.refinedParameters[static_cast<std::size_t>(j)]);
                   setParameterValue(model, p, parameterValue(model, p) + shift(j));
               }
               applyImpliedParameters(model);
               return pressureAtVolume(model, V, T);
           });
}

// At volumes over the data and beyond (where the band widens), for 68.3, 95 and 99% bands.
TEST(PressureBand, IsTheSpreadOfTheCurveOverTheParametersCovariance) {
    const FitResult fit = mgoFit();
    const double V0 = fit.model.parameters.V0;
    struct Level {
        double confidence;
        double z;
    };
    for (const Level level : {Level{68.27, 1.0}, Level{95.0, 1.959964}, Level{99.0, 2.575829}}) {
        for (const double ratio : {0.98, 0.9, 0.82, 0.7}) {
            SCOPED_TRACE(testing::Message() << level.confidence << "% at V/V0 " << ratio);
            const double band = pressureBandHalfWidth(fit, ratio * V0, level.confidence);
            EXPECT_NEAR(band, monteCarloHalfWidth(fit, ratio * V0, level.z), 0.05 * band);
        }
    }
    // At V0 the curve passes through 0 whatever K0 and K'0: only V0's own esd moves it.
    const double atV0 = pressureBandHalfWidth(fit, V0, 95.0);
    EXPECT_GT(atV0, 0.0);
    EXPECT_LT(atV0, pressureBandHalfWidth(fit, 0.8 * V0, 95.0));
}

// Over temperature, each isotherm's band against the spread of P(V, T) over draws of every
// refined parameter, the thermal ones among them (MgO with the Mie-Grueneisen-Debye model,
// theta0 held).
TEST(PressureBand, OfEachIsothermIsTheSpreadOverTheParametersCovariance) {
    std::ifstream file(ISOBERG_MGO_PVT_DATA);
    std::ostringstream text;
    text << file.rdbuf();
    PvReadOptions read;
    read.allTemperatures = true;
    PvReadError error;
    const std::optional<PvData> data = readPvData(text.str(), read, error);
    ASSERT_TRUE(data) << error.message;
    PvtFitOptions options;
    options.thermalKind = ThermalKind::MieGrueneisenDebye;
    options.units = {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 2.0};
    options.parameters[indexOf(Parameter::theta0)] = {false, 773.0};
    const PvtFitResult fit = fitPvtEquationOfState(*data, options);
    ASSERT_TRUE(fit.converged()) << fit.message;
    const double V0 = fit.model.isotherm.parameters.V0;
    for (const double T : {300.0, 2000.0}) {
        for (const double ratio : {0.95, 0.85}) {
            SCOPED_TRACE(testing::Message() << T << " K at V/V0 " << ratio);
            const double V = ratio * V0;
            const double spread =
                monteCarloSpread(fit.covariance, [&](const Eigen::VectorXd& shift) {
                    ThermalEosModel model = fit.model;
                    for (Eigen::Index j = 0; j < shift.size(); ++j) {
                        const Parameter p = fit.refinedParameters[static_cast<std::size_t>(j)];
                        setParameterValue(model, p, parameterValue(model, p) + shift(j));
                    }
                    applyImpliedParameters(model.isotherm);
                    return pressureAtVolumeAndTemperature(model, V, T);
                });
            const double band = pressureBandHalfWidth(fit, V, T, 95.0);
            EXPECT_NEAR(band, 1.959964 * spread, 0.05 * band);
        }
    }
}

} // namespace
} // namespace isoberg
