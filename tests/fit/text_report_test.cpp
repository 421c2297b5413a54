#include "run_fit.h"

#include "support/print_case.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace isoberg::test {
namespace {

const std::string data = ISOBERG_FIT_DATA;
const std::string mgo = data + "/MgO_Dewaele2000.csv";
const std::string mgoPvt = data + "/MgO_Dewaele2000_PVT.csv";
const std::string argon = data + "/Ar_LJ_fcc_energy.txt";
const std::string pyrope = data + "/pyrope_Zhang1998_cell.csv";
const std::string stishovite = data + "/stishovite_Andrault2003_cell.csv";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end - begin));
        begin = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The fields of a line split on runs of blanks, as a script or a spreadsheet splits it.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t begin = line.find_first_not_of(' ');
    while (begin != std::string::npos) {
        const std::size_t end = line.find(' ', begin);
        fields.push_back(line.substr(begin, end - begin));
        begin = line.find_first_not_of(' ', end);
    }
    return fields;
}

std::optional<double> numberOf(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A number, or a number with its esd in brackets as 74.7441(86).
bool isNumberWithEsd(std::string_view cell) {
    const std::size_t open = cell.find('(');
    if (open == std::string_view::npos) {
        return numberOf(cell).has_value();
    }
    const std::string_view digits = cell.substr(open + 1, cell.size() - open - 2);
    return numberOf(cell.substr(0, open)) && cell.back() == ')' && !digits.empty() &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

// A cell of a comparison: a number with or without its esd, a held or implied value (its number
// marked *), or a dash where there is none.
bool isComparisonCell(std::string_view cell) {
    if (cell == "-") {
        return true;
    }
    if (cell.back() == '*') {
        return numberOf(cell.substr(0, cell.size() - 1)).has_value();
    }
    return isNumberWithEsd(cell);
}

// One table of a report: the line that names it, its header's fields and its rows' fields.
struct Table {
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

bool isFailure(const std::string& line) {
    return line.find(" failed: ") != std::string::npos;
}

// The tables of a text report by the lines that begin them; a table runs to a blank line, the
// reason of a failed fit of a comparison, its footnote or the end.
std::vector<Table> tablesOf(const std::vector<std::string>& lines) {
    std::vector<Table> tables;
    const auto ends = [](const std::string& line) {
        return line.empty() || line.rfind("(*", 0) == 0 || isFailure(line);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (isFailure(line)) {
            continue;
        }
        Table table;
        std::size_t first = i + 1;
        if (line.rfind("parameter ", 0) == 0 || line.rfind("order ", 0) == 0) {
            table.title = fieldsOf(line).front();
            table.header = fieldsOf(line);
        } else if (line.rfind("covariance", 0) == 0 || line.rfind("correlation", 0) == 0 ||
                   line.rfind("points (", 0) == 0) {
            table.title = fieldsOf(line).front();
            table.header = fieldsOf(lines.at(i + 1));
            first = i + 2;
        } else if (i == 0 && line.rfind(' ', 0) == 0) {
            table.title = "thermal models";
            table.header = fieldsOf(line);
        } else if (!line.empty() && line.back() == ':' && i > 0 && lines[i - 1].empty()) {
            table.title = "other basis";
        } else {
            continue;
        }
        std::size_t j = first;
        for (; j < lines.size() && !ends(lines[j]); ++j) {
            table.rows.push_back(fieldsOf(lines[j]));
        }
        tables.push_back(std::move(table));
        i = j - 1;
    }
    return tables;
}

// The value of a column of the JSON report's point, NaN for null.
double jsonValue(const nlohmann::json& point, const std::string& column) {
    const nlohmann::json& value = point.at(column);
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    return value.is_null() ? std::nan("") : value.get<double>();
}

// The cells of a table read back as what the JSON report holds: a points table's every number
// by its column's name, a correlation matrix's every number by its place.
void expectTheJsonNumbers(const Table& table, const nlohmann::json& report) {
    if (table.title == "points") {
        const nlohmann::json& points = report.at("points");
        ASSERT_EQ(table.rows.size(), points.size());
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            ASSERT_EQ(table.rows[r].size(), table.header.size());
            for (std::size_t c = 0; c < table.header.size(); ++c) {
                const double expected = jsonValue(points.at(r), table.header[c]);
                const double read = numberOf(table.rows[r][c]).value_or(-1.0);
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(read)) << table.rows[r][c];
                } else {
                    // Six significant digits (ten for energies).
                    EXPECT_NEAR(read, expected, 5e-6 * std::abs(expected))
                        << "row " << r + 1 << ", " << table.header[c];
                }
            }
        }
    } else if (table.title == "correlation") {
        const nlohmann::json& matrix = report.at("fit").at("correlation");
        ASSERT_EQ(table.rows.size(), matrix.size());
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            ASSERT_EQ(table.rows[r].size(), matrix.size() + 1);
            for (std::size_t c = 1; c < table.rows[r].size(); ++c) {
                const double expected = matrix.at(r).at(c - 1).get<double>();
                EXPECT_NEAR(numberOf(table.rows[r][c]).value_or(-9.0), expected,
                            5e-4 * std::abs(expected))
                    << table.header[r] << ", " << table.header[c - 1];
            }
        }
    }
}

// Each cell of a table is what its column holds, and each row has a cell under every column.
void expectWellFormedCells(const Table& table) {
    ASSERT_FALSE(table.rows.empty()) << table.title;
    for (const std::vector<std::string>& row : table.rows) {
        SCOPED_TRACE(table.title + ": " + row.front());
        if (table.title == "parameter" || table.title == "other basis") {
            ASSERT_EQ(row.size(), 4u);
            EXPECT_TRUE(isNumberWithEsd(row[1])) << row[1];
            EXPECT_TRUE(numberOf(row[2])) << row[2];
            EXPECT_TRUE(numberOf(row[3]) || row[3] == "(implied)" || row[3] == "(held)") << row[3];
        } else if (table.title == "covariance" || table.title == "correlation") {
            // The header names the columns; each row starts with its own name.
            ASSERT_EQ(row.size(), table.header.size() + 1);
            EXPECT_NE(std::ranges::find(table.header, row[0]), table.header.end()) << row[0];
            for (std::size_t c = 1; c < row.size(); ++c) {
                EXPECT_TRUE(numberOf(row[c])) << row[c];
            }
        } else if (table.title == "points") {
            ASSERT_EQ(row.size(), table.header.size());
            for (const std::string& cell : row) {
                EXPECT_TRUE(numberOf(cell)) << cell;
            }
        } else if (table.title == "order") {
            ASSERT_EQ(row.size(), table.header.size());
            for (std::size_t c = 1; c < row.size(); ++c) {
                EXPECT_TRUE(isComparisonCell(row[c])) << table.header[c] << ": " << row[c];
            }
        } else {
            // The thermal models side by side, under their names.
            ASSERT_EQ(row.size(), table.header.size() + 1);
            for (std::size_t c = 1; c < row.size(); ++c) {
                const bool model = row[0] == "nested-in" &&
                                   std::ranges::find(table.header, row[c]) != table.header.end();
                EXPECT_TRUE(model || isComparisonCell(row[c]))
                    << table.header[c - 1] << ": " << row[c];
            }
        }
    }
}

struct ReportCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> tables; // the titles, in order
};

class TextReport : public testing::TestWithParam<ReportCase> {};

// A script splits the text report's lines on blanks: every row gives as many fields as its
// table has columns, each a number where the column holds numbers, the same numbers as the
// JSON report's.
TEST_P(TextReport, EveryRowSplitsOnBlanksIntoItsCells) {
    const ReportCase& c = GetParam();
    const Invocation run = runFit(c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    }
    const std::vector<Table> tables = tablesOf(lines);
    std::vector<std::string> titles;
    for (const Table& table : tables) {
        titles.push_back(table.title);
        expectWellFormedCells(table);
    }
    EXPECT_EQ(titles, c.tables);

    // A comparison is one table, and its JSON has no points.
    if (c.tables.size() > 1) {
        std::vector<std::string> json = c.arguments;
        json.insert(json.end(), {"--format", "json"});
        const Invocation jsonRun = runFit(json);
        ASSERT_EQ(jsonRun.status, 0) << jsonRun.err;
        const auto report = nlohmann::json::parse(jsonRun.out);
        for (const Table& table : tables) {
            SCOPED_TRACE(table.title);
            expectTheJsonNumbers(table, report);
        }
    }
}

// A comparison whose 3rd and 4th orders fail: their rows are dashes, one under each column, and
// their reasons follow the table.
TEST(TextReport, AFailedOrderIsARowOfDashesWithItsReasonBelow) {
    const std::string twoVolumes = "P,V\n1,9.9\n1.1,9.9\n0.9,9.9\n1,9.9\n20,9\n20.1,9\n19.9,9\n";
    const Invocation run = runFit({"-", "--compare-orders"}, twoVolumes);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    const std::vector<Table> tables = tablesOf(lines);
    ASSERT_EQ(tables.size(), 1u);
    expectWellFormedCells(tables[0]);
    ASSERT_EQ(tables[0].rows.size(), 3u);
    for (const std::size_t failed : {1u, 2u}) {
        const std::vector<std::string>& row = tables[0].rows[failed];
        EXPECT_EQ(std::count(row.begin(), row.end(), "-"), std::ssize(row) - 1);
    }
    EXPECT_NE(std::ranges::find(lines, "order 3 failed: the data do not resolve K0 (singular "
                                       "covariance)"),
              lines.end())
        << run.out;
    EXPECT_NE(
        std::ranges::find_if(
            lines, [](const std::string& line) { return line.rfind("order 4 failed: ", 0) == 0; }),
        lines.end())
        << run.out;
}

const std::vector<std::string> oneFit{"parameter", "covariance", "correlation", "points"};
const std::vector<std::string> energyFit{"parameter", "other basis", "covariance", "correlation",
                                         "points"};

std::vector<std::string> mgoPvtWith(std::vector<std::string> more) {
    std::vector<std::string> arguments{mgoPvt, "--natoms", "2", "--z", "4", "--volume-unit", "A3"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    TestData, TextReport,
    testing::Values(
        ReportCase{"MgO", {mgo}, oneFit}, ReportCase{"MgOOrder4", {mgo, "--order", "4"}, oneFit},
        ReportCase{"MgOUnweighted", {mgo, "--weights", "none", "--eos", "vinet"}, oneFit},
        ReportCase{"MgOOrders", {mgo, "--compare-orders"}, {"order"}},
        ReportCase{"MgOOverTemperature", mgoPvtWith({"--thermal", "mgd", "--fix", "theta0=773"}),
                   oneFit},
        // The pressures from the Pt gauge give residuals of six digits and an exponent.
        ReportCase{"MgOFromThePtGauge",
                   mgoPvtWith({"--thermal", "mgd", "--fix", "theta0=773", "--scale", "pt-fei2007",
                               "--columns", "aStd=a_Pt"}),
                   oneFit},
        ReportCase{"MgOLinearThermalPressure", {mgoPvt, "--thermal", "linear"}, oneFit},
        ReportCase{"MgOEinstein", {mgoPvt, "--thermal", "hp", "--fix", "thetae=500"}, oneFit},
        ReportCase{"MgOTange", mgoPvtWith({"--thermal", "tange", "--fix", "theta0=773"}), oneFit},
        ReportCase{
            "MgOThermalModels",
            mgoPvtWith({"--compare-thermal", "calculator,fei,mgd,linear", "--fix", "theta0=773"}),
            {"thermal models"}},
        ReportCase{"MgOOtherThermalModels",
                   mgoPvtWith({"--compare-thermal", "hp98,hp,linear,tange", "--fix",
                               "theta0=773,thetae=500"}),
                   {"thermal models"}},
        ReportCase{"Argon", {"--energy", argon}, energyFit},
        ReportCase{"ArgonOrder4", {"--energy", argon, "--order", "4"}, energyFit},
        ReportCase{"ArgonOrders", {"--energy", argon, "--compare-orders"}, {"order"}},
        ReportCase{"Pyrope", {pyrope}, oneFit},
        ReportCase{"PyropeVinet", {pyrope, "--eos", "vinet"}, oneFit},
        ReportCase{"PyropeOrders", {pyrope, "--compare-orders"}, {"order"}},
        ReportCase{"Stishovite", {stishovite}, oneFit},
        ReportCase{"StishoviteNaturalStrain", {stishovite, "--eos", "ns", "--order", "4"}, oneFit},
        ReportCase{"StishoviteOrders", {stishovite, "--compare-orders"}, {"order"}}),
    caseName<ReportCase>);

} // namespace
} // namespace isoberg::test
