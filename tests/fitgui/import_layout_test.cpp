#include "import_layout.h"

#include <gtest/gtest.h>

namespace isoberg::fitgui {
namespace {

TEST(ImportLayout, ASpreadsheetsSemicolonsAndDecimalCommasAreGuessed) {
    const std::string text =
        "# note\nPressure;Volume (A^3);sigma V;Temperature\n1,5;70,2;0,01;300\n";
    const ImportLayout layout = guessLayout(text);
    EXPECT_EQ(layout.delimiter, Delimiter::Semicolon);
    EXPECT_TRUE(layout.decimalComma);
    EXPECT_EQ(layout.headerLine, 0U);
    const std::vector<std::optional<Column>> roles{Column::P, Column::V, Column::SigV, Column::T};
    EXPECT_EQ(layout.roles, roles);
    EXPECT_EQ(layout.volumeUnit, "A^3");
    EXPECT_EQ(layoutProblem(layout), "");
    const SheetBlock block = blockOfLayout(text, layout);
    ASSERT_EQ(block.rows.size(), 1U);
    EXPECT_EQ(block.rows[0].cells[static_cast<std::size_t>(Column::P)], "1.5");
    EXPECT_EQ(block.rows[0].cells[static_cast<std::size_t>(Column::SigV)], "0.01");
}

TEST(ImportLayout, NumbersAloneAreRowsOfPAndV) {
    const ImportLayout layout = guessLayout("1 70.2\n2 69.8\n");
    EXPECT_EQ(layout.delimiter, Delimiter::Blanks);
    EXPECT_FALSE(layout.headerLine);
    EXPECT_EQ(blockOfLayout("1 70.2\n2 69.8\n", layout).rows.size(), 2U);
}

TEST(ImportLayout, ColumnNamesAsPeopleWriteThem) {
    EXPECT_EQ(roleOfName("P (GPa)"), Column::P);
    EXPECT_EQ(roleOfName("press"), Column::P);
    EXPECT_EQ(roleOfName("Perr"), Column::SigP);
    EXPECT_EQ(roleOfName("err_V"), Column::SigV);
    EXPECT_EQ(roleOfName("Volume error"), Column::SigV);
    EXPECT_EQ(roleOfName("T [K]"), Column::T);
    EXPECT_FALSE(roleOfName("a_Pt"));
    EXPECT_FALSE(roleOfName("density"));
    // A cell's columns by the data file's names, words of sigmas and the angles' letters.
    EXPECT_EQ(roleOfName("a (A)"), Column::A);
    EXPECT_EQ(roleOfName("sigBeta"), Column::SigBeta);
    EXPECT_EQ(roleOfName("err_c"), Column::SigC);
    EXPECT_EQ(roleOfName("b error"), Column::SigB);
    EXPECT_EQ(roleOfName("\u03b3"), Column::Gamma);
    EXPECT_EQ(roleOfName("\u03c3\u03b1"), Column::SigAlpha);
}

TEST(ImportLayout, ALayoutWithoutVOrTwiceOneRoleIsRefused) {
    ImportLayout layout;
    layout.roles = {Column::P, std::nullopt};
    EXPECT_EQ(layoutProblem(layout), "no column is V (or a cell's a, b, c, ...)");
    // A cell's parameters stand for V, as in a data file; a sigma alone does not.
    layout.roles = {Column::P, Column::SigA};
    EXPECT_EQ(layoutProblem(layout), "no column is V (or a cell's a, b, c, ...)");
    layout.roles = {Column::P, Column::A, Column::SigA};
    EXPECT_EQ(layoutProblem(layout), "");
    layout.roles = {Column::P, Column::V, Column::V};
    EXPECT_EQ(layoutProblem(layout), "V is given to two columns");
}

TEST(ImportLayout, AnEnergyVolumeHeaderIsKnown) {
    EXPECT_TRUE(isEnergyVolumeHeader({"V (A^3)", "E (eV)"}));
    EXPECT_FALSE(isEnergyVolumeHeader({"P", "V", "E"}));
    EXPECT_FALSE(isEnergyVolumeHeader({"P", "V"}));
}

} // namespace
} // namespace isoberg::fitgui
