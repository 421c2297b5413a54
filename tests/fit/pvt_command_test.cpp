#include "run_fit.h"

#include "engine/thermal_state.h"
#include "fit/pvt_fit.h"
#include "model/model_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace isoberg::test {
namespace {

const std::string mgo = ISOBERG_MGO_PVT_DATA;

// The MgO fit as the README gives it.
std::vector<std::string> mgoArguments(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{mgo, "--thermal",     "mgd", "--natoms", "2",         "--z",
                                       "4", "--volume-unit", "A3",  "--fix",    "theta0=773"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(PvtCommand, FitsTheMgODataWithEachPointsTemperature) {
    const Invocation run = runFit(mgoArguments({"--format", "json"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    const auto& model = report.at("model");
    EXPECT_EQ(model.at("thermal").at("kind"), "mgd");
    EXPECT_EQ(model.at("thermal").at("theta0"), 773.0);
    EXPECT_EQ(model.at("Tref"), 300.0); // the lowest temperature of the data
    EXPECT_NEAR(model.at("V0").get<double>(), 74.744, 0.0014);
    EXPECT_EQ(report.at("points").size(), 60U);
    EXPECT_EQ(report.at("points").at(0).at("T"), 2015.0);
    EXPECT_EQ(report.at("points").at(0).at("sigT"), 181.5);
    // theta0 is held: the covariance is of the refined parameters only.
    const auto& names = model.at("covariance").at("parameters");
    EXPECT_EQ(std::find(names.begin(), names.end(), "theta0"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "gamma0"), names.end());
}

// The model file of the fit gives isoberg-table the fit's own numbers: P(V, T) of the model as
// written, over the data's range of volume and temperature.
TEST(PvtCommand, ModelFileRoundTripsThroughIsobergTable) {
    const Invocation fit = runFit(mgoArguments({"--format", "json"}));
    ASSERT_EQ(fit.status, 0) << fit.err;
    const std::string modelText = nlohmann::json::parse(fit.out).at("model").dump();
    const auto file = readModelText(modelText);
    ASSERT_TRUE(file) << file.problem().text;
    const ThermalEosModel model = thermalEosModel(*file);
    const TemporaryFile saved(modelText, ".json");
    for (const double T : {300.0, 1200.0, 2400.0}) {
        const Invocation table = runProgram(
            ISOBERG_TABLE_EXECUTABLE, {"--model", saved.path(), "--volume", "62:74:4",
                                       "--temperature", std::to_string(T), "--format", "json"});
        ASSERT_EQ(table.status, 0) << table.err;
        // The parsed report outlives the loop: a range over a part of a temporary would not.
        const nlohmann::json report = nlohmann::json::parse(table.out);
        for (const auto& row : report.at("rows")) {
            const double V = row.at("V").get<double>();
            EXPECT_EQ(row.at("P").get<double>(), pressureAtVolumeAndTemperature(model, V, T))
                << "V " << V << ", T " << T;
        }
    }
}

TEST(PvtCommand, ComparesThermalModelsSideBySide) {
    const Invocation run = runFit(
        mgoArguments({"--compare-thermal", "calculator,fei,mgd,linear", "--format", "json"}));
    // --compare-thermal replaces --thermal.
    EXPECT_EQ(run.status, 2);
    const Invocation compare =
        runFit({mgo, "--compare-thermal", "calculator,fei,mgd,linear", "--natoms", "2", "--z", "4",
                "--volume-unit", "A3", "--fix", "theta0=773", "--format", "json"});
    ASSERT_EQ(compare.status, 0) << compare.err;
    const auto lines = nlohmann::json::parse(compare.out);
    ASSERT_EQ(lines.size(), 4U);
    for (const auto& line : lines) {
        ASSERT_TRUE(line.at("converged").get<bool>()) << line;
        EXPECT_GT(line.at("fit").at("chi2PerDof").get<double>(), 0.0);
    }
    EXPECT_EQ(lines.at(1).at("nestedIn"), "calculator");
    EXPECT_TRUE(lines.at(1).at("fTestProbability").is_number());
    EXPECT_TRUE(lines.at(2).at("nestedIn").is_null());
}

TEST(PvtCommand, WritesThePlots) {
    const TemporaryFile plot("", ".png");
    const Invocation run = runFit(mgoArguments({"--plot", plot.path()}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(contentsOf(plot.path()).substr(0, 4), "\x89PNG");
}

// The SVG of a fit over temperature: its axes in Å³, GPa and K, a few isotherms each named,
// and no page of the isotherm's F-f or ellipses.
TEST(PvtCommand, ThePagesAxesCarryTheirUnitsAndItsIsothermsTheirTemperatures) {
    const TemporaryFile plot("", ".svg");
    const Invocation run = runFit(mgoArguments({"--plot", plot.path()}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = contentsOf(plot.path());
    for (const char* part : {"V (\u00c5\u00b3)", "P (GPa)", "T (K)", "V at P = 0 (\u00c5\u00b3)",
                             ">300 K<", ">1750 K<"}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    for (const char* absent : {"A^3", "Eulerian", "\u0394\u03c7\u00b2"}) {
        EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
    }
    const TemporaryFile chosen("", ".svg");
    ASSERT_EQ(
        runFit(mgoArguments({"--plot", chosen.path(), "--plot-isotherms", "300,1000"})).status, 0);
    const std::string two = contentsOf(chosen.path());
    EXPECT_NE(two.find(">1000 K<"), std::string::npos);
    EXPECT_EQ(two.find(">1750 K<"), std::string::npos);
}

// The Debye temperature is not in P-V-T data: refined, the fit names it and fails (status 3).
TEST(PvtCommand, NamesTheUnresolvedDebyeTemperature) {
    const Invocation run =
        runFit({mgo, "--thermal", "mgd", "--natoms", "2", "--z", "4", "--volume-unit", "A3"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("do not resolve theta0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--fix theta0=VALUE"), std::string::npos) << run.err;
}

struct BadPvtRun {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string messagePart;
};

class PvtCommandRefusal : public testing::TestWithParam<BadPvtRun> {};

// Bad input: one line naming the parameter or option, status 2, nothing written.
TEST_P(PvtCommandRefusal, OneLineNamingTheParameterStatusTwo) {
    const BadPvtRun& bad = GetParam();
    const Invocation run = runFit(bad.arguments, bad.input);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(bad.messagePart), std::string::npos) << run.err;
}

const std::string coldRow = "P,V,T\n0,74.7,300\n10,70.5,300\n20,67.5,0\n30,65,300\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, PvtCommandRefusal,
    testing::Values(
        BadPvtRun{
            "MissingUnits", {mgo, "--thermal", "mgd", "--fix", "theta0=773"}, "", "--volume-unit"},
        // A unit left out is required; one given wrong must be above 0.
        BadPvtRun{
            "MissingAtoms",
            {mgo, "--thermal", "mgd", "--volume-unit", "A3", "--z", "4", "--fix", "theta0=773"},
            "",
            "isoberg-fit: --natoms: required: the Mie-Grueneisen-Debye thermal pressure needs the "
            "atoms per formula unit\n"},
        BadPvtRun{"MissingZ",
                  {mgo, "--thermal", "tange", "--volume-unit", "bohr3", "--natoms", "2"},
                  "",
                  "isoberg-fit: --z: required: a volume per cell (A3 or bohr3) needs Z, the "
                  "formula units per cell\n"},
        BadPvtRun{"AtomsNotPositive",
                  {mgo, "--thermal", "mgd", "--natoms", "0", "--z", "4", "--volume-unit", "A3",
                   "--fix", "theta0=773"},
                  "",
                  "isoberg-fit: --natoms: the atoms per formula unit must be above 0, not 0\n"},
        // Data over temperature without a thermal model: the message names the option that fits
        // them.
        BadPvtRun{"WithoutThermalModel",
                  {mgo},
                  "",
                  "the data are at more than one temperature (2015 and 2227 on line 17): give "
                  "--thermal MODEL to fit them all over temperature, or --temperature T to fit "
                  "the rows at T\n"},
        BadPvtRun{"DebyeTemperatureNotPositive",
                  {mgo, "--thermal", "mgd", "--natoms", "2", "--z", "4", "--volume-unit", "A3",
                   "--fix", "theta0=-5"},
                  "",
                  "theta0"},
        // As isoberg-table refuses it, in options and in the model file the fit would write.
        BadPvtRun{"MolarVolumeWithZ",
                  {mgo, "--thermal", "mgd", "--natoms", "2", "--z", "4", "--volume-unit", "cm3/mol",
                   "--fix", "theta0=773"},
                  "",
                  "--z: a molar volume (cm3/mol) takes no Z, the formula units per cell"},
        BadPvtRun{"EnergyUnit", mgoArguments({"--energy-unit", "Ry"}), "", "--energy-unit"},
        BadPvtRun{"TemperatureNotPositive", {"-", "--thermal", "linear"}, coldRow, "not above 0 K"},
        BadPvtRun{"TrefNotPositive", {mgo, "--thermal", "linear", "--tref", "-3"}, "", "--tref"},
        BadPvtRun{"UnknownThermalModel", {mgo, "--thermal", "debye"}, "", "unknown thermal model"},
        BadPvtRun{"NoTemperatureColumn",
                  {"-", "--thermal", "linear"},
                  "P,V\n0,74.7\n10,70.5\n20,67.5\n30,65\n",
                  "no T column"},
        BadPvtRun{"ParameterOfAnotherModel",
                  {mgo, "--thermal", "linear", "--fix", "theta0=700"},
                  "",
                  "unknown parameter"},
        BadPvtRun{"UnitsWithoutThermalModel", {mgo, "--natoms", "2"}, "", "--natoms"}),
    [](const testing::TestParamInfo<BadPvtRun>& run) { return std::string(run.param.name); });

} // namespace
} // namespace isoberg::test
