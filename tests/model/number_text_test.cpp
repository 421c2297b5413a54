#include "model/number_text.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace isoberg {
namespace {

using test::PrintTo;

constexpr double infinity = std::numeric_limits<double>::infinity();

struct NumberCase {
    const char* name;
    const char* text;
    double value;
};

class AcceptedNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(AcceptedNumber, ReadsTheValue) {
    const Result<double> value = numberFromText(GetParam().text);
    ASSERT_TRUE(value.ok()) << value.problem().text;
    EXPECT_EQ(*value, GetParam().value);
    EXPECT_EQ(parseNumber(GetParam().text), GetParam().value);
}

// Numbers as typed, and as copied from papers and PDFs: the typesetter's minus sign, no-break,
// thin and narrow no-break spaces between digit groups and around the number, zero-width
// characters anywhere.
INSTANTIATE_TEST_SUITE_P(
    NumberText, AcceptedNumber,
    testing::Values(NumberCase{"Integer", "10", 10.0}, NumberCase{"Negative", "-1.5", -1.5},
                    NumberCase{"PlusSign", "+2", 2.0}, NumberCase{"Exponent", "2.5e3", 2500.0},
                    NumberCase{"NegativeExponent", "1E-2", 0.01},
                    NumberCase{"LeadingPoint", ".5", 0.5}, NumberCase{"TrailingPoint", "5.", 5.0},
                    NumberCase{"BlanksAround", " \t7 ", 7.0},
                    NumberCase{"NearestDouble", "0.1", 0.1},
                    NumberCase{"UnicodeMinus", "\u22124.5", -4.5},
                    NumberCase{"UnicodeMinusInExponent", "3e\u22124", 3e-4},
                    NumberCase{"NoBreakSpaceGroups", "1\u00a0000", 1000.0},
                    NumberCase{"ThinSpaceGroups", "12\u2009345.678\u20099", 12345.6789},
                    NumberCase{"NarrowNoBreakSpaceGroups", "1\u202f000\u202f000", 1e6},
                    NumberCase{"FigureSpaceGroups", "2\u2007500", 2500.0},
                    NumberCase{"NoBreakSpacesAround", "\u00a047.427\u00a0", 47.427},
                    NumberCase{"ThinSpaceBeforeMinus", "\u2009\u22122", -2.0},
                    NumberCase{"ZeroWidthSpaceInside", "74.\u200b698", 74.698},
                    NumberCase{"ByteOrderMarkBefore", "\ufeff160.2", 160.2}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

struct RejectedCase {
    const char* name;
    const char* text;
    const char* problem;
};

class RejectedNumber : public testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedNumber, NamesTheProblem) {
    const Result<double> value = numberFromText(GetParam().text);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.problem().text, GetParam().problem);
    EXPECT_FALSE(parseNumber(GetParam().text).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    NumberText, RejectedNumber,
    testing::Values(RejectedCase{"Empty", "", "empty value"},
                    RejectedCase{"Blanks", "  ", "empty value"},
                    RejectedCase{"OnlyNoBreakSpace", "\u00a0", "empty value"},
                    RejectedCase{"Word", "ten", "\"ten\" is not a number"},
                    RejectedCase{"TrailingJunk", "1x", "\"1x\" is not a number"},
                    RejectedCase{"TwoSigns", "+-1", "\"+-1\" is not a number"},
                    RejectedCase{"Hexadecimal", "0x10", "\"0x10\" is not a number"},
                    RejectedCase{"DecimalComma", "1,5", "\"1,5\" is not a number"},
                    RejectedCase{"FortranExponent", "1d5", "\"1d5\" is not a number"},
                    RejectedCase{"Infinity", "inf", "\"inf\" is not a finite number"},
                    RejectedCase{"NotANumber", "nan", "\"nan\" is not a finite number"},
                    RejectedCase{"Overflow", "1e999",
                                 "\"1e999\" is out of the range of 64-bit numbers"},
                    RejectedCase{"ControlCharacter", "1\x01", "\"1?\" is not a number"},
                    // A plain space is a separator of cells and options, never a digit group.
                    RejectedCase{"AsciiSpaceGroups", "1 000", "\"1 000\" is not a number"},
                    // A group space belongs between digits only.
                    RejectedCase{"GroupSpaceAfterSign", "-\u00a01", "\"-\u00a01\" is not a number"},
                    RejectedCase{"EnDashIsNoMinus", "\u20134.5", "\"\u20134.5\" is not a number"},
                    RejectedCase{"BrokenUtf8", "1\xe2\x88", "\"1\xe2\x88\" is not a number"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(NumberText, LongTextsAreCutInMessages) {
    const Result<double> value = numberFromText(std::string(100, 'x'));
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.problem().text, "\"" + std::string(40, 'x') + "...\" is not a number");
}

TEST(NumberText, PlainTextIsTheAsciiNumber) {
    EXPECT_EQ(plainNumberText("\u22121\u202f234.5e\u22123"), "-1234.5e-3");
    EXPECT_EQ(plainNumberText(" \u00a0+7\u200b "), "+7");
    EXPECT_FALSE(plainNumberText("1\u00b05").has_value()); // a degree sign is no part of it
}

struct FormatCase {
    const char* name;
    double x;
    int digits;
    const char* text;
};

class SignificantText : public testing::TestWithParam<FormatCase> {};

TEST_P(SignificantText, GivesTheText) {
    EXPECT_EQ(significantText(GetParam().x, GetParam().digits).view(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    NumberText, SignificantText,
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

double readBack(std::string_view text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST(NumberText, ShortestTextAndSeventeenDigitsReadBackExactly) {
    const double values[] = {9.190194525163582,
                             1.0 / 3.0,
                             -0.038888888359069826,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::min(),
                             6.02214076e23,
                             123456789.0};
    for (const double x : values) {
        EXPECT_EQ(readBack(shortestText(x)), x) << shortestText(x);
        EXPECT_EQ(readBack(significantText(x, 17).view()), x) << significantText(x, 17).view();
        EXPECT_EQ(parseNumber(shortestText(x)), x);
    }
}

TEST(NumberText, DigitsAreSignificantDigits) {
    for (int digits = 1; digits <= 17; ++digits) {
        for (const double x : {0.0123456789012345678, 3.14159265358979, 98765.4321987654}) {
            const std::string text(significantText(x, digits).view());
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
            EXPECT_NEAR(readBack(text), x, std::abs(x) * std::pow(10.0, 1 - digits));
        }
    }
}

TEST(NumberText, RoundedAndFixedTexts) {
    EXPECT_EQ(roundedText(164.0412345, 6), "164.041");
    EXPECT_EQ(roundedText(1.2e-7, 6), "1.2e-07");
    EXPECT_EQ(roundedText(std::numeric_limits<double>::quiet_NaN(), 6), "nan");
    EXPECT_EQ(fixedText(2.5, 3), "2.500");
    EXPECT_EQ(fixedText(-infinity, 3), "-inf");
}

TEST(NumberText, QuotingTrimmingAndCase) {
    EXPECT_EQ(quotedText("a\tb"), "\"a?b\"");
    EXPECT_EQ(trimmed(" \t\r x y \f"), "x y");
    EXPECT_TRUE(equalsIgnoringCase("Birch-Murnaghan", "birch-MURNAGHAN"));
    EXPECT_FALSE(equalsIgnoringCase("bm", "bm3"));
}

} // namespace
} // namespace isoberg
