#include "fit/cell_data.h"
#include "fit/pv_data.h"

#include "support/csv_columns.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace isoberg {
namespace {

using test::PrintTo;
using test::withoutColumns;

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

PvData readOk(const std::string& text, const PvReadOptions& options = {}) {
    PvReadError error;
    const auto data = readPvData(text, options, error);
    EXPECT_TRUE(data) << error.message << " (line " << error.line << ", column " << error.column
                      << ")";
    return data.value_or(PvData{});
}

PvReadOptions withSystem(CrystalSystem system) {
    PvReadOptions options;
    options.cells.system = system;
    return options;
}

TEST(CellData, ThePyropeFileIsCubicAndKeepsItsVolumes) {
    const std::string text = fileText(ISOBERG_PYROPE_DATA);
    const PvData data = readOk(text);
    ASSERT_EQ(data.points.size(), 39U);
    ASSERT_TRUE(data.cells);
    EXPECT_EQ(data.cells->setting->system, CrystalSystem::Cubic);
    EXPECT_FALSE(data.cells->fromOption);
    EXPECT_FALSE(data.cells->volumesFromCells);
    EXPECT_TRUE(data.warnings.empty());
    const PvPoint& first = data.points.front();
    EXPECT_EQ(first.V, 1502.9);
    EXPECT_EQ(first.sigV, 0.3);
    ASSERT_TRUE(first.cell);
    EXPECT_EQ(first.cell->cell.b, 11.4545);
    EXPECT_EQ(first.cell->cell.c, 11.4545);
    EXPECT_EQ(first.cell->cell.gamma, 90.0);
    EXPECT_EQ(first.cell->esd.c, 0.0008);
    EXPECT_FALSE(data.points.back().use);
    EXPECT_EQ(data.volumeUnit, "A^3 per cell");
}

// Without its V column a file's volumes are each cell's, with their esd's from the cell esd's
// and the symmetry's ties: V = a^3 and sigV = 3 a^2 siga for a cubic cell, a^2 c and
// sqrt((2 a c siga)^2 + (a^2 sigc)^2) for a tetragonal one.
TEST(CellData, VolumesComeFromTheCellsWithoutAVColumn) {
    const PvData pyrope = readOk(withoutColumns(fileText(ISOBERG_PYROPE_DATA), {"V", "sigV"}));
    ASSERT_TRUE(pyrope.cells);
    EXPECT_TRUE(pyrope.cells->volumesFromCells);
    EXPECT_TRUE(pyrope.hasSigV);
    for (const PvPoint& point : pyrope.points) {
        const double a = point.cell->cell.a;
        EXPECT_NEAR(point.V, a * a * a, 1e-12 * point.V);
        EXPECT_NEAR(point.sigV, 3 * a * a * point.cell->esd.a, 1e-12 * point.sigV);
    }
    const PvData stishovite =
        readOk(withoutColumns(fileText(ISOBERG_STISHOVITE_DATA), {"V", "sigV"}));
    ASSERT_EQ(stishovite.points.size(), 27U);
    EXPECT_EQ(stishovite.cells->setting->system, CrystalSystem::Tetragonal);
    for (const PvPoint& point : stishovite.points) {
        const double a = point.cell->cell.a;
        const double c = point.cell->cell.c;
        EXPECT_NEAR(point.V, a * a * c, 1e-12 * point.V);
        EXPECT_NEAR(point.sigV,
                    std::hypot(2 * a * c * point.cell->esd.a, a * a * point.cell->esd.c),
                    1e-12 * point.sigV);
    }
    EXPECT_EQ(stishovite.volumeUnit, "A^3 per cell");
}

// A refinement's V stands; one far from its cell's volume is named.
TEST(CellData, AVolumeFarFromItsCellIsNamedInAWarning) {
    const PvData data = readOk("P,a,siga,V,sigV\n1,4,0.001,64.01,0.02\n2,3.9,0.001,60,0.01\n"
                               "3,3.8,0.001,54.9,0.02\n");
    EXPECT_EQ(data.points[1].V, 60.0);
    ASSERT_EQ(data.warnings.size(), 1U);
    EXPECT_EQ(data.warnings[0], "1 point (row 2) has a V more than 3 sigma from the volume of its "
                                "cell: the fit takes the file's V");
    // Without any esd nothing is compared.
    EXPECT_TRUE(readOk("P,a,V\n1,4,64.5\n").warnings.empty());
}

struct SystemCase {
    std::string_view name;
    std::string text;
    std::optional<CrystalSystem> option;
    CrystalSystem system;
    std::string_view axes;
    std::string_view source;
};

class CrystalSystemOfTheData : public testing::TestWithParam<SystemCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cells, CrystalSystemOfTheData,
    testing::Values(
        SystemCase{"a_alone", "P,a\n1,4\n", std::nullopt, CrystalSystem::Cubic, "",
                   "cubic, from the columns a"},
        SystemCase{"a_and_right_alpha", "P,a,alpha\n1,4,90\n", std::nullopt, CrystalSystem::Cubic,
                   "", "cubic, from the columns a and alpha"},
        SystemCase{"a_and_alpha", "P,a,alpha\n1,5,55\n", std::nullopt, CrystalSystem::Trigonal,
                   "rhombohedral axes",
                   "trigonal (rhombohedral axes), from the columns a and alpha"},
        SystemCase{"a_and_c", "P,a,c\n1,4,3\n", std::nullopt, CrystalSystem::Tetragonal, "",
                   "tetragonal, from the columns a and c"},
        SystemCase{"a_c_and_gamma_120", "P,a,c,gamma\n1,4,3,120\n", std::nullopt,
                   CrystalSystem::Hexagonal, "", "hexagonal, from the columns a, c and gamma"},
        SystemCase{"gamma_120_after_a_row_without_it", "P,a,c,gamma\n1,4,3,\n2,4,3,120\n",
                   std::nullopt, CrystalSystem::Hexagonal, "",
                   "hexagonal, from the columns a, c and gamma"},
        SystemCase{"a_c_hexagonal_option", "P,a,c\n1,4,3\n", CrystalSystem::Hexagonal,
                   CrystalSystem::Hexagonal, "", "hexagonal, from --system"},
        SystemCase{"a_c_trigonal_option", "P,a,c\n1,4,3\n", CrystalSystem::Trigonal,
                   CrystalSystem::Trigonal, "hexagonal axes",
                   "trigonal (hexagonal axes), from --system"},
        SystemCase{"a_alpha_trigonal_option", "P,a,alpha\n1,5,55\n", CrystalSystem::Trigonal,
                   CrystalSystem::Trigonal, "rhombohedral axes",
                   "trigonal (rhombohedral axes), from --system"},
        SystemCase{"three_edges", "P,a,b,c\n1,4,5,6\n", std::nullopt, CrystalSystem::Orthorhombic,
                   "", "orthorhombic, from the columns a, b and c"},
        SystemCase{"right_angles", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,90,90,90\n", std::nullopt,
                   CrystalSystem::Orthorhombic, "",
                   "orthorhombic, from the columns a, b, c, alpha, beta and gamma"},
        SystemCase{"oblique_beta", "P,a,b,c,beta\n1,4,5,6,101\n2,4,5,6,90\n", std::nullopt,
                   CrystalSystem::Monoclinic, "unique axis b",
                   "monoclinic (unique axis b), from the columns a, b, c and beta"},
        SystemCase{"oblique_gamma", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,90,90,95\n", std::nullopt,
                   CrystalSystem::Monoclinic, "unique axis c",
                   "monoclinic (unique axis c), from the columns a, b, c, alpha, beta and gamma"},
        SystemCase{"monoclinic_option", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,90,90,90\n",
                   CrystalSystem::Monoclinic, CrystalSystem::Monoclinic, "unique axis b",
                   "monoclinic (unique axis b), from --system"},
        SystemCase{"two_oblique", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,80,101,90\n", std::nullopt,
                   CrystalSystem::Triclinic, "",
                   "triclinic, from the columns a, b, c, alpha, beta and gamma"},
        SystemCase{"cubic_option_on_three_edges", "P,a,b,c\n1,4,4,4\n", CrystalSystem::Cubic,
                   CrystalSystem::Cubic, "", "cubic, from --system"}),
    test::caseName<SystemCase>);

TEST_P(CrystalSystemOfTheData, ComesFromTheColumnsOrTheOption) {
    const SystemCase& c = GetParam();
    PvReadOptions options;
    options.cells.system = c.option;
    const PvData data = readOk(c.text, options);
    ASSERT_TRUE(data.cells);
    EXPECT_EQ(data.cells->setting->system, c.system);
    EXPECT_EQ(data.cells->setting->axes, c.axes);
    EXPECT_EQ(cellSourceText(*data.cells), c.source);
    // Every point's cell holds the setting's ties.
    for (const PvPoint& point : data.points) {
        EXPECT_FALSE(brokenTie(point.cell->cell, {0, 0, 0, 0, 0, 0}, *data.cells->setting));
        EXPECT_NEAR(point.V, cellVolume(point.cell->cell), 1e-13 * point.V);
    }
}

struct BadCells {
    std::string_view name;
    std::string text;
    PvReadOptions options;
    std::string message;
    std::size_t line;
    std::size_t column;
};

class CellRefusal : public testing::TestWithParam<BadCells> {};

PvReadOptions mappedCell(CellColumn column, std::string name) {
    PvReadOptions options;
    options.cells.columnNames = {{column, std::move(name)}};
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellRefusal,
    testing::Values(
        BadCells{"angle_180",
                 "P,a,b,c,beta\n1,4,5,6,101\n2,4,5,6,180\n",
                 {},
                 "row 2: the angle beta 180 is not between 0 and 180 degrees",
                 3,
                 5},
        BadCells{"angle_0",
                 "P,a,b,c,alpha,beta,gamma\n1,4,5,6,0,90,90\n",
                 {},
                 "row 1: the angle alpha 0 is not between 0 and 180 degrees",
                 2,
                 5},
        BadCells{"angle_beyond",
                 "# a comment\nP,a,alpha\n1,4,-20\n",
                 {},
                 "row 1: the angle alpha -20 is not between 0 and 180 degrees",
                 3,
                 3},
        BadCells{"edge_0", "P,a,c\n1,4,0\n", {}, "row 1: the edge c 0 is not above 0", 2, 3},
        BadCells{"no_volume",
                 "P,a,b,c,alpha,beta,gamma\n1,4,5,6,30,40,100\n",
                 {},
                 "row 1: the angles alpha 30, beta 40, gamma 100 close no cell",
                 2,
                 7},
        BadCells{
            "flat", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,120,120,120\n", {}, "close no cell", 2, 5},
        BadCells{"cubic_broken", "P,a,b,c\n1,4,4,4\n2,4,4.1,4\n", withSystem(CrystalSystem::Cubic),
                 "row 2: b 4.1 breaks cubic symmetry (b = a = 4, within 3 esd's)", 3, 3},
        BadCells{"hexagonal_broken",
                 "P,a,c,gamma\n1,4,3,120\n2,4,3,90\n",
                 {},
                 "row 2: gamma 90 breaks hexagonal symmetry (gamma = 120, within 3 esd's)",
                 3,
                 4},
        BadCells{"tetragonal_option_broken", "P,a,c,gamma\n1,4,3,120\n",
                 withSystem(CrystalSystem::Tetragonal), "row 1: gamma 120 breaks tetragonal", 2, 4},
        BadCells{"monoclinic_broken", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,90,101,91\n",
                 withSystem(CrystalSystem::Monoclinic),
                 "row 1: gamma 91 breaks monoclinic (unique axis b) symmetry", 2, 7},
        BadCells{"negative_sigma",
                 "P,a,siga\n1,4,0.1\n2,3.9,-0.1\n",
                 {},
                 "row 2: siga -0.1 is negative",
                 3,
                 3},
        BadCells{"negative_angle_sigma",
                 "P,a,b,c,beta,sigBeta\n1,4,5,6,101,-0.01\n",
                 {},
                 "row 1: sigBeta -0.01 is negative",
                 2,
                 6},
        BadCells{"missing_free_value",
                 "P,a,c\n1,4,3\n2,4,\n",
                 {},
                 "row 2 has no c, which a tetragonal cell needs",
                 3,
                 3},
        BadCells{"not_a_number", "P,a\n1,four\n", {}, "a \"four\" is not a number", 2, 2},
        BadCells{"option_needs_column", "P,a,c\n1,4,3\n", withSystem(CrystalSystem::Orthorhombic),
                 "--system orthorhombic: the header has no b column (an orthorhombic cell needs "
                 "a, b and c)",
                 1, 0},
        BadCells{"monoclinic_needs_angle", "P,a,b,c\n1,4,5,6\n",
                 withSystem(CrystalSystem::Monoclinic),
                 "--system monoclinic: the header has no beta column", 1, 0},
        BadCells{"trigonal_needs_c_or_alpha", "P,a\n1,4\n", withSystem(CrystalSystem::Trigonal),
                 "--system trigonal: the header has neither c (hexagonal axes) nor alpha", 1, 0},
        BadCells{
            "b_without_c", "P,a,b\n1,4,5\n", {}, "the header has a cell's b but no c column", 1, 0},
        BadCells{"no_a", "P,c\n1,4\n", {}, "the header has cell columns but no a column", 1, 0},
        BadCells{"sigma_alone",
                 "P,V,siga\n1,4,0.1\n",
                 {},
                 "the header has the cell's sigma siga but no cell parameter beside it",
                 1,
                 0},
        BadCells{"system_without_cells", "P,V\n1,4\n", withSystem(CrystalSystem::Cubic),
                 "--system cubic: the header has no cell columns", 1, 0},
        BadCells{"no_volume_nor_cells", "P,sigV\n1,4\n", {}, "the header has no V column", 1, 0},
        BadCells{"cell_mapped_on_v", "P,V,len\n1,64,4\n", mappedCell(CellColumn::A, "V"),
                 "columns V and a would both read \"V\"", 1, 2}),
    test::caseName<BadCells>);

TEST_P(CellRefusal, SaysWhatAndWhere) {
    const BadCells& bad = GetParam();
    PvReadError error;
    EXPECT_FALSE(readPvData(bad.text, bad.options, error));
    EXPECT_NE(error.message.find(bad.message), std::string::npos) << error.message;
    EXPECT_EQ(error.line, bad.line) << error.message;
    EXPECT_EQ(error.column, bad.column) << error.message;
    EXPECT_EQ(error.message.find('\n'), std::string::npos);
}

// The rows of a table one by one, as the fit window reads them: an angle that is no angle of a
// cell does not make the others oblique, and each row's fault is its own, with the column to
// mark.
TEST(CellData, EachRowsCellReadsOnItsOwnInTheTablesSystem) {
    const RawTable table = splitTable("P,a,b,c,alpha,sigAlpha\n1,4,5,6,90,0.01\n2,4,5,6,190,0.01\n"
                                      "3,4,5,6,90,-0.01\n4,4,5,6,92,0.01\n5,4,5,6,90,0.01\n");
    TableReadError error;
    const auto layout = cellLayoutOf(table.header, {}, {{0, "P"}}, error);
    ASSERT_TRUE(layout) << error.message;
    EXPECT_EQ((*layout)[static_cast<std::size_t>(CellColumn::SigAlpha)], 5);
    EXPECT_EQ((*layout)[static_cast<std::size_t>(CellColumn::Gamma)], -1);
    std::vector<CellRowValues> rows;
    for (const RawTable::Row& row : table.rows) {
        rows.push_back(readCellRow(row, *layout, error).value());
    }
    // Without the fourth row, whose alpha is oblique, the cells are orthorhombic.
    std::vector<CellRowValues> rightOnes = rows;
    rightOnes.erase(rightOnes.begin() + 3);
    const auto source =
        cellSourceOf({CellParameter::A, CellParameter::B, CellParameter::C, CellParameter::Alpha},
                     rightOnes, {}, error);
    ASSERT_TRUE(source) << error.message;
    EXPECT_EQ(source->setting->system, CrystalSystem::Orthorhombic);
    const std::vector<std::tuple<std::size_t, std::string, CellColumn, bool>> faults{
        {0, "", CellColumn::A, false},
        {1, "the angle alpha 190 is not between 0 and 180 degrees", CellColumn::Alpha, false},
        {2, "sigAlpha -0.01 is negative", CellColumn::SigAlpha, false},
        {3, "alpha 92 breaks orthorhombic symmetry (alpha = 90, within 3 esd's)", CellColumn::Alpha,
         true},
        {4, "", CellColumn::A, false}};
    for (const auto& [row, problem, column, symmetry] : faults) {
        SCOPED_TRACE(row);
        const RowCell cell = cellOfRow(rows[row], *source->setting);
        EXPECT_EQ(cell.problem, problem);
        EXPECT_EQ(cell.cell.has_value(), problem.empty());
        EXPECT_EQ(cell.column, column);
        EXPECT_EQ(cell.symmetry, symmetry);
    }
    // The file reader takes the same rules and stops at the first row at fault, in its column.
    PvReadError fileError;
    EXPECT_FALSE(
        readPvData("P,a,b,c,alpha,sigAlpha\n1,4,5,6,90,0.01\n2,4,5,6,190,0.01\n", {}, fileError));
    EXPECT_EQ(fileError.message, "row 2: " + std::get<1>(faults[1]));
    EXPECT_EQ(fileError.column, 5U);
}

TEST(CellData, MappedNamesAndTiedEsds) {
    PvReadOptions options;
    options.cells.columnNames = {{CellColumn::A, "a_cell"}, {CellColumn::SigA, "da"}};
    const PvData data = readOk("P,a_cell,da,a\n1,4.0786,0.0002,99\n", options);
    const MeasuredCell& cell = *data.points.front().cell;
    EXPECT_EQ(cell.cell.a, 4.0786);
    EXPECT_EQ(cell.esd.b, 0.0002);
    EXPECT_EQ(cell.esd.alpha, 0.0);
    // An edge and a d-spacing with their esd's, the quantities of an axial fit.
    const CellQuantity b = cellParameterQuantity(cell, CellParameter::B);
    EXPECT_EQ(b.value, 4.0786);
    EXPECT_EQ(b.sigma, 0.0002);
    const CellQuantity d111 = dSpacingOf(cell, {1, 1, 1});
    EXPECT_NEAR(d111.value, 4.0786 / std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(d111.sigma, 0.0002 / std::sqrt(3.0), 1e-15);
    const CellQuantity volume = volumeOf(cell);
    EXPECT_NEAR(volume.sigma, 3 * 4.0786 * 4.0786 * 0.0002, 1e-14);
}

// A value the symmetry ties may be left empty on a row and is filled in.
TEST(CellData, EmptyTiedValuesAreFilledIn) {
    const PvData data =
        readOk("P,a,b,c\n1,4,,3\n2,3.9,3.9,2.9\n", withSystem(CrystalSystem::Tetragonal));
    EXPECT_EQ(data.points[0].cell->cell.b, 4.0);
    EXPECT_EQ(data.points[1].cell->cell.b, 3.9);
}

TEST(CellData, TemperatureSelectionKeepsEachPointsCell) {
    PvReadOptions options;
    options.temperature = 500.0;
    const PvData data = readOk("P,a,T\n1,4,300\n2,3.9,500\n3,3.8,500\n", options);
    ASSERT_EQ(data.points.size(), 2U);
    EXPECT_EQ(data.points[0].cell->cell.a, 3.9);
    EXPECT_EQ(data.points[1].cell->cell.a, 3.8);
}

} // namespace
} // namespace isoberg
