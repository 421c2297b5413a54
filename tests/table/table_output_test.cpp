#include "support/print_case.h"
#include "table_output.h"

#include <gtest/gtest.h>

#include <ostream>

#include <charconv>
#include <cmath>
#include <limits>

namespace isoberg {
namespace {

using test::PrintTo;

constexpr double infinity = std::numeric_limits<double>::infinity();

struct FormatCase {
    const char* name;
    double x;
    int digits;
    const char* text;
};

class NumberFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, GivesTheText) {
    EXPECT_EQ(formatShortestOrSignificant(GetParam().x, GetParam().digits).view(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    TableOutput, NumberFormat,
    testing::Values(FormatCase{"ShortestInteger", 100.0, 0, "100"},
                    FormatCase{"ShortestTenth", 0.1, 0, "0.1"},
                    FormatCase{"ShortestSum", 0.1 + 0.2, 0, "0.30000000000000004"},
                    FormatCase{"ShortestSmall", 1e-05, 0, "1e-05"},
                    FormatCase{"ShortestNegativeZero", -0.0, 0, "-0"},
                    FormatCase{"DigitsKeepTrailingZeros", 100.0, 6, "100.000"},
                    FormatCase{"DigitsOfZero", 0.0, 3, "0.00"},
                    FormatCase{"DigitsRoundUp", 9.190194525163582, 6, "9.19019"},
                    FormatCase{"DigitsCarryIntoNewDigit", 9.99999951, 7, "10.00000"},
                    FormatCase{"DigitsSmallFixed", 0.000123456, 3, "0.000123"},
                    FormatCase{"DigitsSmallScientific", 0.0000123456, 3, "1.23e-05"},
                    FormatCase{"DigitsLargeScientific", 123456.0, 3, "1.23e+05"},
                    FormatCase{"DigitsAsManyAsTheInteger", 123456.0, 6, "123456"},
                    FormatCase{"DigitsNegative", -1.5, 4, "-1.500"},
                    // 0.125 is exact in binary: the tie goes to the even digit.
                    FormatCase{"DigitsTieToEven", 0.125, 2, "0.12"},
                    FormatCase{"DigitsOne", 2.5, 1, "2"},
                    FormatCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
                    FormatCase{"NegativeNaN", -std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
                    FormatCase{"NaNWithDigits", std::numeric_limits<double>::quiet_NaN(), 5, "nan"},
                    FormatCase{"Infinity", infinity, 0, "inf"},
                    FormatCase{"NegativeInfinityWithDigits", -infinity, 5, "-inf"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

double readBack(const NumberText& text) {
    double value = 0.0;
    std::from_chars(text.chars.data(), text.chars.data() + text.size, value);
    return value;
}

TEST(TableOutput, ShortestTextAndSeventeenDigitsReadBackExactly) {
    const double values[] = {9.190194525163582,
                             1.0 / 3.0,
                             -0.038888888359069826,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::min(),
                             6.02214076e23,
                             123456789.0};
    for (const double x : values) {
        EXPECT_EQ(readBack(formatShortestOrSignificant(x, 0)), x)
            << formatShortestOrSignificant(x, 0).view();
        EXPECT_EQ(readBack(formatShortestOrSignificant(x, maxDigits)), x)
            << formatShortestOrSignificant(x, maxDigits).view();
    }
}

TEST(TableOutput, DigitsAreSignificantDigits) {
    for (int digits = minDigits; digits <= maxDigits; ++digits) {
        for (const double x : {0.0123456789012345678, 3.14159265358979, 98765.4321987654}) {
            const std::string text(formatShortestOrSignificant(x, digits).view());
            std::size_t count = 0;
            bool leading = true;
            for (const char c : text.substr(0, text.find('e'))) {
                if (c >= '1' && c <= '9') {
                    leading = false;
                }
                if (c >= '0' && c <= '9' && !leading) {
                    ++count;
                }
            }
            EXPECT_EQ(count, static_cast<std::size_t>(digits)) << text;
            EXPECT_NEAR(readBack(formatShortestOrSignificant(x, digits)), x,
                        std::abs(x) * std::pow(10.0, 1 - digits));
        }
    }
}

} // namespace
} // namespace isoberg
