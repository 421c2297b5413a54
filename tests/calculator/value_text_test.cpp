/*
 * Pins down how numbers become text in a fixed width and how typed text becomes a number. Tables
 * of cases drive formatValue and readNumber, and each table covers one rule, such as rounding,
 * narrow widths, separators or overflow. referenceFormat works out the display rule a second time
 * with std::to_chars, and a random sweep compares formatValue with it. For reading, the cases
 * check both the returned flag and what is left in the variable, because the two vary
 * independently. showValue is checked through a loaded dialog record.
 */
#include "calculator/value_text.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace isoberg {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Inside this namespace the name hides the C library function nan.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
    double value;
    int width;
    std::string text; // exactly `width` characters
};

// The comparison includes trailing blanks, which formatValue keeps as padding and showValue drops.
class FormatValue : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValue, GivesTheTextOfExactlyTheWidth) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatValue(c.value, c.width), c.text) << c.value << " at " << c.width;
}

// The digits before the point, the point and a minus sign take their places first, and decimals
// fill the rest. At width 7, 4.0 gets five decimals and -1.5 gets four. 999999.5 is a tie that
// rounds to 1000000, which needs eight places with its point, so asterisks appear.
INSTANTIATE_TEST_SUITE_P(
    DefaultPrecision, FormatValue,
    ::testing::Values(FormatCase{10.0, 7, "10.0000"}, FormatCase{100.0, 7, "100.000"},
                      FormatCase{4.0, 7, "4.00000"}, FormatCase{-1.5, 7, "-1.5000"},
                      FormatCase{1234567.0, 7, "*******"},
                      FormatCase{-0.038888888359069826, 7, "-0.0389"},
                      FormatCase{0.0, 7, "0.00000"}, FormatCase{-0.0, 7, "0.00000"},
                      FormatCase{-0.00001, 7, "0.0000 "}, FormatCase{999999.4, 7, "999999."},
                      FormatCase{999999.5, 7, "*******"}, FormatCase{-99999.0, 7, "-99999."},
                      FormatCase{-999999.0, 7, "*******"}));

// One place less costs exactly one decimal compared with the same values at width 7.
INSTANTIATE_TEST_SUITE_P(FirstParameterWidth, FormatValue,
                         ::testing::Values(FormatCase{10.0, 6, "10.000"},
                                           FormatCase{100.0, 6, "100.00"},
                                           FormatCase{4.0, 6, "4.0000"}));

// 0.125 and 0.375 are exact in binary, so at two decimals they are true ties and go to the even
// digits 0.12 and 0.38. The stored 0.05 lies slightly above its decimal value and rounds up, while
// 0.35 lies slightly below and rounds down. -0.5 rounds to zero, loses its sign and gets a blank
// in the freed place.
INSTANTIATE_TEST_SUITE_P(TiesGoToEven, FormatValue,
                         ::testing::Values(FormatCase{0.5, 2, "0."}, FormatCase{1.5, 2, "2."},
                                           FormatCase{2.5, 2, "2."}, FormatCase{0.125, 4, "0.12"},
                                           FormatCase{0.375, 4, "0.38"},
                                           // 0.05 and 0.35 are not ties once held in binary.
                                           FormatCase{0.05, 3, "0.1"}, FormatCase{0.35, 3, "0.3"},
                                           FormatCase{0.25, 3, "0.2"}, FormatCase{-0.5, 3, "0. "}));

// A number needs at least a digit and its point, so width 1 gives an asterisk for everything. The
// place for a minus sign is reserved before rounding: -0.1 at width 2 shows asterisks although
// "0." would fit. 0.99999 at width 4 rounds to 1.00 without growing, since the zero before the
// point already took a place.
INSTANTIATE_TEST_SUITE_P(NarrowWidths, FormatValue,
                         ::testing::Values(FormatCase{9.5, 2, "**"}, FormatCase{0.0, 1, "*"},
                                           FormatCase{5.0, 1, "*"}, FormatCase{-1.0, 1, "*"},
                                           FormatCase{nan, 1, "*"}, FormatCase{inf, 1, "*"},
                                           FormatCase{-0.1, 2, "**"}, FormatCase{-5.0, 2, "**"},
                                           FormatCase{1.0, 2, "1."}, FormatCase{-1.0, 3, "-1."},
                                           FormatCase{123.0, 4, "123."},
                                           FormatCase{0.99999, 4, "1.00"},
                                           FormatCase{-9.9999, 7, "-9.9999"},
                                           FormatCase{1.0, 0, ""}, FormatCase{1.0, -3, ""}));

// Rounding that carries into one more digit before the point writes the rounded value with one
// decimal fewer, which fills the same width; only a value that does not fit even without
// decimals shows asterisks.
INSTANTIATE_TEST_SUITE_P(
    CarryIntoOneMoreDigit, FormatValue,
    ::testing::Values(FormatCase{9.99999999, 7, "10.0000"}, FormatCase{9.999, 4, "10.0"},
                      FormatCase{9.5, 2, "**"}, FormatCase{9.96, 3, "10."},
                      FormatCase{99.5, 3, "***"}, FormatCase{-9.9999, 6, "-10.00"},
                      FormatCase{-9.96, 4, "-10."}, FormatCase{-9.5, 3, "***"},
                      // The volume at P = 0 after typing V0 = 1000: the search gives one ulp
                      // below it.
                      FormatCase{999.9999999999999, 7, "1000.00"},
                      // V at P = 1e-7 from V0 = 10, and K at a tiny tension from K0 = 10.
                      FormatCase{9.9999999, 7, "10.0000"}, FormatCase{9.999999996, 7, "10.0000"},
                      FormatCase{99999.99, 7, "100000."}, FormatCase{999999.9, 7, "*******"},
                      FormatCase{0.99999999, 7, "1.00000"}, FormatCase{-0.99999999, 7, "-1.0000"},
                      FormatCase{9.99999999, 8, "10.00000"}, FormatCase{9.99999999, 2, "**"},
                      FormatCase{9.99999999, 3, "10."}));

// These words are never cut short: NaN and Inf need three places and -Inf needs four, otherwise
// asterisks fill the width. NaN shows no sign, even when negated.
INSTANTIATE_TEST_SUITE_P(NotFinite, FormatValue,
                         ::testing::Values(FormatCase{nan, 2, "**"}, FormatCase{nan, 3, "NaN"},
                                           FormatCase{nan, 7, "NaN    "},
                                           FormatCase{-nan, 7, "NaN    "}, FormatCase{inf, 2, "**"},
                                           FormatCase{inf, 3, "Inf"}, FormatCase{inf, 7, "Inf    "},
                                           FormatCase{-inf, 3, "***"}, FormatCase{-inf, 4, "-Inf"},
                                           FormatCase{-inf, 8, "-Inf    "}));

// The width is not limited to the digits a double can distinguish: 0.1 at width 22 shows 20
// decimals of its exact binary value. 1e15 at width 20 uses 16 digits, the point and three
// decimals. Tiny values show as zero, and -1e-300 loses its sign and ends with a blank.
INSTANTIATE_TEST_SUITE_P(
    Extremes, FormatValue,
    ::testing::Values(FormatCase{1e300, 8, "********"}, FormatCase{1e-300, 8, "0.000000"},
                      FormatCase{-1e-300, 8, "0.00000 "}, FormatCase{5e-324, 8, "0.000000"},
                      FormatCase{std::numeric_limits<double>::max(), 8, "********"},
                      FormatCase{1e15, 20, "1000000000000000.000"},
                      FormatCase{0.1, 22, "0.10000000000000000555"},
                      FormatCase{-2.0, 8, "-2.00000"}));

// The display rule step by step, with the standard library's exact fixed-point conversion.
std::string referenceFormat(double x, int n) {
    if (n < 1) {
        return "";
    }
    // Asterisks fill the whole width, so the early returns below need no padding.
    std::string asterisks(static_cast<std::size_t>(n), '*');
    std::string text;
    if (std::isnan(x)) {
        text = n >= 3 ? "NaN" : asterisks;
    } else if (std::isinf(x)) {
        text = x > 0 ? "Inf" : "-Inf";
        if (static_cast<int>(text.size()) > n) {
            text = asterisks;
        }
    } else {
        // k is the number of digits before the point. Below 1 the leading zero counts as one. For
        // 100.0 the loop sees 100, 10 and 1, which makes k = 3.
        int k = 1;
        if (std::fabs(x) >= 1.0) {
            k = 0;
            for (double q = std::fabs(x); q >= 1.0; q /= 10.0) {
                ++k;
            }
        }
        // d is the number of decimals left after the digits, the point and a minus sign: for -1.5
        // at width 7 it is 7 - 1 - 1 - 1 = 4.
        const int d = n - k - 1 - (x < 0.0 ? 1 : 0);
        if (d < 0) {
            return asterisks;
        }
        // The largest double has 309 digits before the point, so 400 leaves room for these, the
        // sign and the point, with d added for the decimals.
        std::vector<char> buffer(400 + static_cast<std::size_t>(d));
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                          std::chars_format::fixed, d);
        text.assign(buffer.data(), result.ptr);
        // std::to_chars writes no point at precision 0, but the display always has one: 123.0 at
        // width 4 is "123.".
        if (d == 0) {
            text += '.';
        }
        // A carry into one more digit: one decimal fewer.
        if (static_cast<int>(text.size()) > n && d > 0) {
            // Converts x again instead of shortening the rounded text, so the value is rounded
            // only once. 9.999 at width 4 first gives "10.00", which is too long, and then "10.0".
            const auto fewer = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                             std::chars_format::fixed, d - 1);
            text.assign(buffer.data(), fewer.ptr);
            // With d = 1 the second conversion has no decimals and needs its point added: 9.96 at
            // width 3 goes from "10.0" to "10" and then "10.".
            if (d == 1) {
                text += '.';
            }
        }
        // Reached with a text still too long when there was no decimal to give up: 9.5 at width 2
        // becomes "10.", so "**" is shown.
        if (static_cast<int>(text.size()) > n) {
            return asterisks;
        }
        // A negative value that rounded to zero loses its sign, but only after the sign has
        // counted towards the width. -0.00001 at width 7 goes from "-0.0000" to "0.0000", and the
        // resize below adds one blank.
        if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
            text.erase(0, 1);
        }
    }
    text.resize(static_cast<std::size_t>(n), ' ');
    return text;
}

TEST(FormatValue, AgreesWithTheExactConversionEverywhere) {
    std::mt19937_64 rng(11);
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t bits = rng();
        double raw = 0.0;
        // Random bits cover the whole exponent range and can also give infinities and NaN.
        std::memcpy(&raw, &bits, sizeof raw);
        values.push_back(raw);
        const double unit = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
        // Magnitudes here stay below 2^99, so many of the values fit within the widths tried.
        values.push_back(std::ldexp(unit, static_cast<int>(rng() % 200) - 100));
        // Decimal fractions and exact binary ties at every scale.
        const auto j = static_cast<int>(rng() % 12);
        values.push_back(static_cast<double>(rng() % 2000000) / std::pow(10.0, j));
        // An odd number divided by 2^s has exactly s decimals, the last being 5, so it is a tie
        // when one decimal fewer is shown. 1/8 = 0.125 is such a tie at two decimals.
        values.push_back(std::ldexp(static_cast<double>(2 * (rng() % 100000) + 1),
                                    -static_cast<int>(rng() % 30)));
    }
    // Around every power of ten the digit count changes, an ulp or two off by the divisions.
    for (double power = 1.0; power < 1e30; power *= 10.0) {
        double below = power;
        double above = power;
        // The first step adds the power itself on both sides, and the next three move one
        // representable value further away each time.
        for (int step = 0; step < 4; ++step) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, HUGE_VAL);
        }
    }
    for (double value : values) {
        for (int width = 1; width <= 30; ++width) {
            ASSERT_EQ(formatValue(value, width), referenceFormat(value, width))
                << value << " at " << width;
            // The negated value has one place less for decimals, so it rounds at a different digit
            // than the positive one.
            ASSERT_EQ(formatValue(-value, width), referenceFormat(-value, width))
                << -value << " at " << width;
        }
    }
}

// formatValue gives "0.0000 " for the first value and five trailing blanks for NaN at width 8. The
// box must hold neither. The dialog is loaded first because showValue writes into one of its
// controls.
TEST(ShowValue, WritesTheTextWithoutTrailingBlanks) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    showValue(-0.00001, 7, dialog, IDC_VOLUME);
    EXPECT_EQ(getControlText(dialog, IDC_VOLUME), "0.0000");
    showValue(nan, 8, dialog, IDC_VOLUME);
    EXPECT_EQ(getControlText(dialog, IDC_VOLUME), "NaN");
    showValue(9.19019, 7, dialog, IDC_VOLUME);
    EXPECT_EQ(getControlText(dialog, IDC_VOLUME), "9.19019");
}

// nullopt: the variable keeps its value (a null entry, or false without a value).
struct ReadCase {
    std::string text;
    // Independent of value: "," returns true and stores nothing, while "1e999" returns false and
    // stores infinity.
    bool result;
    std::optional<double> value;
};

class ReadNumber : public ::testing::TestWithParam<ReadCase> {};

// Put into the variable before each read. No case expects 42, so finding it afterwards means
// nothing was stored.
constexpr double untouched = 42.0;

TEST_P(ReadNumber, FollowsTheFreeFormatRule) {
    const ReadCase& c = GetParam();
    double variable = untouched;
    EXPECT_EQ(readNumber(c.text, variable), c.result) << '"' << c.text << '"';
    const double expected = c.value.value_or(untouched);
    EXPECT_EQ(variable, expected) << '"' << c.text << '"';
    // -0.0 equals 0.0 in the comparison above, so the sign is compared separately for cases such
    // as "-0" and "-1e-999".
    EXPECT_EQ(std::signbit(variable), std::signbit(expected)) << '"' << c.text << '"';
}

// The exponent letter may be e, d or q in either case, or be left out when a sign follows the
// digits: "1.5-3" is 1.5 times 10^-3, or 0.0015, and "1+2" is 100. A letter with nothing after it
// counts as exponent 0, so "2e" is 2.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadNumber,
    ::testing::Values(ReadCase{"  -1.25E+2  ", true, -125.0}, ReadCase{"-1.25d2", true, -125.0},
                      ReadCase{"-125", true, -125.0}, ReadCase{"-1.25Q2", true, -125.0},
                      ReadCase{"-1.25e2", true, -125.0}, ReadCase{"\t \t7", true, 7.0},
                      ReadCase{"+5", true, 5.0}, ReadCase{"5.", true, 5.0},
                      ReadCase{".5", true, 0.5}, ReadCase{"-.5", true, -0.5},
                      ReadCase{"0.1", true, 0.1}, ReadCase{"0000000000000000001", true, 1.0},
                      ReadCase{"-0", true, -0.0}, ReadCase{"10", true, 10.0},
                      ReadCase{"1.5-3", true, 0.0015}, ReadCase{"1+2", true, 100.0},
                      ReadCase{"2e", true, 2.0}, ReadCase{"2D", true, 2.0},
                      ReadCase{"1d-1", true, 0.1}, ReadCase{"1E+02", true, 100.0}));

// Reading stops at the first separator and ignores the rest, which is why "1,5" gives 1 and not
// 1.5. The asterisk in "2.5*" merely ends the number, whereas after a whole number, as in "3*", it
// marks a repeat count.
INSTANTIATE_TEST_SUITE_P(Separators, ReadNumber,
                         ::testing::Values(ReadCase{"1,2", true, 1.0}, ReadCase{"1,5", true, 1.0},
                                           ReadCase{"1 5", true, 1.0}, ReadCase{"1\t5", true, 1.0},
                                           ReadCase{"1/2", true, 1.0}, ReadCase{"1)", true, 1.0},
                                           ReadCase{"2.5*", true, 2.5},
                                           ReadCase{"1.5 garbage", true, 1.5}));

// A null entry succeeds but leaves the variable alone. A repeat count takes its value only from
// what directly follows the asterisk: "3*2.5" gives 2.5, while the blank in "3* 5" makes it a null
// entry.
INSTANTIATE_TEST_SUITE_P(
    NullEntries, ReadNumber,
    ::testing::Values(ReadCase{",", true, std::nullopt}, ReadCase{"/", true, std::nullopt},
                      ReadCase{"  ,5", true, std::nullopt}, ReadCase{"/7", true, std::nullopt},
                      ReadCase{"3*", true, std::nullopt}, ReadCase{"3* 5", true, std::nullopt},
                      ReadCase{"3*\t", true, std::nullopt}, ReadCase{"3*2.5", true, 2.5},
                      ReadCase{"12*-4", true, -4.0}));

// Only the first letter after an optional point decides, so "trash" reads as true. True is stored
// as -1 and false as 0.
INSTANTIATE_TEST_SUITE_P(Logicals, ReadNumber,
                         ::testing::Values(ReadCase{"t", true, -1.0}, ReadCase{"T", true, -1.0},
                                           ReadCase{"true", true, -1.0},
                                           ReadCase{".T.", true, -1.0}, ReadCase{".t", true, -1.0},
                                           ReadCase{"  trash", true, -1.0},
                                           ReadCase{"f", true, 0.0}, ReadCase{"F", true, 0.0},
                                           ReadCase{"false", true, 0.0}, ReadCase{".F.", true, 0.0},
                                           ReadCase{".f", true, 0.0}));

// The first number is the result, but both must be readable and the closing parenthesis present
// before it counts: "(3,4" leaves the variable untouched although the 3 was already complete. Text
// after the parenthesis is ignored. Overflow in the first number still stores infinity, as it does
// outside a pair.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ReadNumber,
    ::testing::Values(ReadCase{"(3,4)", true, 3.0}, ReadCase{"( 3 , 4 )", true, 3.0},
                      ReadCase{"(-1.5e1,2)xyz", true, -15.0}, ReadCase{"(3)", false, std::nullopt},
                      ReadCase{"(3,)", false, std::nullopt}, ReadCase{"(,4)", false, std::nullopt},
                      ReadCase{"(3,4", false, std::nullopt}, ReadCase{"(x,4)", false, std::nullopt},
                      ReadCase{"(3,y)", false, std::nullopt}, ReadCase{"(", false, std::nullopt},
                      ReadCase{"(3 4)", false, std::nullopt},
                      ReadCase{"(3,4,5)", false, std::nullopt}, ReadCase{"(1e999,1)", false, inf}));

// A refused text leaves the variable as it was. "NaN" and "Inf" are refused too, although
// formatValue writes them. An exponent sign needs digits, so "1e-" fails where "2e" is accepted. A
// newline is not a blank here. The last case succeeds because reading ends at the comma, before
// the stray letter.
INSTANTIATE_TEST_SUITE_P(
    NotNumbers, ReadNumber,
    ::testing::Values(ReadCase{"", false, std::nullopt}, ReadCase{"   ", false, std::nullopt},
                      ReadCase{"\t", false, std::nullopt}, ReadCase{"1x", false, std::nullopt},
                      ReadCase{"NaN", false, std::nullopt}, ReadCase{"nan", false, std::nullopt},
                      ReadCase{"Inf", false, std::nullopt}, ReadCase{"inf", false, std::nullopt},
                      ReadCase{".", false, std::nullopt}, ReadCase{"-", false, std::nullopt},
                      ReadCase{"+", false, std::nullopt}, ReadCase{"1e-", false, std::nullopt},
                      ReadCase{"1e+", false, std::nullopt}, ReadCase{"1-", false, std::nullopt},
                      ReadCase{"1.2.3", false, std::nullopt},
                      ReadCase{"1e2e3", false, std::nullopt}, ReadCase{"1ee2", false, std::nullopt},
                      ReadCase{"+-1", false, std::nullopt}, ReadCase{"--1", false, std::nullopt},
                      ReadCase{"1e+-2", false, std::nullopt}, ReadCase{"e5", false, std::nullopt},
                      ReadCase{".e5", false, std::nullopt}, ReadCase{"0x10", false, std::nullopt},
                      ReadCase{"\"5\"", false, std::nullopt}, ReadCase{"'5'", false, std::nullopt},
                      ReadCase{")5", false, std::nullopt}, ReadCase{"*5", false, std::nullopt},
                      ReadCase{"3**", false, std::nullopt}, ReadCase{"3*x", false, std::nullopt},
                      ReadCase{"1\n", false, std::nullopt},
                      ReadCase{"\xd9\xa3", false, std::nullopt}, ReadCase{"1,5e", true, 1.0}));

// Overflow returns false and stores a signed infinity, while underflow returns true and stores a
// signed zero. "2e-324" is less than half the smallest double and becomes 0. The range is judged
// on the whole number, not on the exponent alone: 400 zeros after the point put the 1 at 10^-401,
// and e700 brings it back to 1e299.
INSTANTIATE_TEST_SUITE_P(
    Range, ReadNumber,
    ::testing::Values(ReadCase{"1e999", false, inf}, ReadCase{"-1e999", false, -inf},
                      ReadCase{"1.8e308", false, inf},
                      ReadCase{"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
                      ReadCase{"1e99999999999999999999999", false, inf},
                      ReadCase{"1e-999", true, 0.0}, ReadCase{"-1e-999", true, -0.0},
                      ReadCase{"1e-99999999999999999999", true, 0.0},
                      ReadCase{"1e-310", true, 1e-310}, ReadCase{"4.9e-324", true, 5e-324},
                      ReadCase{"2e-324", true, 0.0}, ReadCase{"0e999999", true, 0.0},
                      ReadCase{"0." + std::string(400, '0') + "1e700", true, 1e299},
                      ReadCase{"0." + std::string(400, '0') + "1e400", true, 0.1},
                      ReadCase{"1" + std::string(400, '0') + "e-300", true, 1e100},
                      ReadCase{"1" + std::string(310, '0'), false, inf},
                      ReadCase{"0." + std::string(400, '0') + "1", true, 0.0}));

// There is no optional value here: a case that expects nothing stored gives 42, the starting value
// in the test.
struct ReadFloatCase {
    std::string text;
    bool result;
    float value;
};

class ReadNumberIntoFloat : public ::testing::TestWithParam<ReadFloatCase> {};

TEST_P(ReadNumberIntoFloat, RoundsOnceToSinglePrecision) {
    const ReadFloatCase& c = GetParam();
    float variable = 42.0f;
    EXPECT_EQ(readNumber(c.text, variable), c.result) << c.text;
    EXPECT_EQ(variable, c.value) << c.text;
}

// "1e39" fits a double but exceeds the largest float, so it is refused with infinity. The digits
// of the last case lie just above the midpoint between 1 and the next float. A double would drop
// the final 1, leaving an exact tie that rounds to 1.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberIntoFloat,
    ::testing::Values(ReadFloatCase{"7.9", true, 7.9f}, ReadFloatCase{"-0.5", true, -0.5f},
                      ReadFloatCase{"1000000000000", true, 1e12f},
                      ReadFloatCase{"3.4e38", true, 3.4e38f},
                      ReadFloatCase{"1e39", false, std::numeric_limits<float>::infinity()},
                      ReadFloatCase{"1e-50", true, 0.0f}, ReadFloatCase{",", true, 42.0f},
                      ReadFloatCase{"x", false, 42.0f},
                      // Rounded straight to single precision, not through a double.
                      ReadFloatCase{"1.00000005960464477539062500001", true, 1.00000012f}));

// The short form differs by about one part in 10^21, far less than a double can resolve, so both
// texts must give the same double.
TEST(ReadNumber, LongTextsOfDigitsReadLikeTheirShortForm) {
    double many = 0.0;
    ASSERT_TRUE(readNumber(std::string(300, '1'), many));
    double few = 0.0;
    ASSERT_TRUE(readNumber("1.11111111111111111111e299", few));
    EXPECT_EQ(many, few);
}

} // namespace
} // namespace isoberg
