#include "support/print_case.h"
#include "support/run_program.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace isoberg {
namespace {

using test::Invocation;
using test::PrintTo;

const std::string stishovite = ISOBERG_STISHOVITE_DATA;

Invocation runStrain(const std::vector<std::string>& arguments, const std::string& input = "") {
    return test::runProgram(ISOBERG_STRAIN_EXECUTABLE, arguments, input);
}

nlohmann::json jsonOf(const Invocation& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return nlohmann::json::parse(run.out);
}

// A file the test writes and removes.
class DataFile {
  public:
    explicit DataFile(const std::string& text) : path_(test::writeTemporaryFile(text)) {}
    ~DataFile() { std::remove(path_.c_str()); }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The stishovite cells as the file gives them: a, siga, c, sigc of each row.
std::vector<std::array<double, 4>> stishoviteCells() {
    std::ifstream file(stishovite);
    std::vector<std::array<double, 4>> cells;
    bool header = true;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (header) {
            header = false;
            continue;
        }
        const std::vector<std::string> fields = test::fieldsOf(line);
        cells.push_back({std::stod(fields[2]), std::stod(fields[3]), std::stod(fields[4]),
                         std::stod(fields[5])});
    }
    return cells;
}

// The strain of a stretch x along one axis in each measure.
double stretchStrain(std::string_view measure, double x) {
    if (measure == "lagrangian") {
        return (x * x - 1.0) / 2.0;
    }
    if (measure == "eulerian") {
        return (1.0 - 1.0 / (x * x)) / 2.0;
    }
    return x - 1.0;
}

// d(strain)/dx of the same.
double stretchSlope(std::string_view measure, double x) {
    if (measure == "lagrangian") {
        return x;
    }
    if (measure == "eulerian") {
        return 1.0 / (x * x * x);
    }
    return 1.0;
}

// Tetragonal cells strain along a (twice) and c: each principal strain is that of the stretch of
// its edge, x = a/a0, with the esd of x from both cells' esd's.
TEST(StrainCommand, StishoviteStrainsAreThoseOfItsEdges) {
    const std::vector<std::array<double, 4>> cells = stishoviteCells();
    ASSERT_EQ(cells.size(), 27U);
    for (const std::string measure : {"lagrangian", "eulerian", "infinitesimal"}) {
        const nlohmann::json report =
            jsonOf(runStrain({stishovite, "--measure", measure, "--format", "json"}));
        EXPECT_EQ(report.at("measure"), measure);
        EXPECT_EQ(report.at("cells").at("system"), "tetragonal");
        EXPECT_EQ(report.at("reference").at("row"), 1);
        const auto& rows = report.at("rows");
        ASSERT_EQ(rows.size(), cells.size());
        const auto& [a0, siga0, c0, sigc0] = cells.front();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto& [a, siga, c, sigc] = cells[i];
            const double xa = a / a0;
            const double xc = c / c0;
            std::array<std::pair<double, double>, 3> expected{
                std::pair{stretchStrain(measure, xa),
                          stretchSlope(measure, xa) * std::hypot(siga / a0, a * siga0 / (a0 * a0))},
                std::pair{stretchStrain(measure, xa),
                          stretchSlope(measure, xa) * std::hypot(siga / a0, a * siga0 / (a0 * a0))},
                std::pair{stretchStrain(measure, xc),
                          stretchSlope(measure, xc) *
                              std::hypot(sigc / c0, c * sigc0 / (c0 * c0))}};
            std::sort(expected.begin(), expected.end());
            const auto& row = rows[i];
            EXPECT_EQ(row.at("row"), i + 1);
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(row.at("principal")[k].get<double>(), expected[k].first, 1e-13)
                    << measure << " row " << i + 1;
                // The reference row is one measurement with itself: no esd.
                EXPECT_NEAR(row.at("sigma_principal")[k].get<double>(),
                            i == 0 ? 0.0 : expected[k].second, 1e-12)
                    << measure << " row " << i + 1;
            }
            const double ratio = xa * xa * xc;
            EXPECT_NEAR(row.at("volume_strain").get<double>(), ratio - 1.0, 1e-13);
            const double sigmaRatio =
                ratio * std::sqrt(std::pow(2 * siga / a, 2) + std::pow(sigc / c, 2) +
                                  std::pow(2 * siga0 / a0, 2) + std::pow(sigc0 / c0, 2));
            EXPECT_NEAR(row.at("sigma_volume_strain").get<double>(), i == 0 ? 0.0 : sigmaRatio,
                        1e-12);
        }
    }
}

TEST(StrainCommand, AGivenReferenceIsExactAndAnotherRowCanBeTheReference) {
    const std::vector<std::array<double, 4>> cells = stishoviteCells();
    const auto& [a0, siga0, c0, sigc0] = cells[4];
    const nlohmann::json row5 =
        jsonOf(runStrain({stishovite, "--reference-row", "5", "--format", "json"}));
    EXPECT_EQ(row5.at("reference").at("row"), 5);
    EXPECT_EQ(row5.at("rows")[4].at("principal"), nlohmann::json({0.0, 0.0, 0.0}));
    // Row 6 from row 5: the stretches of a and c between them (both compress, c the less).
    const auto& principal = row5.at("rows")[5].at("principal");
    EXPECT_NEAR(principal[0].get<double>(), stretchStrain("lagrangian", cells[5][0] / a0), 1e-13);
    EXPECT_NEAR(principal[2].get<double>(), stretchStrain("lagrangian", cells[5][2] / c0), 1e-13);
    EXPECT_NEAR(row5.at("rows")[5].at("sigma_principal")[2].get<double>(),
                cells[5][2] / c0 * std::hypot(cells[5][3] / c0, cells[5][2] * sigc0 / (c0 * c0)),
                1e-13);
    EXPECT_GT(siga0, 0.0);
    const nlohmann::json given = jsonOf(runStrain(
        {stishovite, "--reference", "4.17755,4.17755,2.66518,90,90,90", "--format", "json"}));
    EXPECT_TRUE(given.at("reference").at("row").is_null());
    const auto& [a, siga, c, sigc] = cells[1];
    // Only the cell's esd: sigma(E) = (a/a0) siga/a0.
    EXPECT_NEAR(given.at("rows")[1].at("sigma_principal")[0].get<double>(),
                a / cells[0][0] * siga / cells[0][0], 1e-13);
    EXPECT_NEAR(given.at("rows")[1].at("principal")[0].get<double>(),
                stretchStrain("lagrangian", a / cells[0][0]), 1e-13);
    EXPECT_GT(given.at("rows")[0].at("sigma_principal")[0].get<double>(), 0.0);
}

// The metric of a cell from its dot products, written out here.
Eigen::Matrix3d metricOf(const std::array<double, 6>& p) {
    constexpr double degree = std::numbers::pi / 180.0;
    const double ca = std::cos(p[3] * degree);
    const double cb = std::cos(p[4] * degree);
    const double cg = std::cos(p[5] * degree);
    Eigen::Matrix3d G;
    G << p[0] * p[0], p[0] * p[1] * cg, p[0] * p[2] * cb, p[0] * p[1] * cg, p[1] * p[1],
        p[1] * p[2] * ca, p[0] * p[2] * cb, p[1] * p[2] * ca, p[2] * p[2];
    return G;
}

// Monoclinic cells: the principal Lagrangian strains are (mu - 1)/2 of the generalised
// eigenproblem G w = mu G0 w of the metrics, and the strain along the unique axis b lies along
// b. The CSV gives the JSON's numbers.
TEST(StrainCommand, MonoclinicStrainsAreThoseOfTheMetrics) {
    const std::vector<std::array<double, 6>> cells{{9.70, 8.90, 5.25, 90, 105.0, 90},
                                                   {9.60, 8.85, 5.20, 90, 104.5, 90},
                                                   {9.52, 8.80, 5.17, 90, 104.0, 90}};
    std::string text = "P,a,siga,b,sigb,c,sigc,beta,sigBeta\n";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto& p = cells[i];
        std::ostringstream line;
        line << 5 * i << "," << p[0] << ",0.001," << p[1] << ",0.001," << p[2] << ",0.001," << p[4]
             << ",0.01\n";
        text += line.str();
    }
    const DataFile file(text);
    const nlohmann::json report = jsonOf(runStrain({file.path(), "--format", "json"}));
    EXPECT_EQ(report.at("cells").at("system"), "monoclinic");
    EXPECT_EQ(report.at("cells").at("axes"), "unique axis b");
    const Eigen::Matrix3d G0 = metricOf(cells[0]);
    for (std::size_t i = 1; i < cells.size(); ++i) {
        const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::Matrix3d> solver(metricOf(cells[i]),
                                                                               G0);
        const Eigen::Vector3d expected = (solver.eigenvalues().array() - 1.0) / 2.0;
        const auto& row = report.at("rows")[i];
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(row.at("principal")[k].get<double>(),
                        expected[static_cast<Eigen::Index>(k)], 1e-12);
        }
        // The strain along b is the stretch of b, at 0 degrees to b and 90 to a and c.
        const double alongB = stretchStrain("lagrangian", cells[i][1] / cells[0][1]);
        std::size_t k = 0;
        while (k < 3 && std::abs(row.at("principal")[k].get<double>() - alongB) > 1e-12) {
            ++k;
        }
        ASSERT_LT(k, 3U);
        EXPECT_NEAR(row.at("angles_to_axes")[k][1].get<double>(), 0.0, 1e-9);
        EXPECT_NEAR(row.at("angles_to_axes")[k][0].get<double>(), 90.0, 1e-9);
        EXPECT_NEAR(row.at("angles_to_axes")[k][2].get<double>(), 90.0, 1e-9);
    }
    const Invocation csv = runStrain({file.path(), "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = test::linesOf(csv.out);
    ASSERT_EQ(lines.size(), 4U);
    const std::vector<std::string> header = test::fieldsOf(lines[0]);
    EXPECT_EQ(header.size(), 34U);
    EXPECT_EQ(header[2], "E1");
    EXPECT_EQ(header[3], "sigE1");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = test::fieldsOf(lines[i]);
        ASSERT_EQ(fields.size(), header.size());
        const auto& row = report.at("rows")[i - 1];
        EXPECT_EQ(std::stod(fields[2]), row.at("principal")[0].get<double>());
        EXPECT_EQ(std::stod(fields[7]), row.at("sigma_principal")[2].get<double>());
        EXPECT_EQ(std::stod(fields[14]), row.at("tensor")[0][2].get<double>());
    }
}

TEST(StrainCommand, TheTableStatesTheMeasureTheFrameAndItsMatrix) {
    const Invocation run = runStrain({stishovite});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* part :
         {"# Lagrangian strain E = (F^T F - I)/2, F = A A0^-1 (the cell vectors as the columns "
          "of A)\n",
          "# cells: tetragonal, from the columns a and c\n",
          "# reference: row 1 (a 4.17755(16), b 4.17755(16), c 2.66518(34), alpha 90, beta 90, "
          "gamma 90)\n",
          "# frame: Cartesian, Z along c, X along a*, Y = Z x X (right-handed), of the reference "
          "cell\n",
          "#   [ 4.17755 0       0       ]\n", "#   [ 0       0       2.66518 ]\n",
          "\nprincipal strains (ascending) and the volume strain, value(esd)\n",
          "2    1.168  -0.001521(75)  -0.001521(75)  -0.00061(17)  -0.00365(23)\n"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
    const Invocation infinitesimal = runStrain({stishovite, "--measure", "infinitesimal"});
    EXPECT_NE(infinitesimal.out.find("eps keeps the rotation F carries"), std::string::npos);
    const Invocation eulerian = runStrain({stishovite, "--measure", "eulerian"});
    EXPECT_NE(eulerian.out.find("of each cell"), std::string::npos);
    const Invocation csv = runStrain({stishovite, "--format", "csv", "--header"});
    EXPECT_TRUE(csv.out.starts_with("# Lagrangian strain")) << csv.out;
}

TEST(StrainCommand, ReadsStandardInputAndTellsItsOptions) {
    const Invocation run = runStrain({"-", "--format", "json"}, "a,c\n4,3\n3.9,2.95\n");
    EXPECT_EQ(jsonOf(run).at("rows").size(), 2U);
    const Invocation help = runStrain({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--reference-row", "--reference", "--measure", "--system",
                               "--columns", "--format", "--header"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Invocation version = runStrain({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("isoberg-strain ")) << version.out;
}

struct BadRun {
    std::string_view name;
    std::string text;
    std::vector<std::string> options;
    std::string err; // the end of the one line
};

class StrainRefusal : public testing::TestWithParam<BadRun> {};

const std::string cells = "P,a,siga,c,sigc\n0,4.18,0.001,2.66,0.001\n10,4.13,0.001,2.65,0.001\n";

INSTANTIATE_TEST_SUITE_P(
    Strains, StrainRefusal,
    testing::Values(
        BadRun{"angle_180",
               "a,b,c,beta\n4,5,6,101\n4,5,6,180\n",
               {},
               ", line 3, column 4: row 2: the angle beta 180 is not between 0 and 180 degrees"},
        BadRun{"angle_0",
               "a,b,c,alpha,beta,gamma\n4,5,6,0,90,90\n",
               {},
               ", line 2, column 4: row 1: the angle alpha 0 is not between 0 and 180 degrees"},
        BadRun{"no_volume",
               "a,b,c,alpha,beta,gamma\n4,5,6,100,30,40\n",
               {},
               ", line 2, column 4: row 1: the angles alpha 100, beta 30, gamma 40 close no cell "
               "(each must be less than the sum of the other two, and the three less than 360 "
               "degrees)"},
        BadRun{"symmetry",
               "a,b,c\n4,4,4\n3.9,3.9,3.8\n",
               {"--system", "cubic"},
               ", line 3, column 3: row 2: c 3.8 breaks cubic symmetry (c = a = 3.9, within 3 "
               "esd's); --system names another system"},
        BadRun{"negative_sigma",
               "a,siga,c,sigc\n4,0.001,3,-0.002\n",
               {},
               ", line 2, column 4: row 1: sigc -0.002 is negative"},
        BadRun{"no_cells",
               "P,V\n1,60\n",
               {},
               ", line 1: the header has no cell columns (a, b, c, alpha, beta, gamma); --columns "
               "maps other names"},
        BadRun{"no_rows", "a,c\n", {}, ": the file has a header but no data rows"},
        BadRun{"empty", "", {}, ": no header row: the file holds no data"},
        BadRun{"reference_row_beyond",
               cells,
               {"--reference-row", "3"},
               "--reference-row: 3 is not a row of the data, which have 2 rows"},
        BadRun{"reference_row_zero",
               cells,
               {"--reference-row", "0"},
               "--reference-row: \"0\" is not a row number (1 for the first row)"},
        BadRun{"reference_five",
               cells,
               {"--reference", "4,4,3,90,90"},
               "--reference: give six numbers a,b,c,alpha,beta,gamma, not 5"},
        BadRun{"reference_angle",
               cells,
               {"--reference", "4,4,3,90,90,180"},
               "--reference: the angle gamma 180 is not between 0 and 180 degrees"},
        BadRun{"reference_text",
               cells,
               {"--reference", "4,4,x,90,90,90"},
               "--reference: c: \"x\" is not a number"},
        BadRun{"both_references",
               cells,
               {"--reference", "4,4,3,90,90,90", "--reference-row", "1"},
               "--reference: give the reference cell or --reference-row, not both"},
        BadRun{"measure",
               cells,
               {"--measure", "green"},
               "--measure: unknown measure \"green\" (use lagrangian, eulerian or infinitesimal)"},
        BadRun{"format",
               cells,
               {"--format", "xml"},
               "--format: unknown format \"xml\" (use table, csv or json)"},
        BadRun{"header_without_csv", cells, {"--header"}, "--header: is for --format csv"},
        BadRun{"system",
               cells,
               {"--system", "cubical"},
               "--system: unknown crystal system \"cubical\" (use cubic, tetragonal, hexagonal, "
               "trigonal, orthorhombic, monoclinic or triclinic)"},
        BadRun{"columns",
               cells,
               {"--columns", "q=a"},
               "--columns: unknown column \"q\" (use a, b, c, alpha, beta, gamma, siga, sigb, "
               "sigc, sigAlpha, sigBeta, sigGamma, P or T)"},
        BadRun{"unknown_option",
               cells,
               {"--frame", "x"},
               "unknown option \"--frame\" (see isoberg-strain --help)"},
        BadRun{"repeated",
               cells,
               {"--measure", "eulerian", "--measure", "lagrangian"},
               "--measure: given more than once"}),
    test::caseName<BadRun>);

// Bad input: one line on standard error, status 2, nothing on standard output.
TEST_P(StrainRefusal, ExitsWithStatus2AndOneLine) {
    const BadRun& bad = GetParam();
    const DataFile file(bad.text);
    std::vector<std::string> arguments{file.path()};
    arguments.insert(arguments.end(), bad.options.begin(), bad.options.end());
    const Invocation run = runStrain(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("isoberg-strain: ")) << run.err;
    EXPECT_TRUE(run.err.ends_with(bad.err + "\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

TEST(StrainCommand, AMissingFileOrNoneIsBadInput) {
    const Invocation missing = runStrain({"/nonexistent/cells.csv"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(
        missing.err,
        "isoberg-strain: cannot read \"/nonexistent/cells.csv\": No such file or directory\n");
    const Invocation none = runStrain({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "isoberg-strain: no data file: give FILE, or - for standard input\n");
}

} // namespace
} // namespace isoberg
