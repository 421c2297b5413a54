#include "isoberg-table/table_input.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sstream>

namespace isoberg {
namespace {

using test::PrintTo;

// Each row is the double nearest to start + i*step computed in decimal: the expected values are
// the compiler's own readings of the decimal texts.
struct RangeCase {
    const char* name;
    const char* start;
    const char* stop;
    const char* step;
    std::vector<double> values;
};

class Range : public testing::TestWithParam<RangeCase> {};

TEST_P(Range, HasTheNearestDoubleOfEachDecimalRow) {
    const RangeCase& c = GetParam();
    std::string problem;
    const auto values = expandDecimalRange(c.start, c.stop, c.step, problem);
    ASSERT_TRUE(values.has_value()) << problem;
    EXPECT_EQ(*values, c.values);
}

INSTANTIATE_TEST_SUITE_P(
    TableInput, Range,
    testing::Values(
        RangeCase{"Tens", "0", "100", "10", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        // 0.3/0.1 is 2.9999999999999996 in doubles: in decimal the stop is a row, exactly 0.3.
        RangeCase{"StopJustBeyondRounding", "0", "0.3", "0.1", {0.0, 0.1, 0.2, 0.3}},
        // 0.1 + 0.2 is 0.30000000000000004 in doubles; the row is 0.3.
        RangeCase{"TenthsToOne",
                  "0",
                  "1",
                  "0.1",
                  {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
        RangeCase{"StopNotReached", "0", "1", "0.3", {0.0, 0.3, 0.6, 0.9}},
        RangeCase{"Descending", "1", "0", "-0.25", {1.0, 0.75, 0.5, 0.25, 0.0}},
        RangeCase{"NegativeToZero", "-10", "0", "5", {-10.0, -5.0, 0.0}},
        RangeCase{"NegativeTenths", "-0.3", "0", "0.1", {-0.3, -0.2, -0.1, 0.0}},
        RangeCase{"SingleRow", "5", "5", "1", {5.0}},
        RangeCase{"SingleRowAnyStepSign", "5", "5", "-1", {5.0}},
        RangeCase{"PlusSigns", "+1", "+3", "+1", {1.0, 2.0, 3.0}},
        RangeCase{"TrailingZeros", "1.500", "2.000", "0.250", {1.5, 1.75, 2.0}},
        RangeCase{"Exponents", "1e-3", "5E-3", "1e-3", {1e-3, 2e-3, 3e-3, 4e-3, 5e-3}},
        RangeCase{"MixedExponents", "1.5e2", "1.52e+2", "0.5", {150.0, 150.5, 151.0, 151.5, 152.0}},
        RangeCase{"Tiny", "1e-30", "3e-30", "1e-30", {1e-30, 2e-30, 3e-30}},
        // Above 2^53 a row is read from its decimal text, ties to the even double.
        RangeCase{"BeyondExactIntegers",
                  "9007199254740993",
                  "9007199254740995",
                  "1",
                  {9007199254740993.0, 9007199254740994.0, 9007199254740995.0}},
        // More digits than 64-bit integers hold: exact integers of any size.
        RangeCase{"LongMantissas",
                  "0.1234567890123456789012345",
                  "0.1234567890123456789012347",
                  "0.0000000000000000000000001",
                  {0.1234567890123456789012345, 0.1234567890123456789012346,
                   0.1234567890123456789012347}},
        // 1e300 + 1e-300 is nearest to 1e300.
        RangeCase{"FarApartExponents", "1e-300", "3e300", "1e300", {1e-300, 1e300, 2e300}}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(TableInput, LongestRangeEndsOnItsStop) {
    std::string problem;
    const auto values = expandDecimalRange("0", "999999.9", "0.1", problem);
    ASSERT_TRUE(values.has_value()) << problem;
    ASSERT_EQ(values->size(), maxTableRows);
    EXPECT_EQ((*values)[3], 0.3);
    EXPECT_EQ((*values)[1234567], 123456.7);
    EXPECT_EQ(values->back(), 999999.9);
}

struct BadRangeCase {
    const char* name;
    const char* start;
    const char* stop;
    const char* step;
    std::string problem;
};

class BadRange : public testing::TestWithParam<BadRangeCase> {};

TEST_P(BadRange, IsRefused) {
    const BadRangeCase& c = GetParam();
    std::string problem;
    EXPECT_FALSE(expandDecimalRange(c.start, c.stop, c.step, problem).has_value());
    EXPECT_EQ(problem, c.problem);
}

const std::string manyDigits = "0." + std::string(maxRangeDigits + 1, '1');

INSTANTIATE_TEST_SUITE_P(
    TableInput, BadRange,
    testing::Values(
        BadRangeCase{"ZeroStep", "0", "10", "0", "the range step is 0"},
        BadRangeCase{"ZeroStepWithDecimals", "0", "10", "-0.000e5", "the range step is 0"},
        BadRangeCase{"WrongSign", "0", "10", "-1",
                     "the range step has the wrong sign to go from start to stop"},
        BadRangeCase{"WrongSignDown", "10", "0", "1",
                     "the range step has the wrong sign to go from start to stop"},
        BadRangeCase{"OneRowTooMany", "0", "10000000", "1",
                     "the range has more than 10000000 rows"},
        BadRangeCase{"OneTenthTooMany", "0", "1000000", "0.1",
                     "the range has more than 10000000 rows"},
        BadRangeCase{"HugeSpan", "-1e308", "1e308", "1", "the range has more than 10000000 rows"},
        BadRangeCase{"StartNotANumber", "x", "1", "1", "range start: \"x\" is not a number"},
        BadRangeCase{"StopNotFinite", "0", "inf", "1",
                     "range stop: \"inf\" is not a finite number"},
        BadRangeCase{"TooManyDigits", "0", "1", manyDigits.c_str(),
                     "range step: \"" + manyDigits.substr(0, 40) + "...\" has more than " +
                         std::to_string(maxRangeDigits) + " significant digits"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

struct ValuesCase {
    const char* name;
    const char* text;
    const char* input;
    std::vector<double> values;
};

class InputValues : public testing::TestWithParam<ValuesCase> {};

TEST_P(InputValues, AreRead) {
    std::istringstream in(GetParam().input);
    std::string problem;
    const auto values = parseInputValues(GetParam().text, in, problem);
    ASSERT_TRUE(values.has_value()) << problem;
    EXPECT_EQ(*values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    TableInput, InputValues,
    testing::Values(ValuesCase{"OneValue", "10", "", {10.0}},
                    ValuesCase{"List", "1,2.5,10", "", {1.0, 2.5, 10.0}},
                    ValuesCase{"ListWithBlanks", "1, 2", "", {1.0, 2.0}},
                    ValuesCase{"Range", "0:1:0.5", "", {0.0, 0.5, 1.0}},
                    ValuesCase{"NegativeRange", "-1:-2:-0.5", "", {-1.0, -1.5, -2.0}},
                    ValuesCase{"StandardInput", "-", "1\n2.5\n10\n", {1.0, 2.5, 10.0}},
                    ValuesCase{"StandardInputNoLastNewline", "-", "1\n2", {1.0, 2.0}},
                    ValuesCase{"StandardInputBlankLines", "-", "\n1\n \n\t\n2\n\n", {1.0, 2.0}},
                    ValuesCase{"StandardInputCarriageReturns", "-", "1\r\n2\r\n", {1.0, 2.0}},
                    ValuesCase{"ListIgnoresStandardInput", "3", "1\n", {3.0}}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

struct BadValuesCase {
    const char* name;
    const char* text;
    const char* input;
    const char* problem;
};

class RefusedInputValues : public testing::TestWithParam<BadValuesCase> {};

TEST_P(RefusedInputValues, NameTheProblem) {
    std::istringstream in(GetParam().input);
    std::string problem;
    EXPECT_FALSE(parseInputValues(GetParam().text, in, problem).has_value());
    EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    TableInput, RefusedInputValues,
    testing::Values(
        BadValuesCase{"EmptyText", "", "", "empty value in the list \"\""},
        BadValuesCase{"EmptyItem", "1,,2", "", "empty value in the list \"1,,2\""},
        BadValuesCase{"TrailingComma", "1,", "", "empty value in the list \"1,\""},
        BadValuesCase{"BadItem", "1,x", "", "\"x\" is not a number"},
        BadValuesCase{"TwoParts", "0:10", "", "\"0:10\" is not a range start:stop:step"},
        BadValuesCase{"FourParts", "0:10:1:2", "", "\"0:10:1:2\" is not a range start:stop:step"},
        BadValuesCase{"BadStep", "0:10:x", "", "range step: \"x\" is not a number"},
        BadValuesCase{"EmptyStart", ":10:1", "", "range start: empty value"},
        BadValuesCase{"ListAndRange", "1,0:10:1", "", "\"1,0:10:1\" mixes a list and a range"},
        BadValuesCase{"BadLine", "-", "1\n\nabc\n",
                      "line 3 of standard input: \"abc\" is not a number"},
        BadValuesCase{"TwoValuesOnALine", "-", "1 2\n",
                      "line 1 of standard input: \"1 2\" is not a number"},
        BadValuesCase{"NoValues", "-", "\n\n", "standard input holds no values"},
        BadValuesCase{"NothingAtAll", "-", "", "standard input holds no values"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// Standard input of a value and its temperature a line, after a blank, a tab or a comma.
struct RowsCase {
    const char* name;
    const char* text;
    const char* input;
    std::vector<double> values;
    std::vector<double> seconds;
};

class InputRowsRead : public testing::TestWithParam<RowsCase> {};

TEST_P(InputRowsRead, GiveEachValueItsSecond) {
    std::istringstream in(GetParam().input);
    std::string problem;
    const auto rows = parseInputRows(GetParam().text, in, problem);
    ASSERT_TRUE(rows.has_value()) << problem;
    EXPECT_EQ(rows->values, GetParam().values);
    EXPECT_EQ(rows->seconds, GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    TableInput, InputRowsRead,
    testing::Values(
        RowsCase{"OneColumn", "-", "1\n2.5\n", {1.0, 2.5}, {}},
        RowsCase{"TwoColumns", "-", "60.12 1500\n59.8 2000\n", {60.12, 59.8}, {1500.0, 2000.0}},
        RowsCase{"TabsCommasAndBlankLines",
                 "-",
                 "\n1\t300\r\n\n2, 400\n  3  500  \n",
                 {1.0, 2.0, 3.0},
                 {300.0, 400.0, 500.0}},
        RowsCase{"ListHasNoSeconds", "1,2", "1 300\n", {1.0, 2.0}, {}},
        RowsCase{"RangeHasNoSeconds", "1:2:1", "", {1.0, 2.0}, {}}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

class RefusedInputRows : public testing::TestWithParam<BadValuesCase> {};

TEST_P(RefusedInputRows, NameTheProblem) {
    std::istringstream in(GetParam().input);
    std::string problem;
    EXPECT_FALSE(parseInputRows(GetParam().text, in, problem).has_value());
    EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    TableInput, RefusedInputRows,
    testing::Values(
        BadValuesCase{"ThreeValues", "-", "1 2 3\n",
                      "line 1 of standard input: holds 3 values, at most 2 (a value and its "
                      "temperature)"},
        BadValuesCase{"SecondMissing", "-", "1 300\n\n2\n",
                      "line 3 of standard input: holds 1 value where the first line holds 2"},
        BadValuesCase{"SecondWhereFirstHadNone", "-", "1\n2 300\n",
                      "line 2 of standard input: holds 2 values where the first line holds 1"},
        BadValuesCase{"BadSecond", "-", "1 hot\n",
                      "line 1 of standard input: \"hot\" is not a number"},
        BadValuesCase{"NoValues", "-", " \n", "standard input holds no values"},
        BadValuesCase{"BadList", "1,,2", "", "empty value in the list \"1,,2\""}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

} // namespace
} // namespace isoberg
