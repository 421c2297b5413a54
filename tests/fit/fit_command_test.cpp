#include "run_fit.h"

#include "engine/pressure_volume.h"
#include "fit/eos_fit.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>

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

// The width and height a PNG's header gives.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& png) {
    const auto word = [&png](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = (value << 8U) | static_cast<unsigned char>(png.at(at + i));
        }
        return value;
    };
    return {word(16), word(20)};
}

// A page for a paper: 160 x 120 mm at 300 dpi is 1890 x 1417 pixels; the SVG's axis titles
// carry the units as typeset, and the ellipses say which confidence each is.
TEST(FitCommand, WritesAPageOfTheSizeAndResolutionAsked) {
    const TemporaryFile png("", ".png");
    const Invocation run =
        runFit({mgo, "--plot", png.path(), "--plot-size", "160x120", "--dpi", "300"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pngSize(contentsOf(png.path())), std::pair(1890U, 1417U));
    // A PDF of the size in points (160 x 120 mm), its fonts embedded.
    const TemporaryFile pdf("", ".pdf");
    ASSERT_EQ(runFit({mgo, "--plot", pdf.path(), "--plot-size", "160x120"}).status, 0);
    const std::string page = contentsOf(pdf.path());
    EXPECT_NE(page.find("/MediaBox [0 0 454"), std::string::npos);
    EXPECT_NE(page.find("/FontFile2"), std::string::npos);

    const TemporaryFile svg("", ".svg");
    ASSERT_EQ(runFit({mgo, "--plot", svg.path(), "--plot-parameters"}).status, 0);
    const std::string text = contentsOf(svg.path());
    for (const char* part : {"V (\u00c5\u00b3)", "P (GPa)", "68.3% (\u0394\u03c7\u00b2 = 2.30)",
                             "95.4% (\u0394\u03c7\u00b2 = 6.18)",
                             "99.73% (\u0394\u03c7\u00b2 = 11.83)", "K0 = 163.9(35) GPa"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(text.find("A^3"), std::string::npos);
}

TEST(FitCommand, RefusesAPageItCannotMake) {
    for (const auto& [arguments, message] :
         {std::pair{std::vector<std::string>{mgo, "--plot", "x.png", "--plot-size", "160"},
                    "--plot-size: \"160\" is not WIDTHxHEIGHT"},
          std::pair{std::vector<std::string>{mgo, "--plot", "x.png", "--dpi", "0"},
                    "--dpi: \"0\" is not a number from 10"},
          std::pair{std::vector<std::string>{mgo, "--dpi", "300"}, "--dpi: only with --plot"},
          std::pair{std::vector<std::string>{mgo, "--plot", "x.png", "--plot-isotherms", "300"},
                    "--plot-isotherms: only for a fit over temperature"}}) {
        const Invocation run = runFit(arguments);
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The CSV of a run's standard output split into its "#" lines and the rows of its one table.
struct PointsCsv {
    std::vector<std::string> comments;
    std::vector<std::vector<std::string>> rows; // the header row first
};

PointsCsv pointsCsvOf(const std::string& text) {
    PointsCsv csv;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind('#', 0) == 0) {
            EXPECT_TRUE(csv.rows.empty()) << "a comment after the table: " << line;
            csv.comments.push_back(line);
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            fields.push_back(cell);
        }
        if (!line.empty() && line.back() == ',') {
            fields.emplace_back();
        }
        csv.rows.push_back(std::move(fields));
    }
    return csv;
}

double exactNumberOf(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
    return value;
}

struct PointsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> columns;
};

class PointsFormat : public testing::TestWithParam<PointsCase> {};

// --format csv-points writes one table, a row a point under every column of the points, its
// numbers the JSON report's to the last bit, with the fitted parameters in "#" lines above it.
TEST_P(PointsFormat, IsOneCsvTableUnderTheParameters) {
    const PointsCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--format", "csv-points"});
    const Invocation run = runFit(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    arguments.back() = "json";
    const Invocation json = runFit(arguments);
    ASSERT_EQ(json.status, 0) << json.err;
    const auto report = nlohmann::json::parse(json.out);

    const PointsCsv csv = pointsCsvOf(run.out);
    ASSERT_FALSE(csv.rows.empty()) << run.out;
    EXPECT_EQ(csv.rows.front(), c.columns);
    const auto& points = report.at("points");
    ASSERT_EQ(csv.rows.size(), points.size() + 1);
    for (std::size_t r = 1; r < csv.rows.size(); ++r) {
        ASSERT_EQ(csv.rows[r].size(), c.columns.size()) << "row " << r;
        const auto& point = points.at(r - 1);
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            const std::string& cell = csv.rows[r][k];
            const auto& expected = point.at(c.columns[k]);
            if (expected.is_boolean()) {
                EXPECT_EQ(cell, expected.get<bool>() ? "1" : "0");
            } else if (expected.is_null()) {
                EXPECT_TRUE(cell.empty() || cell == "nan") << c.columns[k] << ": " << cell;
            } else {
                EXPECT_EQ(exactNumberOf(cell), expected.get<double>())
                    << "row " << r << ", " << c.columns[k];
            }
        }
    }

    // The model first, then every parameter with its value and esd as the JSON has them.
    ASSERT_FALSE(csv.comments.empty());
    EXPECT_EQ(csv.comments.front().rfind("# Model: ", 0), 0u) << csv.comments.front();
    const auto header =
        std::find(csv.comments.begin(), csv.comments.end(), "# parameter,value,esd,status");
    ASSERT_NE(header, csv.comments.end());
    const auto& model = report.at("model");
    const auto& fit = report.at("fit");
    std::size_t parameters = 0;
    // The parameters run to a line without a comma, or to the statistics, the last line.
    for (auto line = header + 1;
         line + 1 != csv.comments.end() && line->find(',') != std::string::npos; ++line) {
        const std::vector<std::string> fields = pointsCsvOf(line->substr(2)).rows.at(0);
        ASSERT_EQ(fields.size(), 4u) << *line;
        ++parameters;
        const auto& holder = model.contains(fields[0]) ? model : model.at("thermal");
        EXPECT_EQ(exactNumberOf(fields[1]), holder.at(fields[0]).get<double>()) << fields[0];
        if (fields[3] == "refined") {
            EXPECT_EQ(exactNumberOf(fields[2]), fit.at("esds").at(fields[0]).get<double>())
                << fields[0];
        } else {
            EXPECT_TRUE(fields[2].empty()) << *line;
        }
    }
    EXPECT_GE(parameters, 4u);
    // The statistics last, their numbers exact.
    const std::string statistics = "# n " + std::to_string(fit.at("n").get<int>()) + ", refined " +
                                   std::to_string(fit.at("refined").get<int>()) + ", dof " +
                                   std::to_string(fit.at("dof").get<int>()) + ", chi2 ";
    const std::string& last = csv.comments.back();
    ASSERT_EQ(last.rfind(statistics, 0), 0u) << last;
    const std::size_t perDof = last.find(", chi2PerDof ");
    ASSERT_NE(perDof, std::string::npos) << last;
    EXPECT_EQ(exactNumberOf(last.substr(statistics.size(), perDof - statistics.size())),
              fit.at("chi2").get<double>());
    EXPECT_EQ(exactNumberOf(last.substr(perDof + 13)), fit.at("chi2PerDof").get<double>());
}

const std::vector<std::string> pvColumns{"row", "use",  "P", "sigP", "V",    "sigV", "Pcalc",
                                         "dP",  "wres", "f", "F",    "sigf", "sigF"};
const std::vector<std::string> pvtColumns{"row", "use",  "P",     "sigP", "V",   "sigV",
                                          "T",   "sigT", "Pcalc", "dP",   "wres"};

INSTANTIATE_TEST_SUITE_P(
    Fits, PointsFormat,
    testing::Values(
        PointsCase{"PressureVolume", {mgo}, pvColumns},
        PointsCase{"PressureVolumeExcluded", {mgo, "--exclude", "3,9", "--order", "4"}, pvColumns},
        PointsCase{"OverTemperatureFromTheGauge",
                   {ISOBERG_MGO_PVT_DATA, "--thermal", "mgd", "--natoms", "2", "--z", "4",
                    "--volume-unit", "A3", "--fix", "theta0=773", "--scale", "pt-fei2007",
                    "--columns", "aStd=a_Pt"},
                   pvtColumns},
        PointsCase{"EnergyVolume",
                   {"--energy", ISOBERG_ARGON_DATA},
                   {"row", "use", "V", "E", "sigE", "Ecalc", "dE", "Pcalc"}}),
    caseName<PointsCase>);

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
        BadRun{"PointsOfAComparison",
               {mgo, "--compare-orders", "--format", "csv-points"},
               "",
               2,
               "--format: csv-points is the points of one fit; --compare-orders has none"},
        BadRun{
            "PointsOfAThermalComparison",
            {ISOBERG_MGO_PVT_DATA, "--compare-thermal", "calculator,fei", "--format", "csv-points"},
            "",
            2,
            "--format: csv-points is the points of one fit; --compare-thermal has none"},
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
