#include "table_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

namespace isoberg {

namespace {

// A range whose stop lies within this fraction of a step of a row keeps that row: 0:0.3:0.1
// has four rows although (0.3 - 0)/0.1 is 2.9999999999999996 in doubles.
constexpr double stepTolerance = 1e-9;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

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
        const auto value = parseNumber(item, problem);
        if (!value) {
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
    const std::string_view parts[] = {
        text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
    const char* const names[] = {"start", "stop", "step"};
    double bounds[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto value = parseNumber(parts[i], problem);
        if (!value) {
            problem = std::string("range ") + names[i] + ": " + problem;
            return std::nullopt;
        }
        bounds[i] = *value;
    }
    return expandRange(bounds[0], bounds[1], bounds[2], problem);
}

std::optional<std::vector<double>> readLines(std::istream& in, std::string& problem) {
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        problem = "cannot read standard input";
        return std::nullopt;
    }
    std::vector<double> values;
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
        if (trimmed(line).empty()) {
            continue;
        }
        const auto value = parseNumber(line, problem);
        if (!value) {
            problem = "line " + std::to_string(lineNumber) + " of standard input: " + problem;
            return std::nullopt;
        }
        values.push_back(*value);
        if (values.size() > maxTableRows) {
            problem = "more than " + std::to_string(maxTableRows) + " values on standard input";
            return std::nullopt;
        }
    }
    if (values.empty()) {
        problem = "standard input holds no values";
        return std::nullopt;
    }
    return values;
}

} // namespace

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

std::optional<double> parseNumber(std::string_view text, std::string& problem) {
    std::string_view digits = trimmed(text);
    if (digits.empty()) {
        problem = "empty value";
        return std::nullopt;
    }
    // from_chars takes a minus sign but no plus sign; a plus sign before another sign is wrong.
    if (digits.front() == '+' && digits.size() > 1 && digits[1] != '-' && digits[1] != '+') {
        digits.remove_prefix(1);
    }
    double value = 0.0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error == std::errc::result_out_of_range && stop == end) {
        problem = quotedText(trimmed(text)) + " is out of the range of 64-bit numbers";
        return std::nullopt;
    }
    if (error != std::errc{} || stop != end) {
        problem = quotedText(trimmed(text)) + " is not a number";
        return std::nullopt;
    }
    if (!std::isfinite(value)) {
        problem = quotedText(trimmed(text)) + " is not a finite number";
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<double>> expandRange(double start, double stop, double step,
                                               std::string& problem) {
    if (step == 0.0) {
        problem = "the range step is 0";
        return std::nullopt;
    }
    const double steps = (stop - start) / step;
    if (steps < 0.0) {
        problem = "the range step has the wrong sign to go from start to stop";
        return std::nullopt;
    }
    if (!(steps < static_cast<double>(maxTableRows))) {
        problem = "the range has more than " + std::to_string(maxTableRows) + " rows";
        return std::nullopt;
    }
    const double nearest = std::round(steps);
    const bool endsAtStop = std::abs(steps - nearest) <= stepTolerance * std::max(1.0, steps);
    const double lastIndex = endsAtStop ? nearest : std::floor(steps);
    const auto count = static_cast<std::size_t>(lastIndex) + 1;
    if (count > maxTableRows) {
        problem = "the range has more than " + std::to_string(maxTableRows) + " rows";
        return std::nullopt;
    }
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = start + static_cast<double>(i) * step;
    }
    if (endsAtStop) {
        values.back() = stop;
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

} // namespace isoberg
