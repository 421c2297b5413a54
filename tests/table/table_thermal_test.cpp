#include "run_table.h"

#include "model/model_file.h"

#include "engine/eos_model.h"
#include "engine/thermal_state.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// isoberg-table over temperature, run as the real executable: a row for each input and
// temperature, the engine's doubles in every column, isotherms and isobars, the model file
// round trip and the refusals.
namespace isoberg {
namespace {

using test::fieldsOf;
using test::Invocation;
using test::linesOf;
using test::PrintTo;
using test::runTable;

// Periclase, MgO, with the Mie-Grueneisen-Debye thermal pressure: Speziale et al. (2001, J.
// Geophys. Res. 106, 515), a cell of Z = 4 in A^3.
const std::vector<std::string> periclase = {
    "--eos",         "bm",    "--order", "3",    "--v0",      "74.698", "--k0",     "160.2",
    "--kp0",         "3.99",  "--tref",  "300",  "--thermal", "mgd",    "--theta0", "773",
    "--gamma0",      "1.524", "--q0",    "1.65", "--natoms",  "2",      "--z",      "4",
    "--volume-unit", "A3"};

ThermalEosModel periclaseModel() {
    ThermalEosModel model;
    model.isotherm.eosType = EosType::BirchMurnaghan;
    model.isotherm.eosOrder = 3;
    model.isotherm.parameters = {74.698, 160.2, 3.99, 0.0, 0.0, 0.0, 0.0, 300.0};
    applyImpliedParameters(model.isotherm);
    model.thermal.kind = ThermalKind::MieGrueneisenDebye;
    model.thermal.theta0 = 773.0;
    model.thermal.gamma0 = 1.524;
    model.thermal.q0 = 1.65;
    model.units = {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 2.0};
    return model;
}

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

double numberOf(const std::string& text) {
    if (text == "nan") {
        return std::nan("");
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
    return value;
}

// The rows of a CSV run after its header row, which must be `columns`.
std::vector<std::vector<double>> csvRows(const Invocation& run, const std::string& columns) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto lines = linesOf(run.out);
    std::vector<std::vector<double>> rows;
    if (lines.empty()) {
        ADD_FAILURE() << "no output";
        return rows;
    }
    EXPECT_EQ(lines[0], columns);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<double> row;
        for (const std::string& field : fieldsOf(lines[i])) {
            row.push_back(numberOf(field));
        }
        rows.push_back(row);
    }
    return rows;
}

const std::string mgdColumns = "T,P,V,V/V0,K,K',alpha,gamma,Pth";

std::vector<double> mgdColumnsOf(const ThermalState& s, double V0) {
    return {s.T, s.P, s.V, s.V / V0, s.KT, s.KpT, s.alpha, s.gamma, s.Pth};
}

// Every (input, temperature) pair is a row, every temperature at one input before the next,
// and each column is the engine's double.
TEST(ThermalTable, RowsAreTheEnginesStatesAtEachInputAndTemperature) {
    const ThermalEosModel model = periclaseModel();
    const std::vector<double> pressures{0.0, 25.0, 50.0};
    const std::vector<double> temperatures{300.0, 1000.0, 2000.0};
    const auto rows = csvRows(runTable(with(periclase, {"--pressure", "0:50:25", "--temperature",
                                                        "300,1000,2000", "--format", "csv"})),
                              mgdColumns);
    ASSERT_EQ(rows.size(), pressures.size() * temperatures.size());
    std::size_t i = 0;
    for (const double P : pressures) {
        for (const double T : temperatures) {
            SCOPED_TRACE("P = " + std::to_string(P) + ", T = " + std::to_string(T));
            EXPECT_EQ(rows[i++], mgdColumnsOf(thermalStateAtPressure(model, P, T), 74.698));
        }
    }
    // Volumes and ratios give the state at that volume.
    const auto byVolume = csvRows(
        runTable(with(periclase, {"--volume", "70", "--temperature", "1500", "--format", "csv"})),
        mgdColumns);
    ASSERT_EQ(byVolume.size(), 1u);
    EXPECT_EQ(byVolume[0], mgdColumnsOf(thermalStateAtVolume(model, 70.0, 1500.0), 74.698));
    const auto byRatio = csvRows(
        runTable(with(periclase, {"--ratio", "0.5", "--temperature", "1500", "--format", "csv"})),
        mgdColumns);
    ASSERT_EQ(byRatio.size(), 1u);
    EXPECT_EQ(byRatio[0], mgdColumnsOf(thermalStateAtVolume(model, 0.5 * 74.698, 1500.0), 74.698));
}

// Isotherms list every input at one temperature before the next; isobars are the pressures
// with every temperature, as --pressure with --temperature.
TEST(ThermalTable, IsothermsAndIsobarsAreTheSameRowsInTheirOrder) {
    const auto pairs = csvRows(runTable(with(periclase, {"--pressure", "0,40", "--temperature",
                                                         "300,2500", "--format", "csv"})),
                               mgdColumns);
    const auto isotherms =
        csvRows(runTable(with(periclase, {"--isotherms", "300,2500", "--pressure", "0,40",
                                          "--format", "csv"})),
                mgdColumns);
    const auto isobars = csvRows(runTable(with(periclase, {"--isobars", "0,40", "--temperature",
                                                           "300:2500:2200", "--format", "csv"})),
                                 mgdColumns);
    ASSERT_EQ(pairs.size(), 4u);
    ASSERT_EQ(isotherms.size(), 4u);
    EXPECT_EQ(isobars, pairs);
    // pairs: (0, 300) (0, 2500) (40, 300) (40, 2500); isotherms: (0, 300) (40, 300) ...
    EXPECT_EQ(isotherms[0], pairs[0]);
    EXPECT_EQ(isotherms[1], pairs[2]);
    EXPECT_EQ(isotherms[2], pairs[1]);
    EXPECT_EQ(isotherms[3], pairs[3]);
}

// The columns follow the kind: gamma only where the kind has a Grueneisen parameter, Pth only
// for a thermal pressure; the header names the thermal model and its parameters.
struct ColumnsCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* columns;
    const char* thermalLine;
};

class ThermalColumns : public testing::TestWithParam<ColumnsCase> {};

TEST_P(ThermalColumns, FollowTheKind) {
    const ColumnsCase& c = GetParam();
    const std::vector<std::string> base = {"--v0", "11.24", "--k0", "160", "--tref", "300"};
    const Invocation csv =
        runTable(with(with(base, c.arguments),
                      {"--pressure", "10", "--temperature", "900", "--format", "csv", "--header"}));
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto lines = linesOf(csv.out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], c.thermalLine);
    EXPECT_EQ(lines[lines.size() - 2], c.columns);
    const std::vector<std::string> row = fieldsOf(lines.back());
    ASSERT_EQ(row.size(), fieldsOf(c.columns).size());
    EXPECT_EQ(row[0], "900");
    for (const std::string& field : row) {
        EXPECT_TRUE(std::isfinite(numberOf(field))) << field;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ThermalTable, ThermalColumns,
    testing::Values(
        ColumnsCase{"calculator",
                    {"--thermal", "calculator", "--alpha0", "3", "--dkdt", "-0.02"},
                    "T,P,V,V/V0,K,K',alpha",
                    "# thermal model: the calculator's thermal expansion (alpha0 + alpha1 T, "
                    "dK/dT), alpha0 = 3 1e-5/K, alpha1 = 0 1e-8/K^2, dK/dT = -0.02"},
        ColumnsCase{"fei",
                    {"--thermal", "fei", "--a0", "3e-5", "--a1", "1e-8", "--a2", "-0.5"},
                    "T,P,V,V/V0,K,K',alpha",
                    "# thermal model: Fei's thermal expansion (a0 + a1 T + a2 / T^2), dK/dT = 0, "
                    "a0 = 3e-05 /K, a1 = 1e-08 /K^2, a2 = -0.5 K"},
        ColumnsCase{"hp98",
                    {"--thermal", "hp98", "--a0", "4e-5"},
                    "T,P,V,V/V0,K,K',alpha",
                    "# thermal model: Holland and Powell's (1998) thermal expansion, dK/dT = 0, "
                    "a0 = 4e-05 /K"},
        ColumnsCase{"mgd",
                    {"--thermal", "mgd", "--theta0", "700", "--gamma0", "1.5", "--q0", "1",
                     "--volume-unit", "cm3/mol", "--natoms", "2"},
                    "T,P,V,V/V0,K,K',alpha,gamma,Pth",
                    "# thermal model: the Mie-Grueneisen-Debye thermal pressure, theta0 = 700 K, "
                    "gamma0 = 1.5, q0 = 1"},
        ColumnsCase{"hp",
                    {"--thermal", "hp", "--alpha0hp", "3e-5", "--thetae", "500"},
                    "T,P,V,V/V0,K,K',alpha,Pth",
                    "# thermal model: Holland and Powell's (2011) Einstein thermal pressure, "
                    "alpha0 (HP) = 3e-05 /K, thetaE = 500 K"},
        ColumnsCase{"linear",
                    {"--thermal", "linear", "--alphakt", "0.007", "--dkdtv", "-0.001"},
                    "T,P,V,V/V0,K,K',alpha,Pth",
                    "# thermal model: the linear thermal pressure, alpha K_T = 0.007, "
                    "(dK_T/dT)_V = -0.001"}),
    test::caseName<ColumnsCase>);

// The calculator's rule over temperature gives at each temperature the volumes of the
// isothermal table at that temperature with the precise solver.
TEST(ThermalTable, CalculatorRuleGivesTheIsothermalTablesVolumes) {
    const std::vector<std::string> model = {"--v0", "11.24",    "--k0", "160",    "--kp0",
                                            "4.5",  "--alpha0", "3",    "--dkdt", "-0.02"};
    const auto thermal =
        csvRows(runTable(with(model, {"--thermal", "calculator", "--temperature", "500,900",
                                      "--pressure", "0,30", "--format", "csv"})),
                "T,P,V,V/V0,K,K',alpha");
    ASSERT_EQ(thermal.size(), 4u);
    std::size_t i = 0;
    for (const char* P : {"0", "30"}) {
        for (const char* T : {"500", "900"}) {
            const Invocation isothermal =
                runTable(with(model, {"--temperature", T, "--pressure", P, "--solver", "precise",
                                      "--format", "csv"}));
            ASSERT_EQ(isothermal.status, 0) << isothermal.err;
            const std::vector<std::string> row = fieldsOf(linesOf(isothermal.out).at(1));
            EXPECT_EQ(thermal[i][2], numberOf(row[1])) << "P = " << P << ", T = " << T;
            ++i;
        }
    }
}

// The JSON keeps the whole model: read back with --model it gives the same rows, and a single
// temperature is the file's temperature.
TEST(ThermalTable, JsonReadsBackAsTheModelOverTemperature) {
    const Invocation written = runTable(
        with(periclase, {"--pressure", "10", "--temperature", "1200", "--format", "json"}));
    ASSERT_EQ(written.status, 0) << written.err;
    const nlohmann::json document = nlohmann::json::parse(written.out);
    const nlohmann::json& model = document["model"];
    EXPECT_EQ(
        model["thermal"],
        nlohmann::json::parse(R"({"kind": "mgd", "theta0": 773.0, "gamma0": 1.524, "q0": 1.65})"));
    EXPECT_EQ(model["volume_unit"], "A3");
    EXPECT_EQ(model["z"], 4.0);
    EXPECT_EQ(model["natoms"], 2.0);
    EXPECT_EQ(model["temperature"], 1200.0);
    const ThermalState expected = thermalStateAtPressure(periclaseModel(), 10.0, 1200.0);
    EXPECT_EQ(document["rows"][0]["V"].get<double>(), expected.V);
    EXPECT_EQ(document["rows"][0]["alpha"].get<double>(), expected.alpha);

    const std::string path = test::writeTemporaryFile(written.out);
    const Invocation again = runTable({"--model", path, "--pressure", "10", "--format", "json"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, written.out);
    const auto fromFile = csvRows(runTable({"--model", path, "--pressure", "0:50:10",
                                            "--temperature", "300:2100:600", "--format", "csv"}),
                                  mgdColumns);
    const auto fromOptions =
        csvRows(runTable(with(periclase, {"--pressure", "0:50:10", "--temperature", "300:2100:600",
                                          "--format", "csv"})),
                mgdColumns);
    EXPECT_EQ(fromFile.size(), 24u);
    EXPECT_EQ(fromFile, fromOptions);
    const Invocation option = runTable({"--model", path, "--theta0", "800", "--pressure", "1"});
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err,
              "isoberg-table: --theta0: the model comes from --model; leave --theta0 out\n");
    std::remove(path.c_str());
}

struct BadThermalCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

class BadThermalInput : public testing::TestWithParam<BadThermalCase> {};

TEST_P(BadThermalInput, IsRefusedInOneLineWithNothingWritten) {
    const Invocation run = runTable(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("isoberg-table: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    ThermalTable, BadThermalInput,
    testing::Values(
        BadThermalCase{"TemperatureZero",
                       with(periclase, {"--temperature", "300,0", "--pressure", "1"}),
                       "--temperature: the temperature must be above 0 K, not 0"},
        BadThermalCase{"IsothermBelowZero",
                       with(periclase, {"--isotherms", "-5", "--pressure", "1"}),
                       "--isotherms: the temperature must be above 0 K, not -5"},
        BadThermalCase{"Theta0NotPositive",
                       {"--thermal", "mgd", "--theta0", "0", "--gamma0", "1", "--q0", "1",
                        "--volume-unit", "A3", "--z", "4", "--natoms", "2", "--pressure", "1"},
                       "--theta0: theta0 must be above 0, not 0"},
        BadThermalCase{"NatomsNotPositive",
                       {"--thermal", "mgd", "--theta0", "700", "--gamma0", "1", "--q0", "1",
                        "--volume-unit", "A3", "--z", "4", "--natoms", "-2", "--pressure", "1"},
                       "--natoms: the number of atoms per formula unit must be above 0, not -2"},
        BadThermalCase{"MgdWithoutUnits",
                       {"--thermal", "mgd", "--theta0", "700", "--gamma0", "1", "--q0", "1",
                        "--pressure", "1"},
                       "--volume-unit: the Mie-Grueneisen-Debye thermal pressure needs the "
                       "model's units: volume in A^3 or bohr^3 per cell or cm^3/mol, pressure "
                       "in GPa"},
        // A unit left out is required; one given wrong must be above 0.
        BadThermalCase{"MgdCellWithoutZ",
                       {"--thermal", "mgd", "--theta0", "700", "--gamma0", "1", "--q0", "1",
                        "--volume-unit", "bohr3", "--natoms", "2", "--pressure", "1"},
                       "--z: required: a volume per cell (A3 or bohr3) needs Z, the formula units "
                       "per cell"},
        BadThermalCase{"MgdCellWithZeroZ",
                       {"--thermal", "mgd", "--theta0", "700", "--gamma0", "1", "--q0", "1",
                        "--volume-unit", "bohr3", "--natoms", "2", "--z", "0", "--pressure", "1"},
                       "--z: Z, the formula units per cell, must be above 0, not 0"},
        BadThermalCase{"MgdWithoutAtoms",
                       {"--thermal", "mgd", "--theta0", "700", "--gamma0", "1", "--q0", "1",
                        "--volume-unit", "A3", "--z", "4", "--pressure", "1"},
                       "--natoms: required: the Mie-Grueneisen-Debye thermal pressure needs the "
                       "atoms per formula unit"},
        BadThermalCase{"MolarTangeWithoutAtoms",
                       {"--thermal", "tange", "--theta0", "700", "--gamma0", "1", "--atange", "1",
                        "--btange", "1", "--volume-unit", "cm3/mol", "--pressure", "1"},
                       "--natoms: required: the Mie-Grueneisen-Debye thermal pressure with "
                       "Tange's gamma(V) needs the atoms per formula unit"},
        BadThermalCase{"UnknownVolumeUnit",
                       {"--thermal", "mgd", "--theta0", "700", "--gamma0", "1", "--q0", "1",
                        "--volume-unit", "nm3", "--pressure", "1"},
                       "--volume-unit: \"nm3\" is not one of A3, bohr3 or cm3/mol"},
        BadThermalCase{"UnknownKind",
                       {"--thermal", "debye", "--pressure", "1"},
                       "--thermal: unknown thermal model \"debye\" (use calculator, fei, hp98, "
                       "mgd, hp, linear, tange, mgd-power or speziale)"},
        BadThermalCase{"ParameterOfAnotherKind",
                       {"--thermal", "fei", "--a0", "3e-5", "--theta0", "700", "--pressure", "1"},
                       "--theta0: theta0 is not a parameter of Fei's thermal expansion (a0 + a1 "
                       "T + a2 / T^2)"},
        BadThermalCase{"RequiredParameterMissing",
                       {"--thermal", "hp", "--thetae", "500", "--pressure", "1"},
                       "--alpha0hp: alpha0 (HP) is required by Holland and Powell's (2011) "
                       "Einstein thermal pressure"},
        BadThermalCase{"ThermalParameterWithoutThermal",
                       {"--theta0", "700", "--pressure", "1"},
                       "--theta0: needs a model over temperature: give --thermal MODEL"},
        BadThermalCase{"IsothermsWithoutThermal",
                       {"--isotherms", "300", "--pressure", "1"},
                       "--isotherms: needs a model over temperature: give --thermal MODEL"},
        BadThermalCase{"TemperatureListWithoutThermal",
                       {"--temperature", "300:600:100", "--pressure", "1"},
                       "--temperature: a list or range of temperatures needs a model over "
                       "temperature: give --thermal MODEL (calculator for --alpha0, --alpha1 and "
                       "--dkdt)"},
        BadThermalCase{"TemperaturesFromStandardInput",
                       with(periclase, {"--temperature", "-", "--pressure", "1"}),
                       "--temperature: temperatures are a list or a range, not -"},
        BadThermalCase{
            "IsothermsAndTemperature",
            with(periclase, {"--isotherms", "300", "--temperature", "300", "--pressure", "1"}),
            "--temperature: --isotherms gives the temperatures; leave --temperature "
            "out"},
        BadThermalCase{"IsobarsWithoutTemperature", with(periclase, {"--isobars", "0,10"}),
                       "--isobars: needs the temperatures: give --temperature"},
        BadThermalCase{
            "IsobarsAndPressure",
            with(periclase, {"--isobars", "0,10", "--temperature", "300", "--pressure", "1"}),
            "--pressure: --isobars gives the pressures; leave --pressure out"},
        BadThermalCase{"StrainInput", with(periclase, {"--strain", "0.01"}),
                       "--strain: a table over temperature takes --pressure, --volume or "
                       "--ratio"},
        BadThermalCase{"CalculatorSolver",
                       with(periclase, {"--solver", "calculator", "--pressure", "1"}),
                       "--solver: a table over temperature solves for volumes precisely: give "
                       "--solver precise or leave it out"},
        BadThermalCase{"EsdWithoutCovariance", with(periclase, {"--esd", "--pressure", "1"}),
                       "--esd: needs a model with a covariance: give --model FILE"},
        BadThermalCase{"InputSigmaWithoutEsd",
                       with(periclase, {"--sigma-pressure", "0.1", "--pressure", "1"}),
                       "--sigma-pressure: goes with --esd in a table over temperature"},
        BadThermalCase{"InputSigmaOfAnIsotherm",
                       {"--model", std::string(ISOBERG_TABLE_TEST_DATA) + "/mgo_pvt_mgd.json",
                        "--esd", "--sigma-temperature", "-1", "--pressure", "1"},
                       "--sigma-temperature: must be a number not below 0"},
        BadThermalCase{"TooManyRows",
                       with(periclase, {"--pressure", "0:9999:1", "--temperature", "1:1001:1"}),
                       "--temperature: the inputs times the temperatures are more than 10000000 "
                       "rows"}),
    test::caseName<BadThermalCase>);

// The esd's of a table over temperature against a numerical propagation written here apart
// from the program's: every column re-solved at each parameter, pressure and temperature moved
// by a central step, J C J^T with the input's sigmas beside the model's covariance, on the fit of
// the MgO P-V-T data with the Mie-Grueneisen-Debye model (theta0 held).
TEST(ThermalTable, EsdsAreTheNumericalPropagationOfTheCovariance) {
    const std::string path = ISOBERG_TABLE_TEST_DATA "/mgo_pvt_mgd.json";
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    const Result<ModelFile> read = readModelText(text.str());
    ASSERT_TRUE(read) << read.problem().message();
    const ThermalEosModel model = thermalEosModel(*read);
    const ParameterCovariance& covariance = read->covariance.value();
    constexpr double sigmaP = 0.3;
    constexpr double sigmaT = 40.0;
    const auto rows = csvRows(
        runTable({"--model", path, "--pressure", "0,25,50", "--temperature", "300,1500,2500",
                  "--esd", "--sigma-pressure", "0.3", "--sigma-temperature", "40", "--format",
                  "csv"}),
        "T,sigT,P,sigP,V,sigV,V/V0,sigV/V0,K,sigK,K',sigK',alpha,sigalpha,gamma,siggamma,Pth,"
        "sigPth");
    ASSERT_EQ(rows.size(), 9U);
    const double V0 = model.isotherm.parameters.V0;
    const auto columnsAt = [&](const ThermalEosModel& m, double P, double T) {
        return mgdColumnsOf(thermalStateAtPressure(m, P, T), m.isotherm.parameters.V0);
    };
    for (const auto& row : rows) {
        const double T = row[0];
        const double P = row[2];
        SCOPED_TRACE(testing::Message() << "P " << P << " T " << T);
        const std::vector<double> centre = columnsAt(model, P, T);
        // Derivatives of every column by each parameter, then by P and T.
        std::vector<std::vector<double>> slopes;
        for (const Parameter parameter : covariance.parameters) {
            const double p = parameterValue(model, parameter);
            const double h = 1e-5 * std::abs(p);
            ThermalEosModel up = model;
            ThermalEosModel down = model;
            setParameterValue(up, parameter, p + h);
            setParameterValue(down, parameter, p - h);
            applyImpliedParameters(up.isotherm);
            applyImpliedParameters(down.isotherm);
            const std::vector<double> a = columnsAt(up, P, T);
            const std::vector<double> b = columnsAt(down, P, T);
            std::vector<double> slope(a.size());
            for (std::size_t c = 0; c < a.size(); ++c) {
                slope[c] = (a[c] - b[c]) / (2.0 * h);
            }
            slopes.push_back(slope);
        }
        std::vector<double> variances(centre.size(), 0.0);
        for (std::size_t c = 0; c < centre.size(); ++c) {
            for (std::size_t i = 0; i < slopes.size(); ++i) {
                for (std::size_t j = 0; j < slopes.size(); ++j) {
                    variances[c] += slopes[i][c] *
                                    covariance.matrix(static_cast<Eigen::Index>(i),
                                                      static_cast<Eigen::Index>(j)) *
                                    slopes[j][c];
                }
            }
        }
        for (const auto& [dP, dT, sigma] :
             {std::tuple{1e-3, 0.0, sigmaP}, std::tuple{0.0, 0.01, sigmaT}}) {
            const std::vector<double> a = columnsAt(model, P + dP, T + dT);
            const std::vector<double> b = columnsAt(model, P - dP, T - dT);
            for (std::size_t c = 0; c < centre.size(); ++c) {
                const double slope = (a[c] - b[c]) / (2.0 * (dP + dT));
                variances[c] += slope * slope * sigma * sigma;
            }
        }
        for (std::size_t c = 0; c < centre.size(); ++c) {
            EXPECT_EQ(row[2 * c], centre[c]) << c;
            const double expected = std::sqrt(std::max(variances[c], 0.0));
            EXPECT_NEAR(row[2 * c + 1], expected, 1e-6 * expected + 1e-12) << c;
        }
    }
    EXPECT_EQ(V0, rows[0][4]);
}

} // namespace
} // namespace isoberg
