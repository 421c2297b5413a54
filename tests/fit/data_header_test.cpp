#include "fit/data_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace isoberg {
namespace {

RawTable tableOfFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return splitTable(text.str());
}

// The MgO file's header says Z, the atoms per formula unit and the volume unit, and keeps its
// provenance.
TEST(DataFileHeader, TheMgoFileGivesZAtomsAndCubicAngstrom) {
    const DataFileHeader header = dataFileHeaderOf(tableOfFile(ISOBERG_MGO_PVT_DATA));
    EXPECT_EQ(header.formulaUnits, 4.0);
    EXPECT_EQ(header.atomsPerFormulaUnit, 2.0);
    EXPECT_EQ(header.volumeUnit, VolumeUnit::CubicAngstrom);
    ASSERT_FALSE(header.comments.empty());
    EXPECT_NE(header.comments[2].find("citation: Dewaele"), std::string::npos);
}

TEST(DataFileHeader, ACountThatIsNoNumberAboveZeroIsNotTaken) {
    const DataFileHeader header = dataFileHeaderOf(
        splitTable("# Z: four\n# n_atoms_per_formula_unit: 0\nP,V (bohr^3)\n1,2\n"));
    EXPECT_FALSE(header.formulaUnits);
    EXPECT_FALSE(header.atomsPerFormulaUnit);
    EXPECT_EQ(header.volumeUnit, VolumeUnit::CubicBohr);
}

TEST(DataFileHeader, VolumeUnitsAsFilesWriteThem) {
    for (const char* angstrom : {"A^3", "A3", "a^3 per unit cell", "\u00c5\u00b3", "Angstrom^3",
                                 "angstrom3", "\u212b^3"}) {
        EXPECT_EQ(volumeUnitOfText(angstrom), VolumeUnit::CubicAngstrom) << angstrom;
    }
    EXPECT_EQ(volumeUnitOfText("bohr^3"), VolumeUnit::CubicBohr);
    EXPECT_EQ(volumeUnitOfText("cm^3/mol"), VolumeUnit::CubicCentimetrePerMole);
    EXPECT_EQ(volumeUnitOfText("cm3/mol"), VolumeUnit::CubicCentimetrePerMole);
    EXPECT_FALSE(volumeUnitOfText("nm^3"));
    EXPECT_FALSE(volumeUnitOfText(""));
}

} // namespace
} // namespace isoberg
