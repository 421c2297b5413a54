#include "calculator/value_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace isoberg {

namespace {

// Digits before the point, counted as the display has always counted them: by dividing by
// ten until the quotient drops below one. Infinities never get here.
int divisionCount(double magnitude) {
    int count = 0;
    for (double quotient = magnitude; quotient >= 1.0; quotient /= 10.0) {
        ++count;
    }
    return count;
}

// Below 10^22 the count equals the digits before the point: the powers of ten are exact
// there and no quotient rounds across one (the division is monotone, so checking the powers
// and their neighbours settles it). Larger values are counted by dividing.
constexpr std::array<double, 23> powersOfTenUpTo22 = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

int integerDigits(double value) {
    const double magnitude = std::fabs(value);
    if (std::isnan(value) || magnitude < 1.0) {
        return 1;
    }
    if (magnitude >= powersOfTenUpTo22.back()) {
        return divisionCount(magnitude);
    }
    int digits = 1;
    while (magnitude >= powersOfTenUpTo22[static_cast<std::size_t>(digits)]) {
        ++digits;
    }
    return digits;
}

// A text that starts in the first character of a field of `width`: the blanks go at the end.
std::string leftInField(std::string_view text, int width) {
    std::string field(text);
    field.resize(static_cast<std::size_t>(width), ' ');
    return field;
}

// Fixed-point text of values the display meets all the time is made exactly with integers:
// a double below 2^53 is m / 2^s with m below 2^53, so value * 10^d for d <= 17 is a quotient
// of integers below 2^110, rounded here to nearest with ties to even like the exact value.
__extension__ typedef unsigned __int128 WideInteger;

constexpr int maxExactDecimals = 17;
constexpr double exactLimit = 9007199254740992.0; // 2^53

constexpr std::array<std::uint64_t, maxExactDecimals + 1> powersOfTen = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
};

// magnitude * 10^decimals rounded to an integer, for 0 <= magnitude < 2^53.
WideInteger scaledAndRounded(double magnitude, int decimals) {
    // magnitude = mantissa / 2^shift, read from the bits: below 2^53 the shift is never negative.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biasedExponent = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa =
        biasedExponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int shift = biasedExponent == 0 ? 1074 : 1075 - biasedExponent;
    const WideInteger scaled = WideInteger{mantissa} * powersOfTen[decimals];
    if (shift == 0) {
        return scaled;
    }
    if (shift >= 128) {
        return 0; // magnitude * 10^17 is below 2^-18, far below one half
    }
    const WideInteger quotient = scaled >> shift;
    const WideInteger remainder = scaled - (quotient << shift);
    const WideInteger half = WideInteger{1} << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) {
        return quotient + 1;
    }
    return quotient;
}

// The decimal digits of n (below 10^34) into digits; returns their count.
int decimalDigits(WideInteger n, char* digits) {
    constexpr std::uint64_t tenToSixteen = 10000000000000000ull;
    char* last = digits;
    if (n >> 64 != 0) {
        const auto high = static_cast<std::uint64_t>(n / tenToSixteen);
        const auto low = static_cast<std::uint64_t>(n % tenToSixteen);
        last = std::to_chars(digits, digits + 20, high).ptr;
        char lowDigits[16];
        char* lowLast = std::to_chars(lowDigits, lowDigits + 16, low).ptr;
        const auto lowCount = lowLast - lowDigits;
        last = std::fill_n(last, 16 - lowCount, '0');
        last = std::copy(lowDigits, lowLast, last);
    } else {
        last = std::to_chars(digits, digits + 20, static_cast<std::uint64_t>(n)).ptr;
    }
    return static_cast<int>(last - digits);
}

// value in fixed point with exactly `decimals` digits after the point, which is always
// written ("123."); returns the end of the text, or nullptr when it does not fit.
char* writeFixed(char* begin, char* end, double value, int decimals) {
    const double magnitude = std::fabs(value);
    if (magnitude >= exactLimit || decimals > maxExactDecimals) {
        const auto result = std::to_chars(begin, end, value, std::chars_format::fixed, decimals);
        if (result.ec != std::errc{} || (decimals == 0 && result.ptr == end)) {
            return nullptr;
        }
        char* last = result.ptr;
        if (decimals == 0) {
            *last++ = '.';
        }
        return last;
    }
    // The digits, with leading zeros up to decimals + 1 of them: "0.05", not ".05".
    constexpr int room = maxExactDecimals + 1;
    char digits[room + 40];
    const int count = decimalDigits(scaledAndRounded(magnitude, decimals), digits + room);
    const int padding = std::max(decimals + 1 - count, 0);
    const char* first = std::fill_n(digits + room - padding, padding, '0') - padding;
    const char* last = digits + room + count;
    const char* point = last - decimals;
    const std::ptrdiff_t length = (value < 0.0 ? 1 : 0) + (last - first) + 1;
    if (length > end - begin) {
        return nullptr;
    }
    char* out = begin;
    if (value < 0.0) {
        *out++ = '-';
    }
    out = std::copy(first, point, out);
    *out++ = '.';
    return std::copy(point, last, out);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isExponentLetter(char c) {
    switch (c) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'Q':
    case 'q':
        return true;
    default:
        return false;
    }
}

bool endsNumber(char c) {
    return isBlank(c) || c == ',' || c == '/' || c == ')' || c == '*';
}

// Exponents are capped far outside every floating-point range (plus the token's length, so
// that leading or trailing zeros cannot move a capped value across the range).
constexpr long long exponentLimit = 100'000'000;

enum class NumberKind {
    Invalid,
    Finite,
    Overflow,
};

// Reads one number token (sign, digits with at most one point, optional exponent) and rounds
// it to the nearest value of Real.
template <typename Real> NumberKind parseNumberToken(std::string_view token, Real& value) {
    std::size_t i = 0;
    std::string canonical;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    if (negative) {
        canonical.push_back('-');
    }
    // The power of ten of the leading non-zero digit, which tells an overflow from an
    // underflow when the value is out of range.
    long long significantIntegerDigits = 0;
    long long fractionLeadingZeros = 0;
    bool nonZeroInFraction = false;
    bool seenPoint = false;
    std::size_t digitCount = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (isDigit(c)) {
            ++digitCount;
            if (!seenPoint) {
                if (c != '0' || significantIntegerDigits > 0) {
                    ++significantIntegerDigits;
                }
            } else if (significantIntegerDigits == 0 && !nonZeroInFraction) {
                if (c == '0') {
                    ++fractionLeadingZeros;
                } else {
                    nonZeroInFraction = true;
                }
            }
            canonical.push_back(c);
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            canonical.push_back(c);
        } else {
            break;
        }
    }
    if (digitCount == 0) {
        return NumberKind::Invalid;
    }
    const long long leadingPower =
        significantIntegerDigits > 0 ? significantIntegerDigits - 1 : -(fractionLeadingZeros + 1);
    long long exponent = 0;
    if (i < token.size()) {
        const bool letter = isExponentLetter(token[i]);
        if (letter) {
            ++i;
        }
        bool exponentNegative = false;
        bool hasSign = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            exponentNegative = token[i] == '-';
            hasSign = true;
            ++i;
        }
        if (!letter && !hasSign) {
            return NumberKind::Invalid;
        }
        const long long cap = exponentLimit + static_cast<long long>(token.size());
        std::size_t exponentDigits = 0;
        for (; i < token.size() && isDigit(token[i]); ++i) {
            exponent = std::min(exponent * 10 + (token[i] - '0'), cap);
            ++exponentDigits;
        }
        if (i != token.size() || (hasSign && exponentDigits == 0)) {
            return NumberKind::Invalid;
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
    }
    canonical.push_back('e');
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, exponent);
    canonical.append(buffer, written.ptr);

    Real parsed{};
    const auto result =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), parsed);
    if (result.ec == std::errc::result_out_of_range) {
        if (leadingPower + exponent > 0) {
            value = negative ? -std::numeric_limits<Real>::infinity()
                             : std::numeric_limits<Real>::infinity();
            return NumberKind::Overflow;
        }
        // Too small for the format: it rounds to a zero of its sign.
        value = negative ? -Real(0) : Real(0);
        return NumberKind::Finite;
    }
    value = parsed;
    return NumberKind::Finite;
}

// The number token that starts at `start`: it runs to the first separator or the end.
std::string_view numberTokenAt(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && !endsNumber(text[end])) {
        ++end;
    }
    return text.substr(start, end - start);
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    return i;
}

// A pair "(a,b)" gives a; b must be a number as well, and anything but a well-formed pair
// gives false.
template <typename Real> bool readPair(std::string_view text, std::size_t open, Real& variable) {
    std::size_t i = skipBlanks(text, open + 1);
    const std::string_view first = numberTokenAt(text, i);
    Real value{};
    const NumberKind kind = parseNumberToken(first, value);
    if (kind == NumberKind::Invalid) {
        return false;
    }
    i = skipBlanks(text, i + first.size());
    if (i >= text.size() || text[i] != ',') {
        return false;
    }
    i = skipBlanks(text, i + 1);
    const std::string_view second = numberTokenAt(text, i);
    Real ignored{};
    if (parseNumberToken(second, ignored) == NumberKind::Invalid) {
        return false;
    }
    i = skipBlanks(text, i + second.size());
    if (i >= text.size() || text[i] != ')') {
        return false;
    }
    variable = value;
    return kind == NumberKind::Finite;
}

template <typename Real> bool readReal(std::string_view text, Real& variable) {
    std::size_t i = skipBlanks(text, 0);
    if (i == text.size()) {
        return false;
    }
    const char first = text[i];
    const char afterPoint = first == '.' && i + 1 < text.size() ? text[i + 1] : '\0';
    if (first == ',' || first == '/') {
        return true;
    }
    if (first == 'T' || first == 't' || afterPoint == 'T' || afterPoint == 't') {
        variable = Real(-1);
        return true;
    }
    if (first == 'F' || first == 'f' || afterPoint == 'F' || afterPoint == 'f') {
        variable = Real(0);
        return true;
    }
    if (first == '(') {
        return readPair(text, i, variable);
    }
    if (first == '"' || first == '\'' || first == ')') {
        return false;
    }
    // A repeat count "r*" in front of the number is skipped; with nothing after it, it is a
    // null entry.
    std::size_t countEnd = i;
    while (countEnd < text.size() && isDigit(text[countEnd])) {
        ++countEnd;
    }
    if (countEnd > i && countEnd < text.size() && text[countEnd] == '*') {
        i = countEnd + 1;
        if (i == text.size() || isBlank(text[i])) {
            return true;
        }
    }
    Real value{};
    switch (parseNumberToken(numberTokenAt(text, i), value)) {
    case NumberKind::Invalid:
        return false;
    case NumberKind::Overflow:
        variable = value;
        return false;
    case NumberKind::Finite:
        variable = value;
        return true;
    }
    return false;
}

} // namespace

std::string formatValue(double value, int width) {
    if (width < 1) {
        return {};
    }
    const auto asterisks = [width] { return std::string(static_cast<std::size_t>(width), '*'); };
    if (std::isnan(value)) {
        return width >= 3 ? leftInField("NaN", width) : asterisks();
    }
    if (std::isinf(value)) {
        const std::string_view text = value > 0.0 ? "Inf" : "-Inf";
        return static_cast<int>(text.size()) <= width ? leftInField(text, width) : asterisks();
    }
    if (value == 0.0) {
        value = 0.0; // negative zero is shown, and counted, as zero
    }
    // Sign, digits, point and decimals fill the width exactly.
    int decimals = width - integerDigits(value) - 1;
    if (value < 0.0) {
        --decimals;
    }
    if (decimals < 0) {
        return asterisks();
    }
    std::string field(static_cast<std::size_t>(width), ' ');
    char* const begin = field.data();
    char* const end = begin + field.size();
    char* last = writeFixed(begin, end, value, decimals);
    if (last == nullptr) {
        return asterisks();
    }
    // A negative value that rounds to zero is shown without its sign.
    if (*begin == '-' &&
        std::all_of(begin + 1, last, [](char c) { return c == '0' || c == '.'; })) {
        std::copy(begin + 1, last, begin);
        *--last = ' ';
    }
    return field;
}

void showValue(double value, int width, DialogRecord& dialog, int controlId) {
    setControlText(dialog, controlId, formatValue(value, width));
}

bool readNumber(std::string_view text, double& variable) {
    return readReal(text, variable);
}

bool readNumber(std::string_view text, float& variable) {
    return readReal(text, variable);
}

} // namespace isoberg
