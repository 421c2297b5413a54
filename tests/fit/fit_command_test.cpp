#include "run_fit.h"

#include "engine/pressure_volume.h"
#include "fit/eos_fit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace isoberg::test {
namespace {

const std::string mgo = ISOBERG_MGO_DATA;

TEST(FitCommand, FitsTheMgODataAndWritesJson) {
    const Invocation run = runFit({mgo, "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_NEAR(report.at("model").at("K0").get<double>(), 163.955, 0.35);
    EXPECT_EQ(report.at("model").at("temperature"), 300.0); // from the T column
}

// A calibrant's volume becomes a pressure with its esd: isoberg-table reads the model file
// that isoberg-fit writes, and propagates its covariance.
TEST(FitCommand, ModelFileGivesIsobergTableAPressureWithItsEsd) {
    const Invocation fit = runFit({mgo, "--format", "json"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const auto model = nlohmann::json::parse(fit.out).at("model");
    const TemporaryFile file(fit.out, ".json");
    const Invocation table =
        runProgram(ISOBERG_TABLE_EXECUTABLE,
                   {"--model", file.path(), "--volume", "70", "--esd", "--format", "json"});
    ASSERT_EQ(table.status, 0) << table.err;
    const auto row = nlohmann::json::parse(table.out).at("rows").at(0);

    EosModel fitted;
    fitted.eosType = EosType::BirchMurnaghan;
    fitted.eosOrder = 3;
    fitted.parameters.V0 = model.at("V0");
    fitted.parameters.K0 = model.at("K0");
    fitted.parameters.Kp0 = model.at("Kp0");
    fitted.parameters.Tref = 300.0;
    applyImpliedParameters(fitted);
    EXPECT_NEAR(row.at("P").get<double>(), pressureAtVolume(fitted, 70.0, 300.0), 1e-12);
    // sigP^2 = g C g^T with g the gradient of P(70) by V0, K0 and K'0 (central differences).
    std::array<double, 3> gradient{};
    for (std::size_t k = 0; k < 3; ++k) {
        const FitParameter parameter = allFitParameters[k];
        const double step = 1e-6 * std::abs(parameterValue(fitted, parameter));
        EosModel up = fitted;
        EosModel down = fitted;
        setParameterValue(up, parameter, parameterValue(fitted, parameter) + step);
        setParameterValue(down, parameter, parameterValue(fitted, parameter) - step);
        applyImpliedParameters(up);
        applyImpliedParameters(down);
        gradient[k] = (pressureAtVolume(up, 70.0, 300.0) - pressureAtVolume(down, 70.0, 300.0)) /
                      (2.0 * step);
    }
    const auto& matrix = model.at("covariance").at("matrix");
    double variance = 0.0;
    for (std::size_t a = 0; a < 3; ++a) {
        for (std::size_t b = 0; b < 3; ++b) {
            variance += gradient[a] * matrix.at(a).at(b).get<double>() * gradient[b];
        }
    }
    EXPECT_NEAR(row.at("sigP").get<double>(), std::sqrt(variance), 1e-6 * std::sqrt(variance));
}

TEST(FitCommand, ReadsStandardInputAndOptions) {
    const std::string text = "# units: P in GPa; V in A^3\npress vol\n0 74.74\n10 70.6\n20 67.4\n"
                             "30 64.8\n40 62.6\n99 1\n";
    const Invocation run = runFit({"-", "--columns", "P=press,V=vol", "--exclude", "6", "--fix",
                                   "kp0=4", "--format", "csv", "--eos", "BM"},
                                  text);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nKp0,4,,held\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n6,0,99,"), std::string::npos) << run.out;
}

// Spreadsheets save CSV with a UTF-8 byte-order mark before the first line: the file reads as
// without it, for P-V and E-V data alike.
TEST(FitCommand, ByteOrderMarkIsNoPartOfTheFile) {
    const std::string mark = "\xEF\xBB\xBF";
    for (const auto& [arguments, data] :
         {std::pair{std::vector<std::string>{"-", "--format", "json"}, contentsOf(mgo)},
          std::pair{std::vector<std::string>{"--energy", "-", "--format", "json"},
                    contentsOf(ISOBERG_ARGON_DATA)},
          std::pair{std::vector<std::string>{"-", "--format", "json"},
                    std::string("P,V\n0,10\n1,9.9\n2,9.8\n3,9.71\n5,9.55\n")}}) {
        const Invocation plain = runFit(arguments, data);
        ASSERT_EQ(plain.status, 0) << plain.err;
        const Invocation marked = runFit(arguments, mark + data);
        EXPECT_EQ(marked.status, 0) << marked.err;
        EXPECT_EQ(marked.out, plain.out);
        EXPECT_EQ(marked.err, plain.err);
    }
}

TEST(FitCommand, ComparesOrders) {
    const Invocation run = runFit({mgo, "--compare-orders", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = nlohmann::json::parse(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.at(1).at("order"), 3);
    EXPECT_NEAR(lines.at(1).at("fTestProbability").get<double>(), 0.218, 0.002);
}

TEST(FitCommand, WritesEveryPlotFormatWithoutADisplay) {
    for (const auto& [suffix, magic] :
         {std::pair{".pdf", std::string("%PDF")}, std::pair{".png", std::string("\x89PNG")},
          std::pair{".svg", std::string("<?xml")}}) {
        const TemporaryFile plot("", suffix);
        const Invocation run = runFit({mgo, "--plot", plot.path()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(contentsOf(plot.path()).substr(0, magic.size()), magic) << suffix;
    }
}

struct BadRun {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string messagePart;
};

class FitCommandRefusal : public testing::TestWithParam<BadRun> {};

TEST_P(FitCommandRefusal, OneLineOnStandardErrorNothingOnStandardOutput) {
    const BadRun& bad = GetParam();
    const Invocation run = runFit(bad.arguments, bad.input);
    EXPECT_EQ(run.status, bad.status) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.rfind("isoberg-fit: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(bad.messagePart), std::string::npos) << run.err;
}

const std::string fewPoints = "P,V\n0,10\n5,9.6\n10,9.3\n";
// Beyond the peak pressure of the start model these pressures have no volume.
const std::string volumesOnly =
    "P,V,sigV\n0,74.74,0.01\n10,70.6,0.01\n20,67.4,0.01\n30,64.8,0.01\n40,62.6,0.01\n";
const std::string twoVolumes = "P,V\n1,9.9\n1.1,9.9\n0.9,9.9\n1,9.9\n20,9\n20.1,9\n19.9,9\n";
// Volumes that rise with pressure: the least-squares minimum has a negative bulk modulus.
const std::string risingVolumes = "P,V\n1,10\n2,10.1\n3,10.2\n4,10.3\n5,10.4\n";
const std::string exactPoint = "P,sigP,V,sigV\n0,0.1,10,0.01\n5,0,9.6,0\n10,0.1,9.3,0.01\n"
                               "15,0.1,9.05,0.01\n20,0.1,8.85,0.01\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, FitCommandRefusal,
    testing::Values(
        BadRun{"NoFile", {}, "", 2, "no data file"},
        BadRun{"TwoFiles", {mgo, mgo}, "", 2, "unexpected argument"},
        BadRun{"RepeatedOption",
               {mgo, "--eos", "bm", "--eos", "v"},
               "",
               2,
               "--eos: given more than once"},
        BadRun{"MissingFile", {"/nonexistent/data.csv"}, "", 2, "cannot read"},
        // A directory opens but cannot be read.
        BadRun{"DirectoryAsFile",
               {std::filesystem::temp_directory_path().string()},
               "",
               2,
               "\": Is a directory"},
        BadRun{"DirectoryAsEnergyFile",
               {"--energy", std::filesystem::temp_directory_path().string()},
               "",
               2,
               "\": Is a directory"},
        BadRun{"NotANumber", {"-"}, "P,V\n1,9\n2,x\n", 2, "line 3, column 2"},
        BadRun{"FewerPointsThanParameters", {"-"}, fewPoints, 2, "at least 4"},
        BadRun{"VolumeNotAboveZero", {"-"}, "P,V\n1,0\n", 2, "not above 0"},
        BadRun{"NegativeSigma", {"-"}, "P,sigP,V\n1,-1,9\n", 2, "negative"},
        BadRun{"TwoTemperatures", {mgo, "--temperature", "x"}, "", 2, "--temperature"},
        BadRun{"UnknownEos", {mgo, "--eos", "bmx"}, "", 2, "unknown EoS"},
        BadRun{"OrderNotOffered", {mgo, "--eos", "vinet", "--order", "4"}, "", 2, "no order 4"},
        BadRun{"ImpliedFixed", {mgo, "--order", "2", "--fix", "kp0=4"}, "", 2, "implied"},
        BadRun{"UnknownParameter", {mgo, "--fix", "k1=4"}, "", 2, "unknown parameter"},
        BadRun{"FixAndStartTogether", {mgo, "--fix", "k0=4", "--start", "K0=5"}, "", 2, "twice"},
        BadRun{"BadExclude", {mgo, "--exclude", "0"}, "", 2, "--exclude"},
        BadRun{"ExcludeBeyondData", {mgo, "--exclude", "20"}, "", 2, "19 rows"},
        BadRun{"PressureColumnNamedOtherwise",
               {"-"},
               "press,V\n1,9\n",
               2,
               "no P column (names: P, sigP, V, sigV, T, use, sigT, or a gauge's Vstd, aStd, "
               "lambda or nu with its sigma); --columns maps other names"},
        BadRun{"BadWeights", {mgo, "--weights", "all"}, "", 2, "--weights"},
        BadRun{"BadEsd", {mgo, "--esd", "half"}, "", 2, "--esd"},
        BadRun{"BadFormat", {mgo, "--format", "xml"}, "", 2, "--format"},
        BadRun{"BadPlotName", {mgo, "--plot", "out.gif"}, "", 2, ".pdf, .png or .svg"},
        BadRun{"UnwritablePlot", {mgo, "--plot", "/nonexistent/out.png"}, "", 1, "cannot write"},
        BadRun{"UnresolvedParameter", {"-", "--order", "4"}, twoVolumes, 3, "do not resolve"},
        // The fit library names the parameter; the program says how to act on it here.
        BadRun{
            "UnresolvedParameterHeld", {"-", "--order", "4"}, twoVolumes, 3, "hold it with --fix "},
        BadRun{"NotConverged", {"-", "--start", "kp0=-3"}, volumesOnly, 3, "did not converge"},
        BadRun{"NotConvergedOtherStart",
               {"-", "--start", "kp0=-3"},
               volumesOnly,
               3,
               "try other --start values"},
        BadRun{"UnweightablePoint", {"-"}, exactPoint, 2, "row 2 has neither sigP nor sigV"},
        BadRun{"UnweightablePointRemedy", {"-"}, exactPoint, 2, "--weights none"},
        BadRun{"NegativeBulkModulus", {"-"}, risingVolumes, 3, "K0 = -"},
        BadRun{"NegativeBulkModulusReason", {"-"}, risingVolumes, 3, "not above 0"},
        BadRun{"UnknownOption", {mgo, "--sigma"}, "", 2, "unknown option \"--sigma\""},
        // An empty value would do nothing, the run ending as if the option had been applied.
        BadRun{"EmptyPlot", {mgo, "--plot", ""}, "", 2, "--plot: needs a value"},
        BadRun{"EmptyFix", {mgo, "--fix", ""}, "", 2, "--fix: needs a value"},
        BadRun{"EmptyScale", {mgo, "--scale", ""}, "", 2, "--scale: needs a value"},
        BadRun{"ScaleForEnergies",
               {"--energy", ISOBERG_ARGON_DATA, "--scale", "au-fei2007"},
               "",
               2,
               "--scale: not for energy-volume data"}),
    [](const testing::TestParamInfo<BadRun>& param) { return std::string(param.param.name); });

} // namespace
} // namespace isoberg::test
