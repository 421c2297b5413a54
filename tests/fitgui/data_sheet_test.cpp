#include "data_sheet.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace isoberg::fitgui {
namespace {

DataRow row(std::string P, std::string sigP, std::string V, std::string sigV, std::string T = {}) {
    DataRow r;
    r.cells = {std::move(P), std::move(sigP), std::move(V), std::move(sigV), std::move(T)};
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
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitPastedBlock(c.text), c.fields);
    }
}

TEST(DataSheet, AHeaderLineNamesColumnsWithoutRegardToCase) {
    EXPECT_EQ(headerColumns({"v", "SIGV", "P"}),
              (std::vector<Column>{Column::V, Column::SigV, Column::P}));
    EXPECT_EQ(headerColumns({"1.5", "P"}), std::nullopt);
}

TEST(NumberText, RoundsInTheCNotation) {
    EXPECT_EQ(fixedText(-0.95312, 3), "-0.953");
    EXPECT_EQ(fixedText(0.9996, 3), "1.000");
    EXPECT_EQ(roundedText(0.742849, 4), "0.7428");
    EXPECT_EQ(roundedText(1234567.0, 3), "1.23e+06");
}

} // namespace
} // namespace isoberg::fitgui
