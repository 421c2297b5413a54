#include "run_fit.h"

#include "model/model_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <tuple>

namespace isoberg::test {
namespace {

const std::string mgo = ISOBERG_MGO_PVT_DATA;

// The MgO fit of the README, with the pressures from the Pt standard's lattice parameter.
std::vector<std::string> mgoFromPt(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{mgo,          "--thermal", "mgd",        "--natoms",
                                       "2",          "--z",       "4",          "--volume-unit",
                                       "A3",         "--fix",     "theta0=773", "--scale",
                                       "pt-fei2007", "--columns", "aStd=a_Pt"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(GaugeCommand, FitsMgOWithPressuresFromThePtStandard) {
    const Invocation run = runFit(mgoFromPt({"--format", "json"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report.at("fit").at("pressure_scale"), "pt-fei2007");
    // Every row but the ambient one, which has no Pt reading, takes its P from the gauge.
    EXPECT_EQ(report.at("fit").at("gauge_pressures"), 59U);
    EXPECT_EQ(report.at("model").at("pressure_scale"), "pt-fei2007");
    // The model file with the scale reads back as every program reads it.
    const auto file = readModelText(report.at("model").dump());
    ASSERT_TRUE(file) << file.problem().message();
    EXPECT_EQ(file->pressureScale, "pt-fei2007");
    // The file's own pressures give another fit: the scale changed the data.
    const Invocation plain =
        runFit({mgo, "--thermal", "mgd", "--natoms", "2", "--z", "4", "--volume-unit", "A3",
                "--fix", "theta0=773", "--format", "json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto filePressures = nlohmann::json::parse(plain.out);
    EXPECT_FALSE(filePressures.at("fit").contains("pressure_scale"));
    EXPECT_NE(filePressures.at("model").at("K0"), report.at("model").at("K0"));
    // The scales differ little at 300 K, where K0 and K'0 are set: each lies within two esd's of
    // the fit to the file's pressures.
    for (const char* name : {"K0", "Kp0"}) {
        const double esd = report.at("fit").at("esds").at(name).get<double>();
        EXPECT_NEAR(report.at("model").at(name).get<double>(),
                    filePressures.at("model").at(name).get<double>(), 2.0 * esd)
            << name;
    }
}

// The MgO file gives the Pt lattice parameter without its sigma: the program says so on standard
// error and in the JSON's warnings, and the fit stands.
TEST(GaugeCommand, AGaugeWithoutItsSigmaIsWarnedOf) {
    const Invocation run = runFit(mgoFromPt({"--format", "json"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: the gauge has no sigma column (sigaStd)"), std::string::npos)
        << run.err;
    const auto report = nlohmann::json::parse(run.out);
    const auto& warnings = report.at("fit").at("warnings");
    EXPECT_TRUE(std::ranges::any_of(warnings, [](const nlohmann::json& warning) {
        return warning.get<std::string>().find("sigP comes from sigT alone") != std::string::npos;
    })) << warnings.dump();
}

TEST(GaugeCommand, TableReportNamesTheScale) {
    const Invocation run = runFit(mgoFromPt());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Pressures: from the gauge with pt-fei2007 (1 of 60 points"),
              std::string::npos)
        << run.out;
}

// P-V points of a third-order Birch-Murnaghan solid (V0 = 11.2 A^3, K0 = 260 GPa, K'0 = 4.3)
// whose pressures a diamond anvil's Raman edge gave: each edge is Akahama and Kawamura's law
// solved here for the point's pressure, nu = 1334 [1 + (sqrt(1 + 2 (K'0 - 1) P/K0) - 1)/(K'0 - 1)]
// with K0 = 547 GPa and K'0 = 3.75. The fit reads the edges back to the solid.
std::string ramanEdgeData() {
    constexpr double V0 = 11.2;
    constexpr double K0 = 260.0;
    constexpr double Kp0 = 4.3;
    std::ostringstream text;
    text << std::setprecision(17) << "V,sigV,nu,sigNu\n";
    for (const double ratio : {0.98, 0.94, 0.9, 0.86, 0.82, 0.78, 0.74, 0.7}) {
        const double V = V0 * ratio;
        const double eta = std::cbrt(V0 / V);
        const double P = 1.5 * K0 * (std::pow(eta, 7.0) - std::pow(eta, 5.0)) *
                         (1.0 + 0.75 * (Kp0 - 4.0) * (eta * eta - 1.0));
        const double nu =
            1334.0 * (1.0 + (std::sqrt(1.0 + 2.0 * (3.75 - 1.0) * P / 547.0) - 1.0) / 2.75);
        text << V << ",0.001," << nu << ",0.5\n";
    }
    return text.str();
}

TEST(GaugeCommand, FitsASolidWithPressuresFromTheDiamondRamanEdge) {
    const Invocation run =
        runFit({"-", "--scale", "akahama2006", "--format", "json"}, ramanEdgeData());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report.at("fit").at("pressure_scale"), "akahama2006");
    EXPECT_EQ(report.at("fit").at("gauge_pressures"), 8U);
    EXPECT_NEAR(report.at("model").at("V0").get<double>(), 11.2, 1e-8);
    EXPECT_NEAR(report.at("model").at("K0").get<double>(), 260.0, 1e-4);
    EXPECT_NEAR(report.at("model").at("Kp0").get<double>(), 4.3, 1e-5);
}

struct RefusedRun {
    std::string_view name;
    std::vector<std::string> arguments;
    std::string message;
};

class GaugeCommandRefusal : public testing::TestWithParam<RefusedRun> {};

TEST_P(GaugeCommandRefusal, FailsWithOneLineAndStatusTwo) {
    const RefusedRun c = GetParam();
    std::vector<std::string> arguments{mgo};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Invocation run = runFit(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GaugeCommandRefusal,
    testing::Values(
        RefusedRun{"UnknownScale",
                   {"--scale", "pt-fie2007", "--columns", "aStd=a_Pt", "--temperature", "300"},
                   "nearest: pt-fei2007"},
        RefusedRun{"ScaleWithoutGaugeColumn",
                   {"--scale", "pt-fei2007", "--temperature", "300"},
                   "no gauge column"},
        RefusedRun{"GaugeColumnWithoutScale",
                   {"--columns", "aStd=a_Pt", "--temperature", "300"},
                   "--scale NAME gives it"},
        RefusedRun{"OpticalScaleOnALattice",
                   {"--scale", "shen2020", "--columns", "aStd=a_Pt", "--temperature", "300"},
                   "optical scale"}),
    [](const testing::TestParamInfo<RefusedRun>& tested) {
        return std::string(tested.param.name);
    });

// A Raman edge with a ruby scale, or a ruby line with the Raman scale, is refused in one line.
TEST(GaugeCommand, AScaleOfAnotherReadingIsRefused) {
    for (const auto& [data, scale, message] :
         {std::tuple{ramanEdgeData(), "shen2020",
                     "the scale shen2020 is an optical scale: it reads lambda, not nu"},
          std::tuple{std::string("V,lambda\n70,700.1\n69,701\n"), "akahama2006",
                     "the scale akahama2006 is an optical scale: it reads nu, not lambda"}}) {
        const Invocation run = runFit({"-", "--scale", scale}, data);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace isoberg::test
