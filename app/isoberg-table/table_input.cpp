#include "table_input.h"

#include "cli/command_frame.h"
#include "model/number_text.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace isoberg {

namespace {

using boost::multiprecision::cpp_int;

std::optional<std::vector<double>> parseList(std::string_view text, std::string& problem) {
    std::vector<double> values;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view item = text.substr(begin, comma - begin);
        if (trimmed(item).empty()) {
            problem = "empty value in the list " + quotedText(text);
            return std::nullopt;
        }
        const Result<double> value = numberFromText(item);
        if (!value) {
            problem = value.problem().text;
            return std::nullopt;
        }
        values.push_back(*value);
        if (values.size() > maxTableRows) {
            problem = "more than " + std::to_string(maxTableRows) + " values";
            return std::nullopt;
        }
        if (comma == std::string_view::npos) {
            return values;
        }
        begin = comma + 1;
    }
}

std::optional<std::vector<double>> parseRange(std::string_view text, std::string& problem) {
    const std::size_t first = text.find(':');
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
        problem = quotedText(text) + " is not a range start:stop:step";
        return std::nullopt;
    }
    return expandDecimalRange(text.substr(0, first), text.substr(first + 1, second - first - 1),
                              text.substr(second + 1), problem);
}

// A decimal number as written: mantissa * 10^exponent, the mantissa without trailing zeros.
struct Decimal {
    cpp_int mantissa;
    std::int64_t exponent = 0;
};

// The exact value of the plain text of a number that numberFromText has read, so of the form
// [+-]digits[.digits][(e|E)[+-]digits].
std::optional<Decimal> decimalOf(std::string_view text, std::string& problem) {
    text = trimmed(text);
    bool negative = false;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::int64_t exponent = 0;
    bool afterPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (afterPoint) {
            --exponent;
        }
        if (!digits.empty() || text[i] != '0') {
            digits += text[i];
        }
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty()) {
        return Decimal{};
    }
    if (digits.size() > maxRangeDigits) {
        problem = quotedText(text) + " has more than " + std::to_string(maxRangeDigits) +
                  " significant digits";
        return std::nullopt;
    }
    if (i < text.size()) {
        std::string_view written = text.substr(i + 1);
        if (!written.empty() && written.front() == '+') {
            written.remove_prefix(1);
        }
        std::int64_t shift = 0;
        const auto [end, error] =
            std::from_chars(written.data(), written.data() + written.size(), shift);
        // A finite nonzero number has a modest exponent; a huge written one is offset by zeros.
        if (error != std::errc{} || end != written.data() + written.size() ||
            std::abs(shift) > std::int64_t{1} << 40) {
            problem = quotedText(text) + " is out of the range of 64-bit numbers";
            return std::nullopt;
        }
        exponent += shift;
    }
    Decimal decimal{cpp_int(digits), exponent};
    if (negative) {
        decimal.mantissa = -decimal.mantissa;
    }
    return decimal;
}

// The powers of ten that doubles hold exactly.
constexpr std::array<double, 23> exactPowersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest to mantissa * 10^exponent read from its decimal text.
double nearestDoubleOfText(const std::string& mantissa, std::int64_t exponent) {
    const std::string text = mantissa + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rows lie between a finite start and stop, so only underflow can be out of range.
    if (error == std::errc::result_out_of_range) {
        return mantissa.front() == '-' ? -0.0 : 0.0;
    }
    return value;
}

// The double nearest to mantissa * 10^exponent. When both factors are exact doubles, one
// multiplication or division rounds once, to the nearest; otherwise the decimal text is read.
double nearestDouble(std::int64_t mantissa, std::int64_t exponent) {
    constexpr std::int64_t exactIntegers = std::int64_t{1} << 53;
    if (mantissa >= -exactIntegers && mantissa <= exactIntegers && exponent >= -22 &&
        exponent <= 22) {
        const auto m = static_cast<double>(mantissa);
        const double power = exactPowersOfTen[static_cast<std::size_t>(std::abs(exponent))];
        return exponent < 0 ? m / power : m * power;
    }
    return nearestDoubleOfText(std::to_string(mantissa), exponent);
}

// Calls `each` with every line of standard input that is not blank, and its number (1 for the
// first line), until it fails. The problem when the input cannot be read.
template <typename Each> bool forEachLine(std::istream& in, std::string& problem, Each each) {
    std::string all;
    if (const auto reason = cli::readWhole(in, all)) {
        problem = "cannot read standard input: " + *reason;
        return false;
    }
    std::size_t begin = 0;
    std::size_t lineNumber = 0;
    while (begin < all.size()) {
        std::size_t end = all.find('\n', begin);
        if (end == std::string::npos) {
            end = all.size();
        }
        ++lineNumber;
        std::string_view line = std::string_view(all).substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        begin = end + 1;
        if (!trimmed(line).empty() && !each(line, lineNumber)) {
            return false;
        }
    }
    return true;
}

std::string lineProblem(std::size_t lineNumber, std::string_view problem) {
    return "line " + std::to_string(lineNumber) + " of standard input: " + std::string(problem);
}

std::string tooManyValues() {
    return "more than " + std::to_string(maxTableRows) + " values on standard input";
}

std::optional<std::vector<double>> readLines(std::istream& in, std::string& problem) {
    std::vector<double> values;
    const bool read = forEachLine(in, problem, [&](std::string_view line, std::size_t number) {
        const Result<double> value = numberFromText(line);
        if (!value) {
            problem = lineProblem(number, value.problem().text);
            return false;
        }
        values.push_back(*value);
        if (values.size() > maxTableRows) {
            problem = tooManyValues();
            return false;
        }
        return true;
    });
    if (!read) {
        return std::nullopt;
    }
    if (values.empty()) {
        problem = "standard input holds no values";
        return std::nullopt;
    }
    return values;
}

// The fields of a line, split at blanks, tabs and commas.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    constexpr std::string_view separators = " \t,";
    std::size_t begin = line.find_first_not_of(separators);
    while (begin != std::string_view::npos) {
        const std::size_t end = line.find_first_of(separators, begin);
        fields.push_back(line.substr(begin, end - begin));
        begin = line.find_first_not_of(separators, end);
    }
    return fields;
}

std::optional<InputRows> readRows(std::istream& in, std::string& problem) {
    InputRows rows;
    std::size_t firstWidth = 0;
    const bool read = forEachLine(in, problem, [&](std::string_view line, std::size_t number) {
        const std::vector<std::string_view> fields = fieldsOf(line);
        if (fields.size() > 2) {
            problem = lineProblem(number, "holds " + std::to_string(fields.size()) +
                                              " values, at most 2 (a value and its temperature)");
            return false;
        }
        if (firstWidth == 0) {
            firstWidth = fields.size();
        } else if (fields.size() != firstWidth) {
            problem = lineProblem(number, "holds " + std::to_string(fields.size()) +
                                              (fields.size() == 1 ? " value" : " values") +
                                              " where the first line holds " +
                                              std::to_string(firstWidth));
            return false;
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Result<double> value = numberFromText(fields[i]);
            if (!value) {
                problem = lineProblem(number, value.problem().text);
                return false;
            }
            (i == 0 ? rows.values : rows.seconds).push_back(*value);
        }
        if (rows.values.size() > maxTableRows) {
            problem = tooManyValues();
            return false;
        }
        return true;
    });
    if (!read) {
        return std::nullopt;
    }
    if (rows.values.empty()) {
        problem = "standard input holds no values";
        return std::nullopt;
    }
    return rows;
}

} // namespace

std::optional<std::vector<double>> expandDecimalRange(std::string_view start, std::string_view stop,
                                                      std::string_view step, std::string& problem) {
    const std::string_view texts[] = {start, stop, step};
    const char* const names[] = {"start", "stop", "step"};
    Decimal bounds[3];
    for (std::size_t i = 0; i < 3; ++i) {
        std::optional<Decimal> decimal;
        if (const Result<double> number = numberFromText(texts[i]); !number) {
            problem = number.problem().text;
        } else {
            decimal = decimalOf(*plainNumberText(texts[i]), problem);
        }
        if (!decimal) {
            problem = std::string("range ") + names[i] + ": " + problem;
            return std::nullopt;
        }
        bounds[i] = std::move(*decimal);
    }
    if (bounds[2].mantissa == 0) {
        problem = "the range step is 0";
        return std::nullopt;
    }
    // All three as integers times one common power of ten, the smallest of their exponents.
    std::int64_t exponent = bounds[2].exponent;
    for (const Decimal& bound : bounds) {
        if (bound.mantissa != 0) {
            exponent = std::min(exponent, bound.exponent);
        }
    }
    const auto scaled = [exponent](const Decimal& d) -> cpp_int {
        if (d.mantissa == 0) {
            return 0;
        }
        return d.mantissa * pow(cpp_int(10), static_cast<unsigned>(d.exponent - exponent));
    };
    const cpp_int first = scaled(bounds[0]);
    const cpp_int increment = scaled(bounds[2]);
    const cpp_int span = scaled(bounds[1]) - first;
    if (span != 0 && (span < 0) != (increment < 0)) {
        problem = "the range step has the wrong sign to go from start to stop";
        return std::nullopt;
    }
    const cpp_int lastIndex = span / increment;
    if (lastIndex >= maxTableRows) {
        problem = "the range has more than " + std::to_string(maxTableRows) + " rows";
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(lastIndex) + 1;
    std::vector<double> values(count);
    const cpp_int last = first + lastIndex * increment;
    constexpr std::int64_t integerRoom = std::int64_t{1} << 62;
    if (abs(first) < integerRoom && abs(last) < integerRoom) {
        // The rows lie between first and last, so none overflows.
        const auto first64 = static_cast<std::int64_t>(first);
        const auto increment64 = static_cast<std::int64_t>(increment);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] =
                nearestDouble(first64 + static_cast<std::int64_t>(i) * increment64, exponent);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = nearestDoubleOfText(cpp_int(first + i * increment).str(), exponent);
        }
    }
    return values;
}

std::optional<std::vector<double>> parseInputValues(std::string_view text, std::istream& in,
                                                    std::string& problem) {
    if (trimmed(text) == "-") {
        return readLines(in, problem);
    }
    if (text.find(':') != std::string_view::npos) {
        if (text.find(',') != std::string_view::npos) {
            problem = quotedText(text) + " mixes a list and a range";
            return std::nullopt;
        }
        return parseRange(text, problem);
    }
    return parseList(text, problem);
}

std::optional<InputRows> parseInputRows(std::string_view text, std::istream& in,
                                        std::string& problem) {
    if (trimmed(text) == "-") {
        return readRows(in, problem);
    }
    std::optional<std::vector<double>> values = parseInputValues(text, in, problem);
    if (!values) {
        return std::nullopt;
    }
    return InputRows{std::move(*values), {}};
}

} // namespace isoberg
