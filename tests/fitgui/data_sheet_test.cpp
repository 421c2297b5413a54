#include "data_sheet.h"
#include "model/number_text.h"
#include "support/csv_columns.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace isoberg::fitgui {
namespace {

DataRow row(std::string P, std::string sigP, std::string V, std::string sigV, std::string T = {}) {
    DataRow r;
    r.cells = {std::move(P), std::move(sigP), std::move(V), std::move(sigV), std::move(T)};
    return r;
}

// A row with the texts of `cells` in their columns too.
DataRow withCells(DataRow r, const std::vector<std::pair<Column, std::string>>& cells) {
    for (const auto& [column, text] : cells) {
        r.cells[static_cast<std::size_t>(column)] = text;
    }
    return r;
}

struct RowCase {
    const char* name;
    DataRow row;
    RowReading::Status status;
    std::optional<Column> badColumn;
    const char* reasonPart;
};

TEST(DataSheet, EachRowReadsOnItsOwnAndSaysWhyItDoesNot) {
    const std::vector<RowCase> cases{
        {"full point",
         row("36.2", "1.1", "63.687", "0.004", "300"),
         RowReading::Status::Point,
         {},
         ""},
        {"sigmas missing: exact values", row("1", "", "70", ""), RowReading::Status::Point, {}, ""},
        {"blank row", row("", " ", "", ""), RowReading::Status::Blank, {}, ""},
        {"text in P", row("abc", "1", "70", "0.1"), RowReading::Status::Bad, Column::P,
         "not a number"},
        {"decimal comma typed in V", row("1", "", "70,5", ""), RowReading::Status::Bad, Column::V,
         "not a number"},
        {"P missing", row("", "0.1", "70", ""), RowReading::Status::Bad, Column::P, "missing"},
        {"V missing", row("3", "", "", "0.1"), RowReading::Status::Bad, Column::V, "missing"},
        {"V zero", row("3", "", "0", ""), RowReading::Status::Bad, Column::V, "above 0"},
        {"negative sigP", row("3", "-1", "60", ""), RowReading::Status::Bad, Column::SigP,
         "negative"},
        {"negative sigV", row("3", "", "60", "-0.1"), RowReading::Status::Bad, Column::SigV,
         "negative"},
        {"infinite P", row("inf", "", "60", ""), RowReading::Status::Bad, Column::P,
         "not a number"},
        {"T not a number", row("3", "", "60", "", "hot"), RowReading::Status::Bad, Column::T,
         "not a number"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RowReading reading = readRow(c.row);
        EXPECT_EQ(reading.status, c.status);
        EXPECT_EQ(reading.badColumn, c.badColumn);
        EXPECT_NE(reading.reason.find(c.reasonPart), std::string::npos) << reading.reason;
    }
    const RowReading full = readRow(cases[0].row);
    EXPECT_EQ(full.P, 36.2);
    EXPECT_EQ(full.sigV, 0.004);
    EXPECT_EQ(full.T, 300.0);
}

struct PasteCase {
    const char* name;
    const char* text;
    std::vector<std::vector<std::string>> fields;
};

TEST(DataSheet, PastedBlocksSplitByWhereTheyComeFrom) {
    const std::vector<PasteCase> cases{
        {"spreadsheet with decimal commas",
         "1,5\t0,1\t70,25\r\n-2,5e1\t\t69\r\n",
         {{"1.5", "0.1", "70.25"}, {"-2.5e1", "", "69"}}},
        {"spreadsheet with decimal points", "1.5\t70.1\n", {{"1.5", "70.1"}}},
        {"spreadsheet field with two commas stays as typed", "1,000,5\t3\n", {{"1,000,5", "3"}}},
        {"CSV", "36.2,1.1,63.687\n0,0,74.744\n", {{"36.2", "1.1", "63.687"}, {"0", "0", "74.744"}}},
        {"decimal-comma CSV with semicolons",
         "1,5;70,1\n2;69,9\n",
         {{"1.5", "70.1"}, {"2", "69.9"}}},
        {"blank separated", "  1.5   70.1\n\n2 69\n", {{"1.5", "70.1"}, {"2", "69"}}},
        {"comment lines dropped", "# from a file\n1 70\n  # more\n", {{"1", "70"}}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitPastedBlock(c.text), c.fields);
    }
}

struct SheetTextCase {
    const char* name;
    const char* text;
    std::vector<Column> into; // the columns shown from the current one; none: a file opened
    std::vector<Column> columns;
    std::vector<DataRow> rows;
    const char* errorPart; // empty: the text reads
};

TEST(DataSheet, TextsReadAsTheFitLibraryReadsADataFile) {
    DataRow unused = row("2", "", "69", "");
    unused.use = false;
    const std::vector<SheetTextCase> cases{
        {"header names columns without regard to case, in any order",
         "v SIGV P\n70 0.1 1\n",
         {},
         {Column::P, Column::V, Column::SigV},
         {row("1", "", "70", "0.1")},
         ""},
        {"a whole file: comments, a header with units, data",
         "# units: P in GPa; V in A^3\n# source: a paper\nP (GPa),V (A^3),use\n1,70,1\n2,69,0\n",
         {Column::V},
         {Column::P, Column::V},
         {row("1", "", "70", ""), unused},
         ""},
        {"semicolons and decimal commas, opened",
         "P;sigP;V\n1,5;0,1;70,25\n",
         {},
         {Column::P, Column::SigP, Column::V},
         {row("1.5", "0.1", "70.25", "")},
         ""},
        {"semicolons and decimal commas, pasted",
         "P;sigP;V\n1,5;0,1;70,25\n",
         {Column::P},
         {Column::P, Column::SigP, Column::V},
         {row("1.5", "0.1", "70.25", "")},
         ""},
        {"headerless data fill the columns shown from the current one, as many as they have",
         "70\t0,1\t4,1\n69\n",
         {Column::V, Column::SigV, Column::A, Column::SigA},
         {Column::V, Column::SigV, Column::A},
         {withCells(row("", "", "70", "0.1"), {{Column::A, "4.1"}}), row("", "", "69", "")},
         ""},
        {"a file needs a header", "1,70\n2,69\n", {}, {}, {}, "no V column"},
        {"a header without V is refused, pasted as opened",
         "P,T\n1,300\n",
         {Column::P},
         {},
         {},
         "no V column"},
        {"cells stand for V, each value beside its sigma",
         "P,a,siga,c,sigc,alpha\n1,4.1,0.001,2.6,0.002,90\n",
         {},
         {Column::P, Column::A, Column::SigA, Column::C, Column::SigC, Column::Alpha},
         {withCells(row("1", "", "", ""), {{Column::A, "4.1"},
                                           {Column::SigA, "0.001"},
                                           {Column::C, "2.6"},
                                           {Column::SigC, "0.002"},
                                           {Column::Alpha, "90"}})},
         ""},
        {"a cell's sigma without its value is refused as a file's",
         "P,V,siga\n1,64,0.1\n",
         {Column::P},
         {},
         {},
         "sigma siga but no cell parameter"},
        {"nothing but comments", "# nothing\n\n", {Column::P}, {}, {}, "no data"},
    };
    for (const SheetTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto block = readSheetText(c.text, c.into, error);
        if (*c.errorPart != '\0') {
            EXPECT_FALSE(block);
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(block) << error;
        EXPECT_EQ(block->columns, c.columns);
        EXPECT_EQ(block->rows, c.rows);
    }
    std::string error;
    const auto units = readSheetText("# units: P in GPa; V in A^3\nP,V\n1,70\n", {}, error);
    ASSERT_TRUE(units) << error;
    EXPECT_EQ(units->pressureUnit, "GPa");
    EXPECT_EQ(units->volumeUnit, "A^3");
    EXPECT_TRUE(readSheetText("P,V,use\n1,70,0\n", {}, error)->givesUse);
}

TEST(DataSheet, TheUsedPointsMustShareOneTemperature) {
    std::vector<DataRow> rows{row("1", "", "70", "", "300"), row("2", "", "69", "", "500"),
                              row("3", "", "68", "")};
    const auto readingsOf = [](const std::vector<DataRow>& sheet) {
        std::vector<RowReading> readings;
        readings.reserve(sheet.size());
        for (const DataRow& r : sheet) {
            readings.push_back(readRow(r));
        }
        return readings;
    };
    const SheetPoints mixed = sheetPoints(rows, readingsOf(rows), "GPa", "");
    EXPECT_EQ(mixed.data.points.size(), 3u);
    EXPECT_NE(mixed.problem.find("row 2"), std::string::npos) << mixed.problem;
    EXPECT_EQ(mixed.data.pressureUnit, "GPa");

    rows[1].use = false;
    const SheetPoints one = sheetPoints(rows, readingsOf(rows), "", "");
    EXPECT_EQ(one.problem, "");
    EXPECT_EQ(one.temperature, 300.0);
    EXPECT_EQ(one.rows, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(one.data.points[1].use);
}

// A fit over temperature takes every used point at its own T and sigT, and needs a T on each.
TEST(DataSheet, AFitOverTemperatureTakesEachPointAtItsTemperature) {
    std::vector<DataRow> rows{row("1", "", "70", "", "300"), row("2", "", "69", "", "500"),
                              row("3", "", "68", "")};
    rows[1].cells[static_cast<std::size_t>(Column::SigT)] = "10";
    std::vector<RowReading> readings;
    readings.reserve(rows.size());
    for (const DataRow& r : rows) {
        readings.push_back(readRow(r));
    }
    EXPECT_EQ(readings[1].sigT, 10.0);
    const SheetPoints isothermal = sheetPoints(rows, readings, "", "");
    EXPECT_NE(isothermal.problem.find("thermal model"), std::string::npos) << isothermal.problem;

    const SheetPoints missing = sheetPoints(rows, readings, "", "", SheetOptions{true, {}, {}, {}});
    EXPECT_NE(missing.problem.find("row 3 has no T"), std::string::npos) << missing.problem;
    rows[2].use = false;
    const SheetPoints heated = sheetPoints(rows, readings, "", "", SheetOptions{true, {}, {}, {}});
    EXPECT_EQ(heated.problem, "");
    EXPECT_TRUE(heated.data.hasT);
    EXPECT_TRUE(heated.data.hasSigT);
    EXPECT_EQ(heated.data.points[1].T, 500.0);
    EXPECT_EQ(heated.data.points[1].sigT, 10.0);

    DataRow cold = row("1", "", "70", "", "0");
    EXPECT_EQ(readRow(cold).badColumn, Column::T);
    cold.cells[static_cast<std::size_t>(Column::T)] = "300";
    cold.cells[static_cast<std::size_t>(Column::SigT)] = "-1";
    EXPECT_EQ(readRow(cold).badColumn, Column::SigT);
}

// A gauge's reading stands for P: the row reads without one, and the scale gives P and sigP at
// the row's T as the fit library computes them, with the library's warnings.
TEST(DataSheet, AGaugeReadingGivesTheRowsPressure) {
    const auto gauged = [](std::string P, std::string T, std::string a, std::string sigA) {
        DataRow r = row(std::move(P), "", "70", "0.01", std::move(T));
        r.cells[static_cast<std::size_t>(Column::Gauge)] = std::move(a);
        r.cells[static_cast<std::size_t>(Column::SigGauge)] = std::move(sigA);
        return r;
    };
    struct Case {
        const char* name;
        DataRow row;
        RowReading::Status status;
        std::optional<Column> badColumn;
    };
    const std::vector<Case> cases{
        {"reading without P", gauged("", "300", "3.90", "0.0002"), RowReading::Status::Point, {}},
        {"reading beside P", gauged("5", "300", "3.90", ""), RowReading::Status::Point, {}},
        {"reading 0 and no P", gauged("", "300", "0", ""), RowReading::Status::Bad, Column::P},
        {"reading not a number", gauged("", "300", "a", ""), RowReading::Status::Bad,
         Column::Gauge},
        {"negative sigma", gauged("", "300", "3.9", "-1"), RowReading::Status::Bad,
         Column::SigGauge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowReading reading = readRow(c.row);
        EXPECT_EQ(reading.status, c.status) << reading.reason;
        EXPECT_EQ(reading.badColumn, c.badColumn);
    }

    const std::vector<DataRow> rows{gauged("", "300", "3.90", "0.0002"),
                                    gauged("", "3500", "3.93", "0.0002")};
    std::vector<RowReading> readings;
    readings.reserve(rows.size());
    for (const DataRow& r : rows) {
        readings.push_back(readRow(r));
    }
    const SheetPoints typed = sheetPoints(rows, readings, "", "");
    EXPECT_NE(typed.problem.find("gauge reading but no P"), std::string::npos) << typed.problem;

    const PressureGauge pt = findPressureGauge("pt-fei2007").value();
    const SheetPoints sheet = sheetPoints(rows, readings, "", "",
                                          SheetOptions{true, GaugeKind::LatticeParameter, pt, {}});
    EXPECT_EQ(sheet.problem, "");
    ASSERT_EQ(sheet.data.points.size(), 2U);
    for (std::size_t p = 0; p < rows.size(); ++p) {
        const auto expected = gaugePointPressure(
            pt, {GaugeKind::LatticeParameter, *readings[p].gauge, *readings[p].sigGauge},
            readings[p].T, readings[p].sigT);
        ASSERT_TRUE(expected);
        EXPECT_EQ(sheet.data.points[p].P, expected->P);
        EXPECT_EQ(sheet.data.points[p].sigP, expected->sigma);
        EXPECT_EQ(sheet.data.points[p].outsideScale, expected->outsideTemperatures);
    }
    EXPECT_FALSE(sheet.data.points[0].outsideScale);
    EXPECT_TRUE(sheet.data.points[1].outsideScale);
    EXPECT_EQ(sheet.data.pressureScale, "pt-fei2007");
    EXPECT_EQ(sheet.data.gaugePressures, 2U);
    EXPECT_EQ(sheet.data.warnings, gaugeWarnings(pt, "sigaStd", true, {2}));
}

std::string fileText(const std::string& name) {
    std::ifstream file(std::string(ISOBERG_DATA_DIR) + "/" + name);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The table's rows of a data file's text, read with their cells as the window reads them.
struct ReadSheet {
    std::vector<DataRow> rows;
    SheetCells cells;
    std::vector<RowReading> readings;
};

ReadSheet readSheetOf(const std::string& text) {
    std::string error;
    const auto block = readSheetText(text, {}, error);
    EXPECT_TRUE(block) << error;
    ReadSheet sheet;
    sheet.rows = block ? block->rows : std::vector<DataRow>{};
    sheet.cells = readSheetCells(sheet.rows);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        sheet.readings.push_back(readRow(sheet.rows[r], sheet.cells.rows[r]));
    }
    return sheet;
}

// A file of cells opened in the table gives the fit the data the fit library's reader gives:
// the crystal system, each point's cell with its esd's, and V from the cell where the file has
// none, to the last bit.
TEST(DataSheet, TheCellsOfAFileReadAsTheFitLibraryReadsThem) {
    const std::string stishovite = fileText("stishovite_Andrault2003_cell.csv");
    for (const std::string& text :
         {stishovite, test::withoutColumns(stishovite, {"V", "sigV"}),
          test::withoutColumns(fileText("pyrope_Zhang1998_cell.csv"), {"V", "sigV"})}) {
        const ReadSheet sheet = readSheetOf(text);
        SheetOptions options;
        options.cells = sheet.cells.source;
        const PvData shown = sheetPoints(sheet.rows, sheet.readings, "", "", options).data;
        PvReadError error;
        const auto file = readPvData(text, {}, error);
        ASSERT_TRUE(file) << error.message;
        ASSERT_TRUE(shown.cells);
        EXPECT_EQ(shown.cells->setting, file->cells->setting);
        EXPECT_EQ(shown.cells->columns, file->cells->columns);
        EXPECT_EQ(shown.cells->volumesFromCells, file->cells->volumesFromCells);
        EXPECT_EQ(shown.warnings, file->warnings);
        ASSERT_EQ(shown.points.size(), file->points.size());
        for (std::size_t p = 0; p < shown.points.size(); ++p) {
            SCOPED_TRACE(p);
            const PvPoint& a = shown.points[p];
            const PvPoint& b = file->points[p];
            EXPECT_EQ(a.V, b.V);
            EXPECT_EQ(a.sigV, b.sigV);
            ASSERT_TRUE(a.cell && b.cell);
            for (const CellParameter parameter : allCellParameters) {
                EXPECT_EQ(cellParameterOf(a.cell->cell, parameter),
                          cellParameterOf(b.cell->cell, parameter));
                EXPECT_EQ(cellParameterOf(a.cell->esd, parameter),
                          cellParameterOf(b.cell->esd, parameter));
            }
        }
    }
}

struct BadCellCase {
    const char* name;
    const char* text;
    std::size_t row;   // the table row at fault, from 0
    Column marked;     // the cell marked
    const char* where; // what the reason says
};

// A bad cell is marked on the cell the fit library's reader of the same file blames, with the
// reason it gives, and only its row leaves the fit; a problem of the columns marks every row of
// cells at its first cell.
TEST(DataSheet, ABadCellIsMarkedWhereAndWhyTheFileReaderRefusesIt) {
    const std::vector<BadCellCase> cases{
        {"angle beyond 180", "P,V,a,c,alpha\n1,64,4,3,\n2,63,3.9,2.9,190\n", 1, Column::Alpha,
         "the angle alpha 190 is not between 0 and 180 degrees"},
        {"angle of 0", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,0,90,90\n", 0, Column::Alpha,
         "the angle alpha 0 is not between 0 and 180 degrees"},
        {"angles that close no cell", "P,a,b,c,alpha,beta,gamma\n1,4,5,6,30,40,100\n", 0,
         Column::Gamma, "close no cell"},
        {"a symmetry the row breaks", "P,a,c,gamma\n1,4,3,120\n2,4,3,90\n", 1, Column::Gamma,
         "gamma 90 breaks hexagonal symmetry (gamma = 120, within 3 esd's)"},
        {"negative sigma", "P,a,siga\n1,4,0.1\n2,3.9,-0.1\n", 1, Column::SigA,
         "siga -0.1 is negative"},
        {"edge of 0", "P,a,c\n1,4,0\n", 0, Column::C, "the edge c 0 is not above 0"},
        {"a free edge missing", "P,a,c\n1,4,3\n2,4,\n", 1, Column::C,
         "no c, which a tetragonal cell needs"},
        {"not a number", "P,a\n1,four\n", 0, Column::A, "\"four\" is not a number"},
        {"columns of no system", "P,c\n1,4\n", 0, Column::C, "cell columns but no a column"},
    };
    for (const BadCellCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadSheet sheet = readSheetOf(c.text);
        PvReadError error;
        EXPECT_FALSE(readPvData(c.text, {}, error));
        EXPECT_NE(error.message.find(c.where), std::string::npos) << error.message;
        for (std::size_t r = 0; r < sheet.readings.size(); ++r) {
            const RowReading& reading = sheet.readings[r];
            if (r != c.row) {
                EXPECT_EQ(reading.status, RowReading::Status::Point) << reading.reason;
                continue;
            }
            EXPECT_EQ(reading.status, RowReading::Status::Bad);
            EXPECT_EQ(reading.badColumn, c.marked);
            EXPECT_NE(reading.reason.find(c.where), std::string::npos) << reading.reason;
            // The reader of the file blames the same column, where it names one.
            if (error.column > 0) {
                EXPECT_EQ(splitTable(c.text).header.at(error.column - 1), columnName(c.marked));
            }
        }
    }
}

TEST(NumberText, RoundsInTheCNotation) {
    EXPECT_EQ(fixedText(-0.95312, 3), "-0.953");
    EXPECT_EQ(fixedText(0.9996, 3), "1.000");
    EXPECT_EQ(roundedText(0.742849, 4), "0.7428");
    EXPECT_EQ(roundedText(1234567.0, 3), "1.23e+06");
}

} // namespace
} // namespace isoberg::fitgui
