#include "run_table.h"

#include "calculator/value_text.h"

#include <gtest/gtest.h>

#include <charconv>

namespace isoberg {
namespace {

// The --pressure 10 row of the start-up model, shown as the calculator shows values at its
// start-up precision 7, gives the texts of its Volume, V/Vo, Strain f, Norm Pressure F, K(P) and
// K'(P) boxes after the Pressure box reads 10.
TEST(TableCalculator, RowShowsAsTheCalculatorShowsIt) {
    const test::Invocation run = test::runTable({"--pressure", "10", "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = test::linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u);
    const auto fields = test::fieldsOf(lines[1]);
    ASSERT_EQ(fields.size(), 7u);
    std::vector<std::string> shown;
    for (std::size_t c = 1; c < fields.size(); ++c) {
        double value = 0.0;
        const char* const end = fields[c].data() + fields[c].size();
        ASSERT_EQ(std::from_chars(fields[c].data(), end, value).ptr, end) << fields[c];
        shown.push_back(formatValue(value, 7));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"9.19019", "0.91902", "0.02896", "100.000",
                                               "138.446", "3.71911"}));
}

} // namespace
} // namespace isoberg
