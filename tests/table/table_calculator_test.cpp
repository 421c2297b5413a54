#include "run_table.h"

#include "calculator/calculator.h"
#include "calculator/value_text.h"
#include "dialog/dialog.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

namespace isoberg {
namespace {

double numberOf(const std::string& text) {
    double value = 0.0;
    const char* const end = text.data() + text.size();
    EXPECT_EQ(std::from_chars(text.data(), end, value).ptr, end) << text;
    return value;
}

// The fields of the one row of a CSV run.
std::vector<std::string> onlyRow(const test::Invocation& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = test::linesOf(run.out);
    EXPECT_EQ(lines.size(), 2u) << run.out;
    return lines.size() == 2 ? test::fieldsOf(lines[1]) : std::vector<std::string>{};
}

// The --pressure 10 row of the start-up model with the calculator's search, shown as the
// calculator shows values at its start-up precision 7, gives the texts of its Volume, V/Vo,
// Strain f, Norm Pressure F, K(P) and K'(P) boxes after the Pressure box reads 10.
TEST(TableCalculator, RowShowsAsTheCalculatorShowsIt) {
    const auto fields =
        onlyRow(test::runTable({"--pressure", "10", "--solver", "calculator", "--format", "csv"}));
    ASSERT_EQ(fields.size(), 7u);
    std::vector<std::string> shown;
    for (std::size_t c = 1; c < fields.size(); ++c) {
        shown.push_back(formatValue(numberOf(fields[c]), 7));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"9.19019", "0.91902", "0.02896", "100.000",
                                               "138.446", "3.71911"}));
}

// --solver calculator gives the very volume the window holds after 10 is typed into its
// Pressure box, a few millionths from the root; without it the table gives another.
TEST(TableCalculator, CalculatorSolverGivesTheWindowsVolume) {
    DialogRecord dialog;
    CalculatorState state;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    prepareCalculator(dialog, state);
    userEditedText(dialog, IDC_PRESSURE, "10", 2);
    const double window = state.currentVolume;

    const auto calculator =
        onlyRow(test::runTable({"--pressure", "10", "--solver", "calculator", "--format", "csv"}));
    ASSERT_EQ(calculator.size(), 7u);
    EXPECT_EQ(numberOf(calculator[1]), window);
    EXPECT_EQ(calculator[1].rfind("9.1901945", 0), 0u) << calculator[1];

    const auto plain = onlyRow(test::runTable({"--pressure", "10", "--format", "csv"}));
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_GT(std::abs(numberOf(plain[1]) - window), 4e-6);
}

} // namespace
} // namespace isoberg
