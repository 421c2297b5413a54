#include "table_esd.h"
#include "table_model.h"

#include "engine/eos_catalogue.h"

#include <gtest/gtest.h>

#include <Eigen/Cholesky>

#include <cmath>
#include <ostream>
#include <random>
#include <vector>

namespace isoberg {
namespace {

// Cases print as their names in test listings.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Periclase from compression data, third-order Birch-Murnaghan: values and esd's of a fit,
// with the strong K0-K'0 correlation such fits have.
EosModel periclase() {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.V0 = 74.7441;
    model.parameters.K0 = 163.955;
    model.parameters.Kp0 = 3.5949;
    model.eosType = EosType::BirchMurnaghan;
    model.eosOrder = 3;
    applyImpliedParameters(model);
    return model;
}

ParameterCovariance periclaseCovariance() {
    const Eigen::Vector3d sigma(0.00862, 3.47, 0.308);
    Eigen::Matrix3d correlation;
    correlation << 1.0, -0.2, 0.15, -0.2, 1.0, -0.953, 0.15, -0.953, 1.0;
    return {{ModelParameter::V0, ModelParameter::K0, ModelParameter::Kp0},
            sigma.asDiagonal() * correlation * sigma.asDiagonal(),
            "scaled"};
}

TEST(TableModel, ModelTextReadsBackToTheSameModel) {
    const EosModel model = periclase();
    const auto covariance = periclaseCovariance();
    const std::string text = modelJsonText(model, 350.0, "precise", covariance);
    std::string problem;
    const auto file = readModelText(text, problem);
    ASSERT_TRUE(file.has_value()) << problem;
    EXPECT_EQ(file->model.eosType, model.eosType);
    EXPECT_EQ(file->model.eosOrder, model.eosOrder);
    for (const ModelParameter parameter :
         {ModelParameter::V0, ModelParameter::K0, ModelParameter::Kp0, ModelParameter::Kpp0,
          ModelParameter::Tref, ModelParameter::alpha0, ModelParameter::alpha1,
          ModelParameter::dKdT}) {
        EXPECT_EQ(parameterValue(file->model.parameters, parameter),
                  parameterValue(model.parameters, parameter))
            << parameterName(parameter);
    }
    EXPECT_EQ(file->temperature, 350.0);
    EXPECT_EQ(file->solver, "precise");
    ASSERT_TRUE(file->covariance.has_value());
    EXPECT_EQ(file->covariance->parameters, covariance.parameters);
    EXPECT_EQ(file->covariance->matrix, covariance.matrix);
    EXPECT_EQ(file->covariance->esd, "scaled");
}

// A model file may be bare or under "model", names forms in any case, and leaves out what has
// a default; implied parameters are recomputed whatever the file says.
struct ModelTextCase {
    const char* name;
    const char* text;
    EosType type;
    EosOrder order;
    double Kp0;
    double Kpp0;
};

class ModelText : public testing::TestWithParam<ModelTextCase> {};

TEST_P(ModelText, IsRead) {
    const ModelTextCase& c = GetParam();
    std::string problem;
    const auto file = readModelText(c.text, problem);
    ASSERT_TRUE(file.has_value()) << problem;
    EXPECT_EQ(file->model.eosType, c.type);
    EXPECT_EQ(file->model.eosOrder, c.order);
    EXPECT_EQ(file->model.parameters.Kp0, c.Kp0);
    EXPECT_EQ(file->model.parameters.Kpp0, c.Kpp0);
    EXPECT_EQ(file->model.parameters.Tref, defaultEosParameters.Tref);
    EXPECT_FALSE(file->covariance.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    TableModel, ModelText,
    testing::Values(
        ModelTextCase{"Bare", R"({"eos": "bm", "order": 4, "V0": 10, "K0": 100, "Kp0": 4.5,
                      "Kpp0": -0.05})",
                      EosType::BirchMurnaghan, 4, 4.5, -0.05},
        ModelTextCase{"UnderModelWithRows",
                      R"({"model": {"eos": "VINET", "V0": 10, "K0": 100, "Kp0": 6}, "rows": []})",
                      EosType::Vinet, 3, 6.0, -((3.0 * 3.0 + 3.0) - 0.5277777910232544) / 100.0},
        // BM2 implies K'0 = 4 and K''0 = -35/9 / K0 in single precision, over the file's values.
        ModelTextCase{"ImpliedRecomputed",
                      R"({"eos": "Birch-Murnaghan", "order": 2, "V0": 10, "K0": 50, "Kp0": 7,
                      "Kpp0": 1, "implied": ["Kp0", "Kpp0"]})",
                      EosType::BirchMurnaghan, 2, 4.0, -3.8888888359069824 / 50.0}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

struct BadModelCase {
    const char* name;
    const char* text;
    const char* problem;
};

class BadModelText : public testing::TestWithParam<BadModelCase> {};

TEST_P(BadModelText, NamesTheProblem) {
    std::string problem;
    EXPECT_FALSE(readModelText(GetParam().text, problem).has_value());
    EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    TableModel, BadModelText,
    testing::Values(
        BadModelCase{"NotJson", "{\n\"eos\": bm}", "not JSON (line 2)"},
        BadModelCase{"NotAnObject", "[1, 2]", "holds no model object"},
        BadModelCase{"NoForm", R"({"V0": 10, "K0": 100})", "\"eos\" is missing or not a text"},
        BadModelCase{"UnknownForm", R"({"eos": "birch", "V0": 10, "K0": 100})",
                     "\"eos\": unknown EoS \"birch\" (use murnaghan, birch-murnaghan, vinet, "
                     "natural-strain or m, bm, v, ns)"},
        BadModelCase{"OrderNotOffered", R"({"eos": "v", "order": 4, "V0": 10, "K0": 100})",
                     "\"order\" is not an order of vinet"},
        BadModelCase{"NoV0", R"({"eos": "bm", "K0": 100, "Kp0": 4})", "\"V0\" is missing"},
        BadModelCase{"NoKp0", R"({"eos": "bm", "V0": 10, "K0": 100})", "\"Kp0\" is missing"},
        BadModelCase{"Kpp0MissingAtOrder4",
                     R"({"eos": "ns", "order": 4, "V0": 10, "K0": 100, "Kp0": 4})",
                     "\"Kpp0\" is missing"},
        BadModelCase{"TextForNumber", R"({"eos": "bm", "V0": "10", "K0": 100, "Kp0": 4})",
                     "\"V0\" is not a finite number"},
        BadModelCase{"K0Zero", R"({"eos": "bm", "V0": 10, "K0": 0, "Kp0": 4})",
                     "V0 and K0 must be above 0"},
        BadModelCase{"UnknownParameter",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["V0", "B0"], "matrix": [[1, 0], [0, 1]]}})",
                     "\"covariance\": \"B0\" is not a parameter that a fit refines"},
        BadModelCase{"ImpliedParameterRefined",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["Kpp0"], "matrix": [[1]]}})",
                     "\"covariance\": Kpp0 is implied by the order, so not refined"},
        BadModelCase{"MatrixWrongSize",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["V0", "K0"], "matrix": [[1, 0]]}})",
                     "\"covariance\": \"matrix\" is not 2 rows of 2 finite numbers"},
        BadModelCase{"MatrixNotSymmetric",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["V0", "K0"], "matrix": [[1, 0.5], [0, 1]]}})",
                     "\"covariance\": \"matrix\" is not a covariance (symmetric, variances not "
                     "below 0)"},
        BadModelCase{"NegativeVariance",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["K0"], "matrix": [[-1]]}})",
                     "\"covariance\": \"matrix\" is not a covariance (symmetric, variances not "
                     "below 0)"},
        BadModelCase{"UnknownEsd",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["K0"], "matrix": [[1]], "esd": "x"}})",
                     "\"covariance\": \"esd\" is not \"scaled\" or \"unscaled\""}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// Murnaghan's form and the second- and third-order finite-strain forms are linear in K0 at a
// given volume, once K'0 is held: with a covariance on K0 alone, sigma P = |P/K0| sigma K0, and
// likewise for F and K, while V/V0, f and K' do not depend on K0. (At fourth order the K0 K''0
// term is not linear in K0.)
struct LinearCase {
    const char* name;
    EosType type;
    EosOrder order;
};

class LinearInK0 : public testing::TestWithParam<LinearCase> {};

TEST_P(LinearInK0, GivesSigmaPOfPOverK0) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.V0 = 11.24;
    model.parameters.K0 = 161.0;
    model.parameters.Kp0 = 3.8;
    model.parameters.Kpp0 = -0.03;
    model.eosType = GetParam().type;
    model.eosOrder = GetParam().order;
    applyImpliedParameters(model);
    const double sigmaK0 = 2.5;
    const ParameterCovariance covariance{
        {ModelParameter::K0}, Eigen::MatrixXd::Constant(1, 1, sigmaK0 * sigmaK0), "unscaled"};
    const double T = model.parameters.Tref;
    for (const double V : {9.0, 10.5, 11.0, 12.0}) {
        SCOPED_TRACE(V);
        const Columns columns =
            columnsOf(stateOfSolid(isothermalModelAt(model, T), InputKind::Volume, V));
        const Columns sigmas = columnSigmas(model, T, covariance, InputKind::Volume, V);
        const double relative = sigmaK0 / model.parameters.K0;
        EXPECT_NEAR(sigmas[0], std::abs(columns[0]) * relative, 1e-7 * std::abs(columns[0]));
        EXPECT_EQ(sigmas[1], 0.0);
        EXPECT_EQ(sigmas[2], 0.0);
        EXPECT_EQ(sigmas[3], 0.0);
        if (model.eosType != EosType::Murnaghan) {
            EXPECT_NEAR(sigmas[4], std::abs(columns[4]) * relative, 1e-7 * std::abs(columns[4]));
        }
        EXPECT_NEAR(sigmas[5], std::abs(columns[5]) * relative, 1e-7 * columns[5]);
        // K' is the engine's numerical derivative of K, good to about 1e-6.
        EXPECT_NEAR(sigmas[6], 0.0, 1e-5 * std::abs(columns[6]));
    }
}

INSTANTIATE_TEST_SUITE_P(TableModel, LinearInK0,
                         testing::Values(LinearCase{"Murnaghan", EosType::Murnaghan, 3},
                                         LinearCase{"BirchMurnaghan2", EosType::BirchMurnaghan, 2},
                                         LinearCase{"BirchMurnaghan3", EosType::BirchMurnaghan, 3},
                                         LinearCase{"NaturalStrain2", EosType::NaturalStrain, 2},
                                         LinearCase{"NaturalStrain3", EosType::NaturalStrain, 3}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

// The propagated sigma of each column matches the scatter of that column over models drawn from
// the covariance: a calibrant's volume read as a pressure, and a pressure read as a volume.
TEST(TableModel, PropagatedSigmasMatchMonteCarloScatter) {
    const EosModel model = periclase();
    const ParameterCovariance covariance = periclaseCovariance();
    const double T = model.parameters.Tref;
    const Eigen::Matrix3d lower = covariance.matrix.llt().matrixL();
    std::mt19937_64 random(20261214);
    std::normal_distribution<double> normal;
    constexpr int draws = 4000;
    struct Input {
        InputKind kind;
        double value;
    };
    for (const Input input : {Input{InputKind::Volume, 62.0}, Input{InputKind::Pressure, 60.0}}) {
        std::vector<Columns> drawn(draws);
        Columns mean{};
        for (Columns& columns : drawn) {
            const Eigen::Vector3d shift =
                lower * Eigen::Vector3d(normal(random), normal(random), normal(random));
            EosModel shifted = model;
            shifted.parameters.V0 += shift(0);
            shifted.parameters.K0 += shift(1);
            shifted.parameters.Kp0 += shift(2);
            columns = columnsOf(stateOfSolid(isothermalModelAt(shifted, T), input.kind, input.value,
                                             VolumeSolver::Precise));
            for (std::size_t c = 0; c < columnCount; ++c) {
                mean[c] += columns[c] / draws;
            }
        }
        const Columns sigmas = columnSigmas(model, T, covariance, input.kind, input.value);
        for (std::size_t c = 0; c < columnCount; ++c) {
            SCOPED_TRACE(columnNames[c]);
            double squares = 0.0;
            for (const Columns& columns : drawn) {
                squares += (columns[c] - mean[c]) * (columns[c] - mean[c]);
            }
            const double scatter = std::sqrt(squares / (draws - 1));
            // The scatter of 4000 draws is good to about 1.1 %; allow four times that.
            // The constant columns scatter only by the rounding of their mean.
            EXPECT_NEAR(sigmas[c], scatter, 0.045 * scatter + 1e-9 * std::abs(mean[c]));
        }
    }
}

} // namespace
} // namespace isoberg
