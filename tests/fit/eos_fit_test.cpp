#include "fit/eos_fit.h"

#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

namespace isoberg {
namespace {

// The model that made a synthetic data set: a K'0 and K''0 away from the implied ones, so
// that a fit that ignored them could not match.
EosModel trueModel(EosType type, EosOrder order) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.V0 = 74.7;
    model.parameters.K0 = 160.0;
    model.parameters.Kp0 = 4.3;
    model.parameters.Kpp0 = -0.035;
    model.parameters.Tref = 300.0;
    model.eosType = type;
    model.eosOrder = order;
    applyImpliedParameters(model);
    return model;
}

enum class Sigmas { PressureOnly, VolumeOnly, Both, None };

// Exact points of a model from V0 down to 0.8 V0.
PvData syntheticData(const EosModel& model, int count, Sigmas sigmas) {
    PvData data;
    data.hasSigP = sigmas == Sigmas::PressureOnly || sigmas == Sigmas::Both;
    data.hasSigV = sigmas == Sigmas::VolumeOnly || sigmas == Sigmas::Both;
    for (int i = 0; i < count; ++i) {
        PvPoint point;
        point.V = model.parameters.V0 * (1.0 - 0.2 * i / (count - 1));
        point.P = pressureAtVolume(model, point.V, model.parameters.Tref);
        point.sigP = data.hasSigP ? 0.02 * point.P + 0.1 : 0.0;
        point.sigV = data.hasSigV ? 0.003 : 0.0;
        point.row = static_cast<std::size_t>(i) + 1;
        data.points.push_back(point);
    }
    return data;
}

FitOptions optionsFor(const EosModel& model) {
    FitOptions options;
    options.eosType = model.eosType;
    options.eosOrder = model.eosOrder;
    options.temperature = model.parameters.Tref;
    return options;
}

struct RecoveryCase {
    EosType type;
    EosOrder order;
    Sigmas sigmas;
};

class SyntheticRecovery : public testing::TestWithParam<RecoveryCase> {};

TEST_P(SyntheticRecovery, RecoversEveryRefinedParameterWithoutNoise) {
    const RecoveryCase& c = GetParam();
    const EosModel truth = trueModel(c.type, c.order);
    const PvData data = syntheticData(truth, 12, c.sigmas);
    const FitResult fit = fitEquationOfState(data, optionsFor(truth));
    ASSERT_TRUE(fit.converged()) << fit.message;
    for (const FitParameter parameter : allFitParameters) {
        const double expected = parameterValue(truth, parameter);
        EXPECT_NEAR(parameterValue(fit.model, parameter), expected,
                    1e-9 * std::max(std::abs(expected), 1e-2))
            << parameterKey(parameter);
    }
    EXPECT_LT(fit.chi2, 1e-12);
}

std::vector<RecoveryCase> everyFormOrderAndWeighting() {
    std::vector<RecoveryCase> cases;
    for (const EosForm& form : eosCatalogue) {
        // The span views the object: it must outlive the loop.
        const OfferedOrders orders = offeredOrders(form.type);
        for (const EosOrder order : orders.view()) {
            for (const Sigmas sigmas :
                 {Sigmas::PressureOnly, Sigmas::VolumeOnly, Sigmas::Both, Sigmas::None}) {
                cases.push_back({form.type, order, sigmas});
            }
        }
    }
    return cases;
}

std::string recoveryName(const testing::TestParamInfo<RecoveryCase>& param) {
    constexpr std::array<const char*, 4> sigmaNames{"SigP", "SigV", "Both", "Unweighted"};
    return std::string(eosFormOf(param.param.type).shortName) + std::to_string(param.param.order) +
           sigmaNames[static_cast<std::size_t>(param.param.sigmas)];
}

INSTANTIATE_TEST_SUITE_P(EveryFormAndOrder, SyntheticRecovery,
                         testing::ValuesIn(everyFormOrderAndWeighting()), recoveryName);

// Over many noisy copies of one data set, the scatter of each fitted parameter is what the
// unscaled esd says it is. Ten points with sigP and sigV, so the orthogonal weighting and its
// covariance are what is checked.
TEST(FitEsds, MatchTheScatterOfNoisyRealisations) {
    const EosModel truth = trueModel(EosType::BirchMurnaghan, 3);
    const PvData exact = syntheticData(truth, 10, Sigmas::Both);
    FitOptions options = optionsFor(truth);
    options.esdScaling = EsdScaling::Unscaled;
    std::mt19937_64 random(20001);
    std::normal_distribution<double> normal;
    constexpr int realisations = 500;
    std::array<double, 3> sum{};
    std::array<double, 3> sumSquares{};
    std::array<double, 3> esdSum{};
    for (int r = 0; r < realisations; ++r) {
        PvData noisy = exact;
        for (PvPoint& point : noisy.points) {
            point.P += point.sigP * normal(random);
            point.V += point.sigV * normal(random);
        }
        const FitResult fit = fitEquationOfState(noisy, options);
        ASSERT_TRUE(fit.converged()) << fit.message;
        for (std::size_t k = 0; k < 3; ++k) {
            const double value = parameterValue(fit.model, allFitParameters[k]);
            sum[k] += value;
            sumSquares[k] += value * value;
            esdSum[k] += fit.esd[k];
        }
    }
    for (std::size_t k = 0; k < 3; ++k) {
        const double mean = sum[k] / realisations;
        const double scatter =
            std::sqrt((sumSquares[k] - realisations * mean * mean) / (realisations - 1));
        const double esd = esdSum[k] / realisations;
        EXPECT_NEAR(scatter / esd, 1.0, 0.1) << parameterKey(allFitParameters[k]);
    }
}

std::string mgoText() {
    std::ifstream file(ISOBERG_MGO_DATA, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

PvData mgoData() {
    PvReadError error;
    auto data = readPvData(mgoText(), {}, error);
    EXPECT_TRUE(data) << error.message;
    return data.value_or(PvData{});
}

// Another program's fits of the same data, both sigmas, esd's scaled by chi^2/dof.
struct Reference {
    const char* name;
    EosType type;
    EosOrder order;
    double V0, sigV0, K0, sigK0, Kp0, sigKp0, correlation, chi2PerDof;
};

class MgOReference : public testing::TestWithParam<Reference> {};

TEST_P(MgOReference, AgreesWithinATenthOfEachEsd) {
    const Reference& ref = GetParam();
    FitOptions options;
    options.eosType = ref.type;
    options.eosOrder = ref.order;
    options.temperature = 300.0;
    const FitResult fit = fitEquationOfState(mgoData(), options);
    ASSERT_TRUE(fit.converged()) << fit.message;
    const EosParameters& p = fit.model.parameters;
    EXPECT_NEAR(p.V0, ref.V0, 0.1 * ref.sigV0);
    EXPECT_NEAR(fit.esd[0], ref.sigV0, 0.1 * ref.sigV0);
    EXPECT_NEAR(p.K0, ref.K0, 0.1 * ref.sigK0);
    EXPECT_NEAR(fit.esd[1], ref.sigK0, 0.1 * ref.sigK0);
    if (ref.sigKp0 > 0.0) {
        EXPECT_NEAR(p.Kp0, ref.Kp0, 0.1 * ref.sigKp0);
        EXPECT_NEAR(fit.esd[2], ref.sigKp0, 0.1 * ref.sigKp0);
        // The reference gives the correlation to three decimals.
        EXPECT_NEAR(fit.correlation(1, 2), ref.correlation, 0.0005);
    } else {
        EXPECT_EQ(p.Kp0, 4.0);
    }
    EXPECT_NEAR(fit.chi2PerDof, ref.chi2PerDof, 0.0005);
    EXPECT_EQ(fit.n, 19u);
}

INSTANTIATE_TEST_SUITE_P(
    Dewaele2000, MgOReference,
    testing::Values(Reference{"BM3", EosType::BirchMurnaghan, 3, 74.7441, 0.00862, 163.955, 3.47,
                              3.5949, 0.308, -0.953, 0.743},
                    Reference{"Vinet", EosType::Vinet, 3, 74.7441, 0.00863, 163.714, 3.75, 3.6558,
                              0.369, -0.960, 0.745},
                    Reference{"BM2", EosType::BirchMurnaghan, 2, 74.7446, 0.00877, 159.707, 1.04,
                              4.0, 0.0, 0.0, 0.771}),
    [](const testing::TestParamInfo<Reference>& param) { return std::string(param.param.name); });

TEST(FitChoices, HeldParameterStaysAndScaledEsdsFollowChi2) {
    FitOptions options;
    options.temperature = 300.0;
    options.parameters[2] = {false, 4.0};
    const FitResult held = fitEquationOfState(mgoData(), options);
    ASSERT_TRUE(held.converged()) << held.message;
    EXPECT_EQ(held.model.parameters.Kp0, 4.0);
    EXPECT_EQ(held.refinedParameters.size(), 2u);
    EXPECT_EQ(held.esd[2], 0.0);

    options.esdScaling = EsdScaling::Unscaled;
    const FitResult unscaled = fitEquationOfState(mgoData(), options);
    ASSERT_TRUE(unscaled.converged());
    EXPECT_NEAR(held.esd[1], unscaled.esd[1] * std::sqrt(held.chi2PerDof), 1e-12 * held.esd[1]);
}

TEST(FitChoices, StartValuesFarAwayStillConverge) {
    FitOptions options;
    options.temperature = 300.0;
    options.parameters[0] = {true, 70.0};
    options.parameters[1] = {true, 300.0};
    options.parameters[2] = {true, 7.0};
    const FitResult fit = fitEquationOfState(mgoData(), options);
    ASSERT_TRUE(fit.converged()) << fit.message;
    EXPECT_NEAR(fit.model.parameters.K0, 163.955, 0.35);
}

TEST(FitChoices, AutomaticStartIsNearTheSolution) {
    FitOptions options;
    options.temperature = 300.0;
    const EosModel start = automaticStartModel(mgoData(), options);
    EXPECT_NEAR(start.parameters.V0, 74.74, 0.1);
    EXPECT_NEAR(start.parameters.K0, 164.0, 15.0);
    EXPECT_NEAR(start.parameters.Kp0, 3.6, 1.5);
}

TEST(FitFailures, TooFewPointsAreBadInput) {
    PvData data = syntheticData(trueModel(EosType::BirchMurnaghan, 3), 5, Sigmas::PressureOnly);
    data.points[0].use = false;
    data.points[1].use = false;
    const FitResult fit =
        fitEquationOfState(data, optionsFor(trueModel(EosType::BirchMurnaghan, 3)));
    EXPECT_EQ(fit.status, FitStatus::BadInput);
    EXPECT_NE(fit.message.find("at least 4"), std::string::npos) << fit.message;
    EXPECT_TRUE(std::isnan(fit.points[2].Pcalc));
}

TEST(FitFailures, AnUnweightablePointIsBadInput) {
    PvData data = syntheticData(trueModel(EosType::BirchMurnaghan, 3), 6, Sigmas::Both);
    data.points[3].sigP = 0.0;
    data.points[3].sigV = 0.0;
    const FitResult fit =
        fitEquationOfState(data, optionsFor(trueModel(EosType::BirchMurnaghan, 3)));
    EXPECT_EQ(fit.status, FitStatus::BadInput);
    EXPECT_NE(fit.message.find("row 4"), std::string::npos) << fit.message;
}

TEST(FitFailures, DataThatCannotResolveKpp0SayWhich) {
    // Points at two volumes only: four parameters cannot be told apart.
    const EosModel truth = trueModel(EosType::BirchMurnaghan, 4);
    PvData data = syntheticData(truth, 6, Sigmas::PressureOnly);
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        data.points[i] = data.points[i < 3 ? 1 : 4];
        data.points[i].P += (i % 2 == 0 ? 0.01 : -0.01);
    }
    const FitResult fit = fitEquationOfState(data, optionsFor(truth));
    EXPECT_NE(fit.status, FitStatus::Converged);
    EXPECT_FALSE(fit.message.empty());
    if (fit.status == FitStatus::Unresolved) {
        ASSERT_TRUE(fit.unresolvedParameter);
        EXPECT_NE(fit.message.find(parameterLabel(*fit.unresolvedParameter)), std::string::npos);
    }
}

TEST(FitFailures, AnIterationLimitIsNotConvergence) {
    FitOptions options;
    options.temperature = 300.0;
    options.parameters[1] = {true, 1000.0};
    options.maxIterations = 1;
    const FitResult fit = fitEquationOfState(mgoData(), options);
    EXPECT_EQ(fit.status, FitStatus::NotConverged);
    EXPECT_NE(fit.message.find("did not converge"), std::string::npos);
    EXPECT_TRUE(fit.covariance.size() == 0);
}

TEST(FitFailures, AMinimumThatNoSolidHasIsAFailureNotAResult) {
    PvData data;
    for (int i = 0; i < 5; ++i) {
        PvPoint point;
        point.P = 1.0 + i;
        point.V = 10.0 + 0.1 * i;
        point.row = static_cast<std::size_t>(i) + 1;
        data.points.push_back(point);
    }
    FitOptions options;
    const FitResult fit = fitEquationOfState(data, options);
    EXPECT_EQ(fit.status, FitStatus::NotPhysical);
    EXPECT_EQ(fit.remedy, FitRemedy::CheckData);
    EXPECT_NE(fit.message.find("K0 = -"), std::string::npos) << fit.message;
    EXPECT_EQ(fit.covariance.size(), 0);
    for (const PointResult& point : fit.points) {
        EXPECT_TRUE(std::isnan(point.Pcalc));
    }
}

// A K'0 beyond what solids show stands, with a warning naming it and the range; a usual one has
// none.
TEST(FitWarnings, AnUnusualKp0StandsWithAWarning) {
    for (const double kp0 : {4.3, 14.0}) {
        EosModel truth = trueModel(EosType::BirchMurnaghan, 3);
        truth.parameters.Kp0 = kp0;
        applyImpliedParameters(truth);
        const FitResult fit =
            fitEquationOfState(syntheticData(truth, 8, Sigmas::PressureOnly), optionsFor(truth));
        ASSERT_TRUE(fit.converged()) << fit.message;
        EXPECT_NEAR(fit.model.parameters.Kp0, kp0, 1e-6);
        if (kp0 > highestUsualKp0) {
            ASSERT_EQ(fit.warnings.size(), 1u);
            EXPECT_NE(fit.warnings[0].find("K'0 = 14 lies outside 2 to 10"), std::string::npos)
                << fit.warnings[0];
        } else {
            EXPECT_TRUE(fit.warnings.empty());
        }
    }
}

// The library's messages name parameters and rows; how to act on them is each program's.
TEST(FitFailures, MessagesNameNoCommandLineOption) {
    PvData exact = syntheticData(trueModel(EosType::BirchMurnaghan, 3), 6, Sigmas::Both);
    exact.points[3].sigP = 0.0;
    exact.points[3].sigV = 0.0;
    FitOptions oneStep;
    oneStep.temperature = 300.0;
    oneStep.parameters[1] = {true, 1000.0};
    oneStep.maxIterations = 1;
    const FitResult fits[] = {
        fitEquationOfState(exact, optionsFor(trueModel(EosType::BirchMurnaghan, 3))),
        fitEquationOfState(mgoData(), oneStep)};
    const FitRemedy remedies[] = {FitRemedy::SigmasOrUnweighted, FitRemedy::OtherStart};
    for (std::size_t i = 0; i < std::size(fits); ++i) {
        EXPECT_FALSE(fits[i].converged());
        EXPECT_EQ(fits[i].remedy, remedies[i]);
        EXPECT_EQ(fits[i].message.find("--"), std::string::npos) << fits[i].message;
    }
}

TEST(OrderComparison, FTestOfMgO) {
    FitOptions options;
    options.temperature = 300.0;
    const std::vector<OrderFit> fits = compareOrders(mgoData(), options);
    ASSERT_EQ(fits.size(), 3u);
    EXPECT_EQ(fits[0].order, 2);
    EXPECT_TRUE(std::isnan(fits[0].fTestProbability));
    // F = (13.1055 - 11.8842)/(11.8842/16) = 1.644 with (1, 16) degrees of freedom: p = 0.218.
    EXPECT_NEAR(fits[1].fTestProbability, 0.218, 0.002);
    EXPECT_GE(fits[2].fTestProbability, 0.0);
    EXPECT_LE(fits[2].fTestProbability, 1.0);
}

TEST(OrderComparison, FTestProbabilityOfKnownRatios) {
    // F(1, 10) = 4.96 has an upper tail of 0.05; no drop in chi^2 has probability 1.
    EXPECT_NEAR(fTestProbability(10.0 + 4.9646, 11, 10.0, 10), 0.05, 1e-4);
    EXPECT_EQ(fTestProbability(10.0, 11, 10.0, 10), 1.0);
    EXPECT_TRUE(std::isnan(fTestProbability(10.0, 10, 10.0, 10)));
}

TEST(ConfidenceEllipse, PointsLieOnTheDeltaChi2Contour) {
    FitOptions options;
    options.temperature = 300.0;
    const FitResult fit = fitEquationOfState(mgoData(), options);
    ASSERT_TRUE(fit.converged());
    const auto points = confidenceEllipse(fit, FitParameter::K0, FitParameter::Kp0, 6.18, 37);
    ASSERT_EQ(points.size(), 37u);
    const Eigen::Matrix2d block{{fit.covariance(1, 1), fit.covariance(1, 2)},
                                {fit.covariance(2, 1), fit.covariance(2, 2)}};
    const Eigen::Matrix2d inverse = block.inverse();
    for (const auto& point : points) {
        const Eigen::Vector2d d(point[0] - fit.model.parameters.K0,
                                point[1] - fit.model.parameters.Kp0);
        EXPECT_NEAR(d.dot(inverse * d), 6.18, 1e-9);
    }
    EXPECT_TRUE(confidenceEllipse(fit, FitParameter::K0, FitParameter::Kpp0, 2.3).empty());
}

TEST(StrainPoints, PropagateSigmasToFirstOrder) {
    const EosModel model = trueModel(EosType::BirchMurnaghan, 3);
    const double V = 70.0;
    const double P = 12.0;
    const StrainPoint s = strainPointOf(model, P, 0.5, V, 0.01);
    const double f = (std::pow(V / model.parameters.V0, -2.0 / 3.0) - 1.0) / 2.0;
    // The engine's strain takes 2/3 in single precision: agreement to 1e-7.
    EXPECT_NEAR(s.f, f, 1e-7 * f);
    EXPECT_NEAR(s.F, P / (3.0 * s.f * std::pow(1.0 + 2.0 * s.f, 2.5)), 1e-12 * s.F);
    // dF/dP = F/P, so with sigV = 0 sigF is F sigP / P.
    const StrainPoint pressureOnly = strainPointOf(model, P, 0.5, V, 0.0);
    EXPECT_NEAR(pressureOnly.sigF, s.F * 0.5 / P, 1e-9 * s.F);
    // df/dV = -(1+2f)/(3V).
    EXPECT_NEAR(s.sigf, (1.0 + 2.0 * f) / (3.0 * V) * 0.01, 1e-7 * s.sigf);
    EXPECT_TRUE(std::isnan(strainPointOf(model, 0.0, 0.0, model.parameters.V0, 0.01).F));
}

} // namespace
} // namespace isoberg
