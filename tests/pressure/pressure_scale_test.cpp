#include "model/pressure_scale.h"

#include "engine/thermal_state.h"
#include "model/scale_texts.h"

#include <Eigen/Cholesky>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace isoberg {
namespace {

TEST(PressureScales, EveryBuiltInFileReadsAndIsNamedAsItsFile) {
    ASSERT_EQ(pressureScales().size(), builtInScaleTexts().size());
    for (const PressureScale& scale : pressureScales()) {
        // <material>-<first author><year>, lowercase.
        std::string material = scale.material;
        for (char& c : material) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        EXPECT_TRUE(scale.name.starts_with(material + "-")) << scale.name;
        EXPECT_EQ(pressureScaleNamed(scale.name), &scale);
        EXPECT_FALSE(scale.citation.empty());
        EXPECT_TRUE(scale.doi.starts_with("10.")) << scale.doi;
        // A scale gives no pressure at its own V0 and reference temperature.
        const double Tref = scale.model.isotherm.parameters.Tref;
        EXPECT_EQ(
            pressureAtVolumeAndTemperature(scale.model, scale.model.isotherm.parameters.V0, Tref),
            0.0)
            << scale.name;
    }
}

// The rows of a table of pressures as a paper prints it: V/V0, T and one column of pressures per
// scale, in a CSV file with '#' comments and a header line.
std::vector<std::vector<double>> printedTable(const std::string& name) {
    std::ifstream file(std::string(ISOBERG_PRESSURE_TEST_DATA) + "/" + name);
    EXPECT_TRUE(file) << name;
    std::vector<std::vector<double>> rows;
    std::string line;
    bool header = true;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (std::exchange(header, false)) {
            continue;
        }
        std::vector<double> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            row.push_back(std::stod(cell));
        }
        rows.push_back(row);
    }
    return rows;
}

// Each scale reproduces its paper's printed pressures: Table 5 of Tange et al. (2009), both fits,
// to half a unit of the last printed digit (two decimals). Table III of Matsui et al. (2009) to
// 0.007 GPa: its 300 K isotherm alone, with the parameters as published (K0 273 GPa, K'0 5.20),
// gives 37.6847 GPa at V/V0 = 0.9 where the table prints 37.69, so the published parameters are
// rounded by more than the table is.
TEST(PressureScales, ReproduceThePapersPrintedTables) {
    struct Table {
        std::string file;
        std::vector<std::string> scales; // one per column of pressures
        double tolerance;
    };
    for (const Table& table :
         {Table{"tange2009_table5_part.csv", {"mgo-tange2009", "mgo-tange2009-bm3"}, 0.005},
          Table{"matsui2009_table3_part.csv", {"pt-matsui2009"}, 0.007}}) {
        const std::vector<std::vector<double>> rows = printedTable(table.file);
        ASSERT_GE(rows.size(), 15U) << table.file;
        for (std::size_t k = 0; k < table.scales.size(); ++k) {
            const PressureScale& scale = *pressureScaleNamed(table.scales[k]);
            for (const std::vector<double>& row : rows) {
                ASSERT_EQ(row.size(), 2 + table.scales.size());
                const double V = row[0] * scale.model.isotherm.parameters.V0;
                const double P = pressureAtVolumeAndTemperature(scale.model, V, row[1]);
                EXPECT_NEAR(P, row[2 + k], table.tolerance + 1e-12)
                    << scale.name << " V/V0 " << row[0] << " T " << row[1];
            }
        }
    }
}

TEST(PressureScales, NearestNamesOfAMistypedName) {
    EXPECT_EQ(nearestScaleNames("au-fie2007"), std::vector<std::string>{"au-fei2007"});
    EXPECT_EQ(nearestScaleNames("AU"), std::vector<std::string>{"au-fei2007"});
    EXPECT_TRUE(nearestScaleNames("periclase-jackson1998").empty());
    EXPECT_EQ(pressureScaleNamed("PT-FEI2007"), pressureScaleNamed("pt-fei2007"));
}

TEST(PressureScales, FilesWithoutTheirKeysAreRefused) {
    const std::string model =
        R"("model": {"eos": "vinet", "order": 3, "V0": 60, "K0": 277, "Kp0": 5, "Tref": 300,
           "volume_unit": "A3", "pressure_unit": "GPa", "z": 4, "natoms": 1,
           "thermal": {"kind": "mgd", "theta0": 230, "gamma0": 2.7, "q0": 0.5}})";
    const std::string head =
        R"({"scale": "x-y2000", "material": "X", "citation": "c", "checked": "k", "source": "s", )";
    EXPECT_TRUE(readPressureScaleText(
        head + R"("doi": "10.1/x", "temperature_range": [300, 900], )" + model + "}"));
    const Result<PressureScale> noDoi =
        readPressureScaleText(head + R"("temperature_range": [300, 900], )" + model + "}");
    ASSERT_FALSE(noDoi);
    EXPECT_EQ(noDoi.problem().what, "\"doi\"");
    const Result<PressureScale> backwards = readPressureScaleText(
        head + R"("doi": "10.1/x", "temperature_range": [900, 300], )" + model + "}");
    ASSERT_FALSE(backwards);
    EXPECT_EQ(backwards.problem().what, "\"temperature_range\"");
    const Result<PressureScale> unchecked = readPressureScaleText(
        R"({"scale": "x-y2000", "material": "X", "citation": "c", "source": "s", "doi": "10.1/x",
            "temperature_range": [300, 900], )" +
        model + "}");
    ASSERT_FALSE(unchecked);
    EXPECT_EQ(unchecked.problem().what, "\"checked\"");
}

// The paper's esd's under "sigmas" are the scale's own uncertainty, each parameter independent:
// the scale's part is the root sum of squares of |dP/dp| sigma_p. Keys the model does not read
// and esd's not above 0 are refused.
TEST(PressureScales, SigmasGiveTheScalePartAsIndependentParameters) {
    const std::string head =
        R"({"scale": "pt-test2000", "material": "Pt", "citation": "c", "checked": "k",
            "source": "s", "doi": "10.1/x", "temperature_range": [300, 3000], )";
    const std::string model =
        R"("model": {"eos": "vinet", "order": 3, "V0": 60.38, "K0": 277, "Kp0": 5.08,
                     "Tref": 300, "volume_unit": "A3", "pressure_unit": "GPa", "z": 4,
                     "natoms": 1,
                     "thermal": {"kind": "mgd-power", "theta0": 230, "gamma0": 2.72,
                                 "q0": 0.5}}})";
    const Result<PressureScale> scale =
        readPressureScaleText(head + R"("sigmas": {"K0": 2, "q0": 0.5}, )" + model);
    ASSERT_TRUE(scale) << scale.problem().message();
    const auto pressureWith = [&](Parameter parameter, double value) {
        ThermalEosModel moved = scale->model;
        setParameterValue(moved, parameter, value);
        return pressureAtVolumeAndTemperature(moved, 52.0, 2000.0);
    };
    const double dK0 = (pressureWith(Parameter::K0, 277.5) - pressureWith(Parameter::K0, 276.5));
    const double dq0 =
        (pressureWith(Parameter::q0, 0.501) - pressureWith(Parameter::q0, 0.499)) / 0.002;
    const ScalePressure p = scalePressure(*scale, 52.0, 0.0, 2000.0, 0.0);
    EXPECT_NEAR(p.sigmaScale, std::hypot(2.0 * dK0, 0.5 * dq0), 1e-6 * p.sigmaScale);
    for (const std::string sigmas :
         {R"("sigmas": {"aTange": 0.1}, )", R"("sigmas": {"K0": 0}, )", R"("sigmas": {}, )",
          R"("sigmas": {"nothing": 1}, )", R"("sigmas": {"K0": "2"}, )"}) {
        const Result<PressureScale> bad = readPressureScaleText(head + sigmas + model);
        ASSERT_FALSE(bad) << sigmas;
        EXPECT_EQ(bad.problem().what, "\"sigmas\"") << sigmas;
    }
}

// A scale without a thermal model is an isotherm: a pressure within its temperatures, none
// beyond them; a scale over temperature gives one anywhere, with its note outside its range.
TEST(PressureScales, AnIsothermHoldsOnlyAtItsTemperatures) {
    const PressureScale& nickel = *pressureScaleNamed("ni-dewaele2008");
    ASSERT_TRUE(nickel.isothermal);
    EXPECT_FALSE(scaleTemperatureProblem(nickel, 300.0));
    EXPECT_FALSE(scaleTemperatureProblem(nickel, 297.0));
    ASSERT_TRUE(scaleTemperatureProblem(nickel, 1500.0));
    EXPECT_EQ(*scaleTemperatureProblem(nickel, 1500.0),
              "ni-dewaele2008 is an isotherm of 295 to 305 K, not for 1500 K");
    const PressureScale& gold = *pressureScaleNamed("au-fei2007");
    EXPECT_FALSE(gold.isothermal);
    EXPECT_FALSE(scaleTemperatureProblem(gold, 5000.0));
    EXPECT_TRUE(outsideScaleTemperatures(gold, 5000.0));
    // Copper's isotherm is of 298 K: no pressure at its V0 there.
    const PressureScale& copper = *pressureScaleNamed("cu-dewaele2004");
    EXPECT_EQ(copper.model.isotherm.parameters.Tref, 298.0);
    EXPECT_EQ(pressureAtVolumeAndTemperature(copper.model, 47.24, 298.0), 0.0);
    const Result<PressureScale> outside = readPressureScaleText(
        R"({"scale": "x-y2000", "material": "X", "citation": "c", "checked": "k", "source": "s",
            "doi": "10.1/x", "temperature_range": [400, 900],
            "model": {"eos": "vinet", "order": 3, "V0": 60, "K0": 277, "Kp0": 5, "Tref": 300,
                      "volume_unit": "A3", "pressure_unit": "GPa"}})");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.problem().what, "\"temperature_range\"");
}

// A scale file may carry the covariance its paper gives, in the model file's own form; the
// scale's part of the esd then comes from it: with K0 alone, |dP/dK0| sigma_K0.
TEST(PressureScales, ACovarianceInTheFileGivesTheScalePart) {
    const Result<PressureScale> scale = readPressureScaleText(
        R"({"scale": "pt-test2000", "material": "Pt", "citation": "c", "doi": "10.1/x",
            "checked": "k", "source": "s", "temperature_range": [300, 3000],
            "model": {"eos": "vinet", "order": 3, "V0": 60.38, "K0": 277, "Kp0": 5.08,
                      "Tref": 300, "volume_unit": "A3", "pressure_unit": "GPa", "z": 4,
                      "natoms": 1,
                      "thermal": {"kind": "mgd", "theta0": 230, "gamma0": 2.72, "q0": 0.5},
                      "covariance": {"parameters": ["K0"], "matrix": [[4.0]],
                                     "esd": "unscaled"}}})");
    ASSERT_TRUE(scale) << scale.problem().message();
    const auto pressureWithK0 = [&](double K0) {
        ThermalEosModel model = scale->model;
        model.isotherm.parameters.K0 = K0;
        return pressureAtVolumeAndTemperature(model, 52.0, 2000.0);
    };
    const double slope = (pressureWithK0(277.5) - pressureWithK0(276.5)) / 1.0;
    const ScalePressure p = scalePressure(*scale, 52.0, 0.0, 2000.0, 0.0);
    EXPECT_NEAR(p.sigmaScale, 2.0 * std::abs(slope), 1e-6 * p.sigmaScale);
    EXPECT_EQ(p.sigma, p.sigmaScale);
}

// Gold at 36 GPa and 1500 K with uncertain volume and temperature, and a covariance of K0, K'0,
// gamma0 and q0 of the size and correlation a fit of P-V-T data gives (K0 and K'0 strongly
// anticorrelated).
PressureScale uncertainGold() {
    PressureScale scale = *pressureScaleNamed("au-fei2007");
    ParameterCovariance covariance;
    covariance.parameters = {Parameter::K0, Parameter::Kp0, Parameter::gamma0, Parameter::q0};
    const Eigen::Vector4d sigmas(3.0, 0.15, 0.1, 0.3);
    Eigen::Matrix4d correlation = Eigen::Matrix4d::Identity();
    correlation(0, 1) = correlation(1, 0) = -0.9;
    correlation(2, 3) = correlation(3, 2) = 0.4;
    covariance.matrix = sigmas.asDiagonal() * correlation * sigmas.asDiagonal();
    covariance.esd = EsdScaling::Unscaled;
    scale.file.covariance = covariance;
    return scale;
}

// The standard deviation of P over draws of the volume, the temperature and the parameters,
// each source on or off.
double monteCarloSigma(const PressureScale& scale, double V, double sigmaV, double T, double sigmaT,
                       bool parameters, int draws = 40000) {
    std::mt19937_64 random(20260115);
    std::normal_distribution<double> normal;
    const ParameterCovariance& covariance = *scale.file.covariance;
    const Eigen::MatrixXd factor = covariance.matrix.llt().matrixL();
    const auto n = static_cast<Eigen::Index>(covariance.parameters.size());
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int i = 0; i < draws; ++i) {
        ThermalEosModel model = scale.model;
        if (parameters) {
            Eigen::VectorXd z(n);
            for (Eigen::Index j = 0; j < n; ++j) {
                z(j) = normal(random);
            }
            const Eigen::VectorXd shift = factor * z;
            for (Eigen::Index j = 0; j < n; ++j) {
                const Parameter p = covariance.parameters[static_cast<std::size_t>(j)];
                setParameterValue(model, p, parameterValue(model, p) + shift(j));
            }
        }
        const double v = V + sigmaV * normal(random);
        const double t = T + sigmaT * normal(random);
        const double P = pressureAtVolumeAndTemperature(model, v, t);
        sum += P;
        sumSquares += P * P;
    }
    const double mean = sum / draws;
    return std::sqrt((sumSquares / draws - mean * mean) * draws / (draws - 1.0));
}

struct EsdCase {
    const char* name;
    double sigmaV;
    double sigmaT;
    bool parameters;
};

class EsdAgainstMonteCarlo : public testing::TestWithParam<EsdCase> {};

TEST_P(EsdAgainstMonteCarlo, AgreesWithinFivePercent) {
    const EsdCase& c = GetParam();
    PressureScale scale = uncertainGold();
    constexpr double V = 60.12;
    constexpr double T = 1500.0;
    const double mc = monteCarloSigma(scale, V, c.sigmaV, T, c.sigmaT, c.parameters);
    if (!c.parameters) {
        scale.file.covariance->matrix.setZero();
    }
    const ScalePressure p = scalePressure(scale, V, c.sigmaV, T, c.sigmaT);
    EXPECT_NEAR(p.sigma, mc, 0.05 * mc);
    EXPECT_DOUBLE_EQ(p.sigma * p.sigma, p.sigmaVolume * p.sigmaVolume +
                                            p.sigmaTemperature * p.sigmaTemperature +
                                            p.sigmaScale * p.sigmaScale);
    EXPECT_EQ(p.sigmaVolume == 0.0, c.sigmaV == 0.0);
    EXPECT_EQ(p.sigmaTemperature == 0.0, c.sigmaT == 0.0);
    EXPECT_EQ(p.sigmaScale == 0.0, !c.parameters);
}

INSTANTIATE_TEST_SUITE_P(PressureScales, EsdAgainstMonteCarlo,
                         testing::Values(EsdCase{"Volume", 0.05, 0.0, false},
                                         EsdCase{"Temperature", 0.0, 50.0, false},
                                         EsdCase{"Parameters", 0.0, 0.0, true},
                                         EsdCase{"All", 0.05, 50.0, true}),
                         [](const testing::TestParamInfo<EsdCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// Every shipped scale with its papers' esd's, at V/V0 = 0.85 and a temperature inside its range:
// the esd with the scale's own part and without it against Monte Carlo draws of the parameters
// (independent, as the file gives them), the volume and the temperature.
TEST(PressureScales, EveryScalesEsdAgreesWithMonteCarlo) {
    std::size_t withSigmas = 0;
    for (const PressureScale& scale : pressureScales()) {
        if (!scale.file.covariance) {
            continue;
        }
        ++withSigmas;
        const double V = 0.85 * scale.model.isotherm.parameters.V0;
        const double T = scale.isothermal ? scale.model.isotherm.parameters.Tref
                                          : std::min(scale.highestTemperature, 2000.0);
        const double sigmaV = 0.002 * V;
        const double sigmaT = scale.isothermal ? 0.0 : 30.0;
        for (const bool parameters : {false, true}) {
            SCOPED_TRACE(scale.name + (parameters ? " with" : " without") + " the scale's part");
            const double mc = monteCarloSigma(scale, V, sigmaV, T, sigmaT, parameters, 20000);
            const ScalePressure p = scalePressure(scale, V, sigmaV, T, sigmaT);
            const double esd = parameters ? p.sigma : std::hypot(p.sigmaVolume, p.sigmaTemperature);
            EXPECT_NEAR(esd, mc, 0.05 * mc);
        }
    }
    EXPECT_GE(withSigmas, 10U);
}

} // namespace
} // namespace isoberg
