#include "run_fit.h"

#include "model/model_file.h"
#include "model/number_text.h"

#include "engine/units.h"
#include "fit/energy_data.h"
#include "fit/energy_fit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

namespace isoberg::test {
namespace {

const std::string argon = ISOBERG_ARGON_DATA;

// The analytic minimum of the Lennard-Jones lattice, E = a V^-4 - b V^-2 per atom, from the
// lattice sums in the data file's header: V0^2 = 2a/b, K0 = 4b/V0^3, K'0 = 8.
constexpr double argonV0 = 36.16783946;   // A^3 per atom
constexpr double argonE0 = -0.0888879630; // eV per atom
constexpr double argonK0 = 3.15007409;    // GPa
constexpr double argonKp0 = 8.0;

std::string argonText() {
    return contentsOf(argon);
}

std::vector<EnergyPoint> argonPoints() {
    TableReadError error;
    const auto data = readEnergyData(argonText(), {}, error);
    EXPECT_TRUE(data.has_value()) << error.message;
    return data ? data->points : std::vector<EnergyPoint>{};
}

// The argon data with every volume and energy converted: divided by the size of the unit.
std::string argonIn(EnergyUnit energy, VolumeUnit volume) {
    std::string text = "# per atom\nV,E\n";
    for (const EnergyPoint& point : argonPoints()) {
        text += shortestText(point.V / cubicAngstromsPer(volume)) + "," +
                shortestText(point.E / electronVoltsPer(energy)) + "\n";
    }
    return text;
}

nlohmann::json fitJson(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::vector<std::string> all{"--energy", "--format", "json"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const Invocation run = runFit(all, input);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? nlohmann::json::parse(run.out) : nlohmann::json::object();
}

// The fit of the shipped data stands near the analytic minimum of the lattice, as near as the
// truncated form can follow E = a V^-4 - b V^-2 over +-8% in volume; and the program's numbers
// are those of the fit library on the same points, to the last bit.
TEST(EnergyCommand, FitsTheArgonLatticeNearItsAnalyticMinimum) {
    struct Case {
        EosOrder order;
        double V0, E0, K0, Kp0; // relative, absolute (eV), relative, absolute tolerances
    };
    for (const Case c : {Case{3, 2e-4, 2e-6, 5e-3, 0.3}, Case{4, 2e-5, 2e-7, 5e-4, 0.05}}) {
        const auto report = fitJson({argon, "--order", std::to_string(c.order)});
        ASSERT_TRUE(report.contains("model"));
        const auto& model = report.at("model");
        EXPECT_NEAR(model.at("V0").get<double>(), argonV0, c.V0 * argonV0) << c.order;
        EXPECT_NEAR(model.at("E0").get<double>(), argonE0, c.E0) << c.order;
        EXPECT_NEAR(model.at("K0").get<double>(), argonK0, c.K0 * argonK0) << c.order;
        EXPECT_NEAR(model.at("Kp0").get<double>(), argonKp0, c.Kp0) << c.order;
        EXPECT_EQ(model.at("energy_unit"), "eV");
        EXPECT_EQ(model.at("volume_unit"), "A3");
        EXPECT_EQ(model.at("pressure_unit"), "GPa");

        TableReadError error;
        const auto data = readEnergyData(argonText(), {}, error);
        ASSERT_TRUE(data.has_value()) << error.message;
        EnergyFitOptions options;
        options.eosOrder = c.order;
        const EnergyFitResult fit = fitEnergyVolume(usedEnergyPoints(*data).first, options);
        ASSERT_TRUE(fit.converged()) << fit.message;
        EXPECT_EQ(model.at("V0").get<double>(), fit.model.parameters.V0);
        EXPECT_EQ(model.at("K0").get<double>(), fit.model.parameters.K0);
        EXPECT_EQ(model.at("Kp0").get<double>(), fit.model.parameters.Kp0);
        EXPECT_EQ(model.at("E0").get<double>(), fit.E0);
        EXPECT_EQ(report.at("fit").at("esds").at("K0").get<double>(),
                  fit.esd[static_cast<std::size_t>(EnergyParameter::K0)]);
    }
}

TEST(EnergyCommand, TableSaysHowTheEsdsAreScaledAndGivesPerCellValues) {
    const Invocation run = runFit({"--energy", argon});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* part : {"Esd's: scaled by the residual (chi^2/dof; the data have no sigE)",
                             "Units: E in eV, V in A3 per atom; K0 in GPa",
                             "per cell (4 atoms):", "\nE0         ", "\nK''0       "}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    std::string withSigE = "V,E,sigE\n";
    std::istringstream lines(argonText());
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() != '#' && line.front() != 'V') {
            withSigE += line + ",1e-6\n";
        }
    }
    const Invocation weighted = runFit({"--energy", "-"}, withSigE);
    ASSERT_EQ(weighted.status, 0) << weighted.err;
    EXPECT_NE(weighted.out.find("Esd's: from sigE (unscaled)"), std::string::npos) << weighted.out;
}

// K0 in GPa and K'0 do not depend on the units the energies and volumes come in; V0 and E0
// come back in the units asked for.
TEST(EnergyCommand, EveryUnitGivesTheSameK0InGPa) {
    const auto reference = fitJson({argon}).at("model");
    for (const EnergyUnit energy : allEnergyUnits) {
        for (const VolumeUnit volume : allVolumeUnits) {
            const std::string name =
                std::string(energyUnitName(energy)) + " " + std::string(volumeUnitName(volume));
            const auto model = fitJson({"-", "--energy-unit", std::string(energyUnitName(energy)),
                                        "--volume-unit", std::string(volumeUnitName(volume))},
                                       argonIn(energy, volume))
                                   .at("model");
            const auto value = [&](const char* key) { return model.at(key).get<double>(); };
            const double K0 = reference.at("K0").get<double>();
            EXPECT_NEAR(value("K0"), K0, 1e-9 * K0) << name;
            EXPECT_NEAR(value("Kp0"), reference.at("Kp0").get<double>(), 1e-8) << name;
            EXPECT_NEAR(value("V0") * cubicAngstromsPer(volume), reference.at("V0").get<double>(),
                        1e-10 * argonV0)
                << name;
            EXPECT_NEAR(value("E0") * electronVoltsPer(energy), reference.at("E0").get<double>(),
                        1e-12)
                << name;
            EXPECT_EQ(model.at("energy_unit"), energyUnitName(energy)) << name;
            EXPECT_EQ(model.at("volume_unit"), volumeUnitName(volume)) << name;
        }
    }
}

// The atoms in the cell come from --atoms or the file's comment: data per atom then give V0
// and E0 per cell too, and data per cell give them per atom; K0 is the same.
TEST(EnergyCommand, AtomsGiveTheOtherBasis) {
    const auto fromFile = fitJson({argon});
    std::string perAtom;
    std::istringstream lines(argonText());
    for (std::string line; std::getline(lines, line);) {
        if (line != "# atoms: 4") {
            perAtom += line + "\n";
        }
    }
    const auto fromOption = fitJson({"-", "--atoms", "4"}, perAtom);
    const auto without = fitJson({"-"}, perAtom);
    EXPECT_FALSE(without.at("fit").contains("otherBasis"));
    const double V0 = fromFile.at("model").at("V0").get<double>();
    const double E0 = fromFile.at("model").at("E0").get<double>();
    for (const auto& report : {fromFile, fromOption}) {
        const auto& other = report.at("fit").at("otherBasis");
        EXPECT_EQ(other.at("basis"), "cell");
        EXPECT_EQ(other.at("V0").get<double>(), 4.0 * V0);
        EXPECT_EQ(other.at("E0").get<double>(), 4.0 * E0);
        EXPECT_EQ(other.at("esd_V0").get<double>(),
                  4.0 * report.at("fit").at("esds").at("V0").get<double>());
    }
    // The same points per cell: K0 unchanged, V0 and E0 four times, the per-atom ones back.
    std::string perCell = "# atoms: 4\nV,E\n";
    for (const EnergyPoint& point : argonPoints()) {
        perCell += shortestText(4.0 * point.V) + "," + shortestText(4.0 * point.E) + "\n";
    }
    const auto cell = fitJson({"-"}, perCell);
    const double K0 = fromFile.at("model").at("K0").get<double>();
    EXPECT_NEAR(cell.at("model").at("K0").get<double>(), K0, 1e-9 * K0);
    EXPECT_NEAR(cell.at("model").at("V0").get<double>(), 4.0 * V0, 1e-9 * V0);
    EXPECT_EQ(cell.at("fit").at("otherBasis").at("basis"), "atom");
    EXPECT_NEAR(cell.at("fit").at("otherBasis").at("V0").get<double>(), V0, 1e-9 * V0);
}

// isoberg-table reads the model that an energy fit writes: the pressure at a volume is the
// P(V) the fitted energies imply, with an esd from the covariance of V0, K0 and K'0.
TEST(EnergyCommand, ModelFileGivesIsobergTableThePressureTheEnergiesImply) {
    const Invocation fit = runFit({"--energy", argon, "--format", "json"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const auto report = nlohmann::json::parse(fit.out);
    const Result<ModelFile> file = readModelText(fit.out);
    ASSERT_TRUE(file.ok()) << file.problem().message();
    EXPECT_EQ(file->E0, report.at("model").at("E0").get<double>());
    EXPECT_EQ(file->energyUnit, EnergyUnit::ElectronVolt);
    ASSERT_TRUE(file->covariance.has_value());
    EXPECT_EQ(file->covariance->parameters,
              (std::vector<Parameter>{Parameter::V0, Parameter::K0, Parameter::Kp0}));

    const TemporaryFile model(fit.out, ".json");
    const Invocation table =
        runProgram(ISOBERG_TABLE_EXECUTABLE,
                   {"--model", model.path(), "--volume", "34,36,38", "--esd", "--format", "json"});
    ASSERT_EQ(table.status, 0) << table.err;
    const auto rows = nlohmann::json::parse(table.out).at("rows");
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        const double V = row.at("V").get<double>();
        const auto point =
            std::find_if(report.at("points").begin(), report.at("points").end(),
                         [&](const nlohmann::json& p) { return p.at("V").get<double>() == V; });
        ASSERT_NE(point, report.at("points").end()) << V;
        // The table's published single-precision constants against the fit's exact ones.
        const double P = point->at("Pcalc").get<double>();
        EXPECT_NEAR(row.at("P").get<double>(), P, 1e-6 * std::abs(P) + 1e-9) << V;
        EXPECT_GT(row.at("sigP").get<double>(), 0.0) << V;
    }
}

TEST(EnergyCommand, ComparesOrdersWithTheFTest) {
    const Invocation run = runFit({"--energy", argon, "--compare-orders", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = nlohmann::json::parse(run.out);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines.at(i).at("order"), i + 2);
        EXPECT_TRUE(lines.at(i).at("converged").get<bool>());
    }
    EXPECT_TRUE(lines.at(0).at("fTestProbability").is_null());
    // K'0 = 8, far from the 4 that the 2nd order implies: the 3rd order's parameter is needed.
    EXPECT_LT(lines.at(1).at("fTestProbability").get<double>(), 1e-6);
    EXPECT_EQ(lines.at(1).at("model").at("implied"), nlohmann::json::array({"Kpp0"}));
    EXPECT_EQ(lines.at(2).at("model").at("implied"), nlohmann::json::array());
    const Invocation table = runFit({"--energy", argon, "--compare-orders"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("p(F)"), std::string::npos) << table.out;
}

TEST(EnergyCommand, HoldsAndStartsParameters) {
    const auto held = fitJson({argon, "--fix", "kp0=8", "--start", "v0=36,e0=-0.09"});
    EXPECT_EQ(held.at("model").at("Kp0").get<double>(), 8.0);
    EXPECT_EQ(held.at("fit").at("parameters"), nlohmann::json::array({"E0", "V0", "K0"}));
    EXPECT_NEAR(held.at("model").at("K0").get<double>(), argonK0, 5e-3 * argonK0);
    const auto e0 = fitJson({argon, "--fix", "e0=-0.0888879630"});
    EXPECT_EQ(e0.at("model").at("E0").get<double>(), -0.0888879630);
    EXPECT_EQ(e0.at("fit").at("parameters"), nlohmann::json::array({"V0", "K0", "Kp0"}));
}

// E = a V^-6 - b V^-3 has its minimum at V0^3 = 2a/b with K'0 = 6 + 3 + 2 = 11, beyond what
// real solids show: the fit stands, with a warning on standard error and in the report.
TEST(EnergyCommand, KpBeyondRealSolidsStandsWithAWarning) {
    std::string text = "V,E\n";
    for (int i = 0; i <= 10; ++i) {
        const double V = 9.4 + 0.12 * i;
        text += shortestText(V) + "," +
                shortestText(5e4 * std::pow(V, -6.0) - 100.0 / (V * V * V)) + "\n";
    }
    const Invocation run = runFit({"--energy", "-", "--order", "4"}, text);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("isoberg-fit: warning: K'0 = 11", 0), 0U) << run.err;
    EXPECT_NE(run.err.find("lies outside 2 to 10"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Warning: K'0 = 11"), std::string::npos) << run.out;
}

TEST(EnergyCommand, WritesEveryPlotFormatWithoutADisplay) {
    for (const auto& [suffix, magic] :
         {std::pair{".pdf", std::string("%PDF")}, std::pair{".png", std::string("\x89PNG")},
          std::pair{".svg", std::string("<?xml")}}) {
        const TemporaryFile plot("", suffix);
        const Invocation run = runFit({"--energy", argon, "--plot", plot.path()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(contentsOf(plot.path()).substr(0, magic.size()), magic) << suffix;
    }
}

struct BadEnergyRun {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string message; // the line after "isoberg-fit: ", or the part after a number of the fit
};

class EnergyCommandRefusal : public testing::TestWithParam<BadEnergyRun> {};

TEST_P(EnergyCommandRefusal, NamesTheReasonOnOneLineAndWritesNothing) {
    const BadEnergyRun& bad = GetParam();
    std::vector<std::string> arguments{"--energy"};
    arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
    const Invocation run = runFit(arguments, bad.input);
    EXPECT_EQ(run.status, bad.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("isoberg-fit: ", 0), 0U) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(bad.message + "\n"), std::string::npos) << run.err;
}

// The lattice's points on the compressed side of its minimum (V0 = 36.168) only.
const std::string compressedOnly = "V,E\n33.5,-0.086449883930\n34.0,-0.087348895328\n"
                                   "34.5,-0.088016360098\n35.0,-0.088478792249\n"
                                   "35.5,-0.088759752924\n36.0,-0.088880198636\n";
const std::string threePoints = "V,E\n35,-0.0884\n36,-0.0888\n37,-0.0887\n";
const std::string concave = "V,E\n30,-1\n31,-0.8\n32,-0.7\n33,-0.8\n34,-1\n35,-1.3\n";
// Three volumes, each three times: no more than three parameters can be resolved.
// Four volumes for the five parameters of the fourth order: one combination of them is free.
const std::string fourVolumes = "V,E\n35,-0.0884\n35,-0.0884\n36,-0.0888\n36,-0.0888\n"
                                "37,-0.0887\n37,-0.0887\n38,-0.0883\n38,-0.0883\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, EnergyCommandRefusal,
    testing::Values(
        BadEnergyRun{"V0OutsideTheData",
                     {"-"},
                     compressedOnly,
                     3,
                     "lies outside the data's volumes (33.5 to 36 A3): their minimum is not "
                     "bracketed"},
        BadEnergyRun{"TooFewPoints",
                     {"-"},
                     threePoints,
                     3,
                     "3 points, but refining 4 parameters needs at least 6"},
        BadEnergyRun{"NoMinimum",
                     {"-"},
                     concave,
                     3,
                     "no minimum: no parabola through the energies curves upward"},
        BadEnergyRun{"Unresolved",
                     {"-", "--order", "4"},
                     fourVolumes,
                     3,
                     "the data do not resolve K''0 (singular covariance)"},
        BadEnergyRun{"UnknownEnergyUnit",
                     {argon, "--energy-unit", "kcal"},
                     "",
                     2,
                     "--energy-unit: \"kcal\" is not a unit of energy (use eV, Ry, Ha or kJ/mol)"},
        BadEnergyRun{"UnknownVolumeUnit",
                     {argon, "--volume-unit", "nm3"},
                     "",
                     2,
                     "--volume-unit: \"nm3\" is not a unit of volume (use A3, bohr3 or cm3/mol)"},
        BadEnergyRun{"AtomsNotWhole",
                     {argon, "--atoms", "2.5"},
                     "",
                     2,
                     "--atoms: \"2.5\" is not a whole number above 0"},
        BadEnergyRun{"AtomsDisagreeWithTheFile",
                     {argon, "--atoms", "2"},
                     "",
                     2,
                     "--atoms 2 disagrees with the file's comment \"atoms: 4\""},
        BadEnergyRun{"WeightsOfPressureData",
                     {argon, "--weights", "none"},
                     "",
                     2,
                     "--weights: not for energy-volume data (an energy fit weighs by sigE when "
                     "given)"},
        BadEnergyRun{"UnknownParameter",
                     {argon, "--fix", "tref=300"},
                     "",
                     2,
                     "--fix: unknown parameter \"tref\" (use e0, v0, k0, kp0 or kpp0)"},
        BadEnergyRun{"NothingRefined",
                     {argon, "--fix", "e0=-0.0889,v0=36.2,k0=3,kp0=8"},
                     "",
                     2,
                     "no parameter is refined"},
        BadEnergyRun{"NoEnergyColumn",
                     {"-"},
                     "V,U\n1,2\n",
                     2,
                     "standard input, line 1: the header has no E column (names: V, E, sigE, "
                     "use); --columns maps other names"},
        BadEnergyRun{"SigmaNotAboveZero",
                     {"-"},
                     "V,E,sigE\n35,-0.0884,0\n",
                     2,
                     "standard input, line 2, column 3: sigE 0 is not above 0"},
        BadEnergyRun{"SigmaOnSomeRows",
                     {"-"},
                     "V,E,sigE\n35,-0.0884,1e-4\n36,-0.0888,\n",
                     2,
                     "standard input, line 3, column 3: this row has no sigE while others have "
                     "one: give sigE on every row or on none"},
        BadEnergyRun{"AtomsCommentNotANumber",
                     {"-"},
                     "# atoms: two\nV,E\n35,-0.0884\n",
                     2,
                     "standard input: the comment \"atoms: two\" gives no whole number of atoms "
                     "in the cell"}),
    [](const testing::TestParamInfo<BadEnergyRun>& param) {
        return std::string(param.param.name);
    });

// The energy options belong to energy data.
TEST(EnergyCommand, EnergyOptionsNeedEnergyData) {
    const Invocation run = runFit({ISOBERG_MGO_DATA, "--energy-unit", "Ry"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "isoberg-fit: --energy-unit: only for energy-volume data (give --energy)\n");
}

} // namespace
} // namespace isoberg::test
