#include "model/number_text.h"

#include "engine/float_chars.h"
#include "engine/names.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace isoberg {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The code point of the UTF-8 sequence at text[i], and its length; 0xFFFD with length 1 for a
// byte that starts no valid sequence.
struct CodePoint {
    std::uint32_t value;
    std::size_t length;
};

CodePoint codePointAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
        return {lead, 1};
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return {0xFFFD, 1};
    }
    if (i + length > text.size()) {
        return {0xFFFD, 1};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return {0xFFFD, 1};
        }
        value = (value << 6) | (byte(k) & 0x3Fu);
    }
    return {value, length};
}

// Characters that PDFs and word processors put into numbers without a meaning of their own.
bool isZeroWidth(std::uint32_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

// Spaces that typesetting puts between digit groups, and around numbers.
bool isGroupSpace(std::uint32_t c) {
    return c == 0x00A0 || c == 0x2007 || c == 0x2009 || c == 0x202F;
}

constexpr std::uint32_t minusSign = 0x2212;

} // namespace

std::string shortestText(double x) {
    if (std::isnan(x)) {
        return "nan";
    }
    return std::string(significantText(x, 0).view());
}

char* writeSignificantText(char* first, double x, int digits) {
    char* const last = first + numberTextRoom;
    if (std::isnan(x)) {
        return std::copy_n("nan", 3, first);
    }
    if (digits == 0) {
        return floatToChars(first, last, x).ptr;
    }
    // The exponent of x after rounding to the digits decides between the two notations.
    char* end = floatToChars(first, last, x, std::chars_format::scientific, digits - 1).ptr;
    char* const e = std::find(first, end, 'e');
    if (e != end) {
        int exponent = 0;
        const char* exponentFirst = e + 1;
        if (*exponentFirst == '+') {
            ++exponentFirst;
        }
        std::from_chars(exponentFirst, end, exponent);
        if (exponent >= -4 && exponent < digits) {
            end = floatToChars(first, last, x, std::chars_format::fixed, digits - 1 - exponent).ptr;
        }
    }
    return end;
}

NumberText significantText(double x, int digits) {
    NumberText text{};
    text.size = static_cast<std::size_t>(writeSignificantText(text.chars.data(), x, digits) -
                                         text.chars.data());
    return text;
}

std::string roundedText(double x, int digits) {
    if (!std::isfinite(x)) {
        return shortestText(x);
    }
    std::array<char, 48> buffer{};
    const auto result = floatToChars(buffer.data(), buffer.data() + buffer.size(), x,
                                     std::chars_format::general, digits);
    return {buffer.data(), result.ptr};
}

std::string fixedText(double x, int decimals) {
    if (!std::isfinite(x)) {
        return shortestText(x);
    }
    std::array<char, 400> buffer{};
    const auto result = floatToChars(buffer.data(), buffer.data() + buffer.size(), x,
                                     std::chars_format::fixed, decimals);
    return {buffer.data(), result.ptr};
}

std::string esdNotation(double value, double esd) {
    if (!(esd > 0.0) || !std::isfinite(esd) || !std::isfinite(value)) {
        return shortestText(value);
    }
    // The esd's two significant digits fix the last decimal of the value.
    int decimals = 1 - static_cast<int>(std::floor(std::log10(esd)));
    auto esdDigits = static_cast<long long>(std::llround(esd * std::pow(10.0, decimals)));
    if (esdDigits >= 100) { // 9.96 rounds to 10.0: one decimal fewer
        --decimals;
        esdDigits = std::llround(esd * std::pow(10.0, decimals));
    }
    if (decimals > 0) {
        return fixedText(value, decimals) + "(" + std::to_string(esdDigits) + ")";
    }
    // An esd of 10 or more: the value rounded to the esd's last digit, the esd in full.
    const double unit = std::pow(10.0, -decimals);
    const double rounded = std::round(value / unit) * unit;
    return fixedText(rounded, 0) + "(" +
           std::to_string(static_cast<long long>(esdDigits * static_cast<long long>(unit))) + ")";
}

std::optional<std::string> plainNumberText(std::string_view utf8) {
    std::string plain;
    plain.reserve(utf8.size());
    bool groupSpacePending = false; // a group space after a digit, kept only before a digit
    for (std::size_t i = 0; i < utf8.size();) {
        const CodePoint c = codePointAt(utf8, i);
        i += c.length;
        if (isZeroWidth(c.value)) {
            continue;
        }
        if (isGroupSpace(c.value)) {
            groupSpacePending = !plain.empty() && isDigit(plain.back());
            if (!groupSpacePending) {
                plain += ' '; // around the number, trimmed below like any blank
            }
            continue;
        }
        char ascii = 0;
        if (c.value == minusSign) {
            ascii = '-';
        } else if (c.value < 0x80) {
            ascii = static_cast<char>(c.value);
        } else {
            return std::nullopt;
        }
        if (groupSpacePending && !isDigit(ascii)) {
            plain += ' '; // not between digits: a blank, which the number then refuses or trims
        }
        groupSpacePending = false;
        plain += ascii;
    }
    return std::string(trimmed(plain));
}

Result<double> numberFromText(std::string_view utf8) {
    const std::optional<std::string> plain = plainNumberText(utf8);
    const std::string shown = quotedText(trimmed(utf8));
    if (!plain) {
        return Problem{{}, shown + " is not a number"};
    }
    std::string_view digits = *plain;
    if (digits.empty()) {
        return Problem{{}, "empty value"};
    }
    // from_chars takes a minus sign but no plus sign; a plus sign before another sign is wrong.
    if (digits.front() == '+' && digits.size() > 1 && digits[1] != '-' && digits[1] != '+') {
        digits.remove_prefix(1);
    }
    double value = 0.0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = floatFromChars(digits.data(), end, value);
    if (error == std::errc::result_out_of_range && stop == end) {
        return Problem{{}, shown + " is out of the range of 64-bit numbers"};
    }
    if (error != std::errc{} || stop != end) {
        return Problem{{}, shown + " is not a number"};
    }
    if (!std::isfinite(value)) {
        return Problem{{}, shown + " is not a finite number"};
    }
    return value;
}

std::optional<double> parseNumber(std::string_view utf8) {
    Result<double> number = numberFromText(utf8);
    if (!number) {
        return std::nullopt;
    }
    return *number;
}

std::string alternativesText(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " or " : ", ";
        }
        text += items[i];
    }
    return text;
}

std::string quotedText(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string result = "\"";
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        result += (c < 0x20 || c == 0x7f) ? '?' : text[i];
    }
    if (text.size() > longest) {
        result += "...";
    }
    return result + "\"";
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string asciiLowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = lowerCase(c);
    }
    return result;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return sameNameIgnoringCase(a, b);
}

} // namespace isoberg
