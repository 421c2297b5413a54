#include "run_fit.h"
#include "tetragonal_cells.h"

#include "support/csv_columns.h"
#include "support/print_case.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace isoberg::test {
namespace {

using test::PrintTo;

const std::string pyrope = ISOBERG_PYROPE_DATA;
const std::string stishovite = ISOBERG_STISHOVITE_DATA;

std::size_t columnOf(const std::vector<std::string>& header, std::string_view name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// A file of the named columns of a data file.
std::string withColumns(const std::string& path, const std::vector<std::string>& names) {
    const auto rows = csvRows(contentsOf(path));
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& name : names) {
            const std::size_t i = columnOf(rows.front(), name);
            line += (line.empty() ? "" : ",") + (i < row.size() ? row[i] : std::string());
        }
        text += line + "\n";
    }
    return text;
}

nlohmann::json jsonOf(const Invocation& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(CellCommand, FitsThePyropeCellsWithTheirOwnVolumes) {
    const Invocation table = runFit({pyrope});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    EXPECT_NE(table.out.find("Cells: cubic, from the columns a; V as the file gives it, checked "
                             "against each cell\n"),
              std::string::npos)
        << table.out;
    const auto report = jsonOf(runFit({pyrope, "--format", "json"}));
    EXPECT_EQ(report.at("fit").at("cells").at("system"), "cubic");
    EXPECT_EQ(report.at("fit").at("cells").at("system_from"), "columns");
    EXPECT_EQ(report.at("fit").at("cells").at("volumes_from_cells"), false);
    EXPECT_EQ(report.at("fit").at("n"), 34);
}

// A file of cells without V fits as the same file whose V and sigV the test writes from the
// closed forms of its crystal system: a^3 and 3 a^2 siga (cubic), a^2 c and
// sqrt((2 a c siga)^2 + (a^2 sigc)^2) (tetragonal).
TEST(CellCommand, FitsCellsWithoutAVColumnAsTheirClosedFormVolumes) {
    struct Case {
        std::string path;
        std::vector<std::string> cellColumns;
        std::string system;
    };
    for (const Case& c :
         {Case{pyrope, {"P", "sigP", "a", "siga", "use"}, "cubic"},
          Case{stishovite, {"P", "sigP", "a", "siga", "c", "sigc"}, "tetragonal"}}) {
        const TemporaryFile cells(withColumns(c.path, c.cellColumns));
        const auto rows = csvRows(contentsOf(cells.path()));
        std::string volumes =
            "P,sigP,V,sigV" + std::string(c.system == "cubic" ? ",use" : "") + "\n";
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto& row = rows[r];
            const double a = std::stod(row[2]);
            const double siga = std::stod(row[3]);
            double V = a * a * a;
            double sigV = 3 * a * a * siga;
            if (c.system == "tetragonal") {
                const double cc = std::stod(row[4]);
                V = a * a * cc;
                sigV = std::hypot(2 * a * cc * siga, a * a * std::stod(row[5]));
            }
            std::ostringstream line;
            line.precision(17);
            line << row[0] << "," << row[1] << "," << V << "," << sigV;
            if (c.system == "cubic") {
                line << "," << row[4];
            }
            volumes += line.str() + "\n";
        }
        const TemporaryFile closedForm(volumes);
        const auto fromCells = jsonOf(runFit({cells.path(), "--format", "json"}));
        const auto fromVolumes = jsonOf(runFit({closedForm.path(), "--format", "json"}));
        EXPECT_EQ(fromCells.at("fit").at("cells").at("system"), c.system);
        EXPECT_EQ(fromCells.at("fit").at("cells").at("volumes_from_cells"), true);
        for (const char* parameter : {"V0", "K0", "Kp0"}) {
            const double x = fromCells.at("model").at(parameter).get<double>();
            EXPECT_NEAR(x, fromVolumes.at("model").at(parameter).get<double>(), 1e-8 * std::abs(x))
                << c.system << " " << parameter;
        }
        // The file's own V gives nearly the same fit.
        const auto fileV = jsonOf(runFit({c.path, "--format", "json"}));
        EXPECT_NEAR(fromCells.at("model").at("K0").get<double>(),
                    fileV.at("model").at("K0").get<double>(), 1.0);
    }
}

TEST(CellCommand, SystemOptionMakesTheCellsHexagonal) {
    const TemporaryFile cells(withColumns(stishovite, {"P", "sigP", "a", "siga", "c", "sigc"}));
    const Invocation run = runFit({cells.path(), "--system", "hexagonal"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Cells: hexagonal, from --system; V and sigV from each cell"),
              std::string::npos);
    const auto report = jsonOf(runFit({cells.path(), "--system", "hexagonal", "--format", "json"}));
    const auto rows = csvRows(contentsOf(cells.path()));
    const auto& points = report.at("points");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double a = std::stod(rows[i + 1][2]);
        const double c = std::stod(rows[i + 1][4]);
        EXPECT_NEAR(points[i].at("V").get<double>(), std::sqrt(3.0) / 2 * a * a * c, 1e-12);
    }
}

// A fit over temperature reads cubic cells of MgO as it reads their volumes.
TEST(CellCommand, FitsCellsOverTemperature) {
    const auto rows = csvRows(contentsOf(ISOBERG_MGO_PVT_DATA));
    const std::size_t V = columnOf(rows.front(), "V");
    const std::size_t sigV = columnOf(rows.front(), "sigV");
    std::string cells = "P,sigP,a,siga,T,sigT\n";
    std::string volumes = "P,sigP,V,sigV,T,sigT\n";
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        const double a = std::cbrt(std::stod(row[V]));
        const double siga = std::stod(row[sigV]) / (3 * a * a);
        std::ostringstream cell;
        std::ostringstream volume;
        cell.precision(17);
        volume.precision(17);
        cell << row[0] << "," << row[1] << "," << a << "," << siga << "," << row[4] << ","
             << row[5];
        volume << row[0] << "," << row[1] << "," << a * a * a << "," << 3 * a * a * siga << ","
               << row[4] << "," << row[5];
        cells += cell.str() + "\n";
        volumes += volume.str() + "\n";
    }
    const TemporaryFile cellFile(cells);
    const TemporaryFile volumeFile(volumes);
    const std::vector<std::string> options{"--thermal", "mgd",        "--natoms",      "2",
                                           "--z",       "4",          "--volume-unit", "A3",
                                           "--fix",     "theta0=773", "--format",      "json"};
    std::vector<std::string> withCells{cellFile.path()};
    std::vector<std::string> withVolumes{volumeFile.path()};
    withCells.insert(withCells.end(), options.begin(), options.end());
    withVolumes.insert(withVolumes.end(), options.begin(), options.end());
    const auto fromCells = jsonOf(runFit(withCells));
    const auto fromVolumes = jsonOf(runFit(withVolumes));
    EXPECT_EQ(fromCells.at("fit").at("cells").at("system"), "cubic");
    for (const char* parameter : {"V0", "K0", "Kp0"}) {
        const double x = fromCells.at("model").at(parameter).get<double>();
        EXPECT_NEAR(x, fromVolumes.at("model").at(parameter).get<double>(), 1e-7 * std::abs(x))
            << parameter;
    }
}

TEST(CellCommand, AVolumeFarFromItsCellIsAWarning) {
    const TemporaryFile file("P,sigP,a,siga,V,sigV\n0,0.01,4.0,0.0005,64.0,0.02\n"
                             "1,0.01,3.99,0.0005,63.52,0.02\n2,0.01,3.98,0.0005,63.2,0.02\n"
                             "3,0.01,3.97,0.0005,62.57,0.02\n5,0.01,3.955,0.0005,61.86,0.02\n");
    const Invocation run = runFit({file.path(), "--fix", "kp0=4", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string warning = "1 point (row 3) has a V more than 3 sigma from the volume of its "
                                "cell: the fit takes the file's V";
    EXPECT_EQ(run.err, "isoberg-fit: warning: " + warning + "\n");
    const auto report = nlohmann::json::parse(run.out);
    const auto& warnings = report.at("fit").at("warnings");
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), warning), warnings.end());
}

struct BadRun {
    std::string_view name;
    std::string text;
    std::vector<std::string> options;
    std::string err;
};

class CellCommandRefusal : public testing::TestWithParam<BadRun> {};

INSTANTIATE_TEST_SUITE_P(
    Cells, CellCommandRefusal,
    testing::Values(
        BadRun{"angle_180",
               "P,a,b,c,beta\n1,4,5,6,101\n2,4,5,6,180\n",
               {},
               ", line 3, column 5: row 2: the angle beta 180 is not between 0 and 180 degrees\n"},
        BadRun{"angle_0",
               "P,a,b,c,gamma\n1,4,5,6,0\n",
               {},
               ", line 2, column 5: row 1: the angle gamma 0 is not between 0 and 180 degrees\n"},
        BadRun{"no_volume",
               "P,a,b,c,alpha,beta,gamma\n1,4,5,6,30,40,100\n",
               {},
               ", line 2, column 7: row 1: the angles alpha 30, beta 40, gamma 100 close no cell "
               "(each must be less than the sum of the other two, and the three less than 360 "
               "degrees)\n"},
        BadRun{"symmetry",
               "P,a,b,c\n1,4,4,4\n2,3.9,3.95,3.9\n",
               {"--system", "cubic"},
               ", line 3, column 3: row 2: b 3.95 breaks cubic symmetry (b = a = 3.9, within 3 "
               "esd's); --system names another system\n"},
        BadRun{"negative_sigma",
               "P,a,siga\n1,4,-0.001\n",
               {},
               ", line 2, column 3: row 1: siga -0.001 is negative\n"},
        BadRun{"missing_column",
               "P,a,c\n1,4,3\n",
               {"--system", "orthorhombic"},
               ", line 1: --system orthorhombic: the header has no b column (an orthorhombic "
               "cell needs a, b and c); --columns maps other names\n"},
        BadRun{"unknown_system",
               "P,a\n1,4\n",
               {"--system", "hexagonalish"},
               "--system: unknown crystal system \"hexagonalish\" (use cubic, tetragonal, "
               "hexagonal, trigonal, orthorhombic, monoclinic or triclinic)\n"},
        BadRun{"energy",
               "V,E\n1,4\n",
               {"--energy", "--system", "cubic"},
               "--system: not for energy-volume data (energy data have no cell columns)\n"},
        BadRun{"axis_without_cells",
               "P,V\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--axis", "a"},
               "--axis: the axis a needs cell columns (a, b, c, alpha, beta, gamma), which the "
               "file does not have\n"},
        BadRun{"axes_without_cells",
               "P,V\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--axes"},
               "--axes: the file has no cell columns (a, b, c, alpha, beta, gamma)\n"},
        BadRun{"axes_with_an_axis",
               "P,a\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--axes", "--axis", "a"},
               "--axes: one table of every axis, in text or JSON: not with --axis, "
               "--compare-orders, --compare-thermal or CSV\n"},
        BadRun{"axes_in_csv",
               "P,a\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--axes", "--format", "csv-points"},
               "--axes: one table of every axis, in text or JSON: not with --axis, "
               "--compare-orders, --compare-thermal or CSV\n"},
        BadRun{"axes_with_bands",
               "P,a\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--axes", "--plot", "x.png", "--bands", "95"},
               "--axes: the plot of every axis draws neither --bands nor --plot-parameters\n"},
        BadRun{"axes_with_plot_parameters",
               "P,a\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--axes", "--plot", "x.svg", "--plot-parameters"},
               "--axes: the plot of every axis draws neither --bands nor --plot-parameters\n"},
        BadRun{"bands_without_a_plot",
               "P,V\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--bands", "95"},
               "--bands: only with --plot FILE\n"},
        BadRun{"bands_of_no_confidence",
               "P,V\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
               {"--bands", "100", "--plot", "x.png"},
               "--bands: \"100\" is not a confidence in per cent, above 0 and below 100\n"},
        BadRun{"bands_of_energies",
               "V,E\n1,4\n2,3.9\n3,3.8\n4,3.9\n",
               {"--bands", "95", "--plot", "x.png", "--energy"},
               "--bands: not for energy-volume data (bands are drawn about an isothermal P-V "
               "fit's curve)\n"},
        BadRun{"unknown_axis",
               "P,a\n1,4\n",
               {"--axis", "q"},
               "--axis: unknown axis \"q\" (use a, b, c, or a spacing d(hkl) such as d(100) or "
               "d(1,0,-1))\n"},
        BadRun{"axis_of_energies",
               "V,E\n1,4\n",
               {"--energy", "--axis", "a"},
               "--axis: not for energy-volume data (energy data have no cell columns)\n"},
        BadRun{"unknown_column",
               "P,a\n1,4\n",
               {"--columns", "d=a"},
               "--columns: unknown column \"d\" (use P, sigP, V, sigV, T, use, sigT, Vstd, "
               "sigVstd, aStd, sigaStd, lambda, sigLambda, nu, sigNu, or a cell's a, b, c, alpha, "
               "beta, gamma and their sigmas)\n"}),
    test::caseName<BadRun>);

// Bad input: one line on standard error naming the place, status 2, nothing on standard output.
// An axial fit writes the model of l^3, which isoberg-table reads, and its axis: l0 = V0^(1/3),
// M0 = 3 K0, M'0 = 3 K'0 and beta0 = 1 / M0 with their esd's, in JSON, CSV and the text.
TEST(CellCommand, AnAxialFitReportsTheAxisBesideTheModelOfItsCube) {
    const auto report = jsonOf(runFit({stishovite, "--axis", "c", "--format", "json"}));
    const auto& model = report["model"];
    const auto& axis = report["axis"];
    EXPECT_EQ(axis["name"], "c");
    EXPECT_DOUBLE_EQ(axis["l0"].get<double>(), std::cbrt(model["V0"].get<double>()));
    EXPECT_EQ(axis["M0"].get<double>(), 3.0 * model["K0"].get<double>());
    EXPECT_EQ(axis["Mp0"].get<double>(), 3.0 * model["Kp0"].get<double>());
    EXPECT_EQ(axis["beta0"].get<double>(), 1.0 / axis["M0"].get<double>());
    const auto& esds = report["fit"]["esds"];
    EXPECT_EQ(axis["esds"]["M0"].get<double>(), 3.0 * esds["K0"].get<double>());
    EXPECT_DOUBLE_EQ(axis["esds"]["l0"].get<double>(), axis["l0"].get<double>() /
                                                           (3.0 * model["V0"].get<double>()) *
                                                           esds["V0"].get<double>());
    EXPECT_FALSE(axis.contains("Mpp0"));
    // The cube of c at zero pressure is V0, as the table of the model gives it.
    EXPECT_NEAR(model["V0"].get<double>(), std::pow(2.66518, 3), 0.01);
    const TemporaryFile modelFile(report.dump());
    const Invocation table =
        runProgram(ISOBERG_TABLE_EXECUTABLE,
                   {"--model", modelFile.path(), "--pressure", "0", "--format", "json"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(nlohmann::json::parse(table.out)["rows"][0]["V"], model["V0"]);
    // At 4th order M''0 = 3 K''0 too; the text and the CSV carry the axis.
    const auto fourth =
        jsonOf(runFit({stishovite, "--axis", "a", "--order", "4", "--format", "json"}));
    EXPECT_EQ(fourth["axis"]["Mpp0"].get<double>(), 3.0 * fourth["model"]["Kpp0"].get<double>());
    const Invocation text = runFit({stishovite, "--axis", "a"});
    EXPECT_NE(text.out.find("axis a (the model above is of a^3; M = 3 K, beta = 1/M)"),
              std::string::npos);
    const Invocation csv = runFit({stishovite, "--axis", "a", "--format", "csv"});
    EXPECT_NE(csv.out.find("\naxis parameter,value,esd\nl0,"), std::string::npos);
}

// --axes is the volume fit and each free edge's axial fit, each as its own run gives it, with
// beta_V at P = 0 against beta_a + beta_b + beta_c (b tied to a: 2 beta_a + beta_c, their esd's
// in full for the tie).
TEST(CellCommand, AxesAreEachFitAndTheCompressibilitiesCheck) {
    const auto axes = jsonOf(runFit({stishovite, "--axes", "--format", "json"}));
    const auto& fits = axes["fits"];
    ASSERT_EQ(fits.size(), 3U);
    const auto volume = jsonOf(runFit({stishovite, "--format", "json"}));
    EXPECT_EQ(fits[0]["name"], "V");
    EXPECT_EQ(fits[0]["K0"], volume["model"]["K0"]);
    EXPECT_EQ(fits[0]["esds"]["K0"], volume["fit"]["esds"]["K0"]);
    EXPECT_EQ(fits[0]["chi2PerDof"], volume["fit"]["chi2PerDof"]);
    std::map<std::string, nlohmann::json> axis;
    for (const std::string name : {"a", "c"}) {
        axis[name] = jsonOf(runFit({stishovite, "--axis", name, "--format", "json"}))["axis"];
    }
    EXPECT_EQ(fits[1]["name"], "a");
    EXPECT_EQ(fits[1]["M0"], axis["a"]["M0"]);
    EXPECT_EQ(fits[2]["l0"], axis["c"]["l0"]);
    const auto beta = [&](const std::string& name) { return axis[name]["beta0"].get<double>(); };
    const auto sigma = [&](const std::string& name) {
        return axis[name]["esds"]["beta0"].get<double>();
    };
    const auto& check = axes["check"];
    EXPECT_DOUBLE_EQ(check["sumOfAxes"].get<double>(), 2.0 * beta("a") + beta("c"));
    EXPECT_DOUBLE_EQ(check["sigmaSumOfAxes"].get<double>(),
                     std::hypot(2.0 * sigma("a"), sigma("c")));
    EXPECT_DOUBLE_EQ(check["betaV"].get<double>(), 1.0 / volume["model"]["K0"].get<double>());
    // The two agree within their esd's for stishovite.
    EXPECT_LT(std::abs(check["betaV"].get<double>() - check["sumOfAxes"].get<double>()),
              check["sigmaBetaV"].get<double>() + check["sigmaSumOfAxes"].get<double>());
    const Invocation text = runFit({stishovite, "--axes"});
    EXPECT_NE(text.out.find("as beta_a + beta_b + beta_c"), std::string::npos) << text.out;
}

// Every axis over temperature: a tetragonal cell whose a^3 and c^3 each follow a model of their
// own, exactly; --axes --thermal recovers each axis's l0, M0 and M'0.
TEST(CellCommand, AxesOverTemperatureRecoverEachAxisModel) {
    const AxialModel a = tetragonalA();
    const AxialModel c = tetragonalC();
    std::ostringstream file;
    file.precision(17);
    file << "P,sigP,a,siga,c,sigc,T\n";
    for (const double T : {300.0, 600.0, 900.0}) {
        for (const double P : {0.0, 2.0, 4.0, 6.0, 8.0, 10.0, 12.0}) {
            file << P << ",0.01," << std::cbrt(axialVolume(a, P, T)) << ",0.0001,"
                 << std::cbrt(axialVolume(c, P, T)) << ",0.0001," << T << '\n';
        }
    }
    const TemporaryFile data(file.str());
    const Invocation run =
        runFit({data.path(), "--axes", "--thermal", "linear", "--tref", "300", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    const auto& fits = report["fits"];
    ASSERT_EQ(fits.size(), 3U);
    EXPECT_EQ(fits[0]["name"], "V");
    for (const auto& [row, name, cube] : {std::tuple{1U, "a", a}, std::tuple{2U, "c", c}}) {
        SCOPED_TRACE(name);
        const auto& fit = fits[row];
        EXPECT_EQ(fit["name"], name);
        EXPECT_NEAR(fit["l0"].get<double>(), std::cbrt(cube.V0), 1e-9 * std::cbrt(cube.V0));
        EXPECT_NEAR(fit["M0"].get<double>(), 3.0 * cube.K0, 1e-6 * 3.0 * cube.K0);
        EXPECT_NEAR(fit["Mp0"].get<double>(), 3.0 * cube.Kp0, 1e-6 * 3.0 * cube.Kp0);
    }
    // The volume a^2 c is no exact model of its own, but its compressibility is the axes'.
    const auto& check = report["check"];
    EXPECT_NEAR(check["betaV"].get<double>(), check["sumOfAxes"].get<double>(),
                0.01 * check["sumOfAxes"].get<double>());
}

// The plot of an axial fit names its quantity: the cube of the edge, in cubic angstroms.
TEST(CellCommand, TheAxialFitsPlotNamesTheCubeOfItsEdge) {
    const TemporaryFile plot("", ".svg");
    const Invocation run = runFit({stishovite, "--axis", "c", "--plot", plot.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = contentsOf(plot.path());
    EXPECT_NE(svg.find("c\u00b3 (\u00c5\u00b3)"), std::string::npos);
    EXPECT_EQ(svg.find("V (\u00c5\u00b3)"), std::string::npos);
}

// --axes --plot writes the page of every axis in each format, isothermal or over temperature
// (a tetragonal set made from a model of each edge), with the report on standard output.
struct AxesPlotRun {
    std::string_view name;
    bool overTemperature;
    std::string suffix;
    std::vector<std::string> options;
};

class AxesPlotCommand : public testing::TestWithParam<AxesPlotRun> {};

TEST_P(AxesPlotCommand, WritesThePageOfEveryAxis) {
    const AxesPlotRun& c = GetParam();
    const TemporaryFile tetragonal(tetragonalFile());
    const TemporaryFile plot("", c.suffix);
    std::vector<std::string> arguments{c.overTemperature ? tetragonal.path() : stishovite, "--axes",
                                       "--plot", plot.path()};
    if (c.overTemperature) {
        arguments.insert(arguments.end(), {"--thermal", "linear"});
    }
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Invocation run = runFit(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("Axes of the cells (tetragonal, from the columns a and c)"))
        << run.out;
    const std::string page = contentsOf(plot.path());
    ASSERT_FALSE(page.empty());
    if (c.suffix == ".pdf") {
        EXPECT_TRUE(page.starts_with("%PDF-"));
    } else if (c.suffix == ".png") {
        ASSERT_TRUE(page.starts_with("\x89PNG\r\n\x1a\n"));
        // The header's width and height, big-endian: 160 x 120 mm at 300 dpi.
        const auto word = [&page](std::size_t at) {
            std::uint32_t value = 0;
            for (std::size_t i = at; i < at + 4; ++i) {
                value = value << 8 | static_cast<unsigned char>(page[i]);
            }
            return value;
        };
        EXPECT_EQ(word(16), 1890U);
        EXPECT_EQ(word(20), 1417U);
    } else {
        // The titles stay text in an SVG: each axis over its value at zero pressure.
        for (const char* title : {"a/a0", "c/c0", "V/V0", "P (GPa)"}) {
            EXPECT_NE(page.find(title), std::string::npos) << title;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, AxesPlotCommand,
    testing::Values(
        AxesPlotRun{"isothermal_pdf", false, ".pdf", {}},
        AxesPlotRun{"isothermal_png", false, ".png", {"--plot-size", "160x120", "--dpi", "300"}},
        AxesPlotRun{"isothermal_svg", false, ".svg", {}},
        AxesPlotRun{"over_temperature_pdf", true, ".pdf", {}},
        AxesPlotRun{
            "over_temperature_png", true, ".png", {"--plot-size", "160x120", "--dpi", "300"}}),
    test::caseName<AxesPlotRun>);

// Over temperature the isotherms are the data's temperatures, or those of --plot-isotherms.
TEST(CellCommand, TheAxesOverTemperatureDrawTheIsothermsAsked) {
    const TemporaryFile tetragonal(tetragonalFile());
    for (const bool chosen : {false, true}) {
        const TemporaryFile plot("", ".svg");
        std::vector<std::string> arguments{tetragonal.path(), "--axes", "--thermal",
                                           "linear",          "--plot", plot.path()};
        if (chosen) {
            arguments.insert(arguments.end(), {"--plot-isotherms", "500,1200"});
        }
        const Invocation run = runFit(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string svg = contentsOf(plot.path());
        for (const char* title : {"a/a0", "c/c0", "V/V0", "T (K)"}) {
            EXPECT_NE(svg.find(title), std::string::npos) << title;
        }
        // Each name the text of its own element.
        const auto named = [&svg](const std::string& isotherm) {
            return svg.find(">" + isotherm + "</text>") != std::string::npos;
        };
        for (const char* isotherm : {"300 K", "700 K", "1100 K", "1500 K"}) {
            EXPECT_EQ(named(isotherm), !chosen) << isotherm;
        }
        for (const char* isotherm : {"500 K", "1200 K"}) {
            EXPECT_EQ(named(isotherm), chosen) << isotherm;
        }
    }
}

TEST_P(CellCommandRefusal, ExitsWithStatus2AndOneLine) {
    const BadRun& bad = GetParam();
    const TemporaryFile file(bad.text);
    std::vector<std::string> arguments{file.path()};
    arguments.insert(arguments.end(), bad.options.begin(), bad.options.end());
    const Invocation run = runFit(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.ends_with(bad.err)) << run.err;
    EXPECT_TRUE(run.err.starts_with("isoberg-fit: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

} // namespace
} // namespace isoberg::test
