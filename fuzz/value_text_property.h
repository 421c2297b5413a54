#pragma once

#include "calculator/value_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

// The property that the fuzz target checks and the test suite replays on its seeds: reading
// any text and formatting any value never go wrong, and what the display shows at width 8
// reads back through the entry rule as the value shown.
namespace isoberg::fuzzing {

inline std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A failure description, or an empty string when the round trip holds for x.
inline std::string checkRoundTrip(double x) {
    const std::string field = formatValue(x, 8);
    if (field.size() != 8) {
        return "width 8 gave \"" + field + "\"";
    }
    const std::string shown = trimmed(field);
    double value = std::numeric_limits<double>::quiet_NaN();
    const bool read = readNumber(shown, value);
    const bool asterisks = shown.find_first_not_of('*') == std::string::npos;
    const bool infinity = shown == "Inf" || shown == "-Inf";
    if (std::isnan(x) != (shown == "NaN") || std::isinf(x) != infinity) {
        return "\"" + shown + "\" shown for the wrong kind of value";
    }
    if (asterisks || shown == "NaN" || infinity) {
        return read ? "\"" + shown + "\" read as a number" : "";
    }
    if (!read || !std::isfinite(value)) {
        return "\"" + shown + "\" did not read back";
    }
    // The shown value is x rounded to the decimals shown, and shows the same again (a negative
    // value that rounds to zero lost its sign's place, so zero shows one decimal more).
    const std::size_t point = shown.find('.');
    const int decimals = static_cast<int>(shown.size() - point - 1);
    if (point == std::string::npos || std::fabs(value - x) > std::pow(10.0, -decimals)) {
        return "\"" + shown + "\" is not the value rounded";
    }
    const bool negativeRoundedToZero = x < 0.0 && value == 0.0;
    if (!negativeRoundedToZero && formatValue(value, 8) != field) {
        return "\"" + shown + "\" shows as \"" + formatValue(value, 8) + "\" when read back";
    }
    return "";
}

inline std::string checkValueText(const std::uint8_t* data, std::size_t size) {
    // The bytes as a typed text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double number =
        std::numeric_limits<double>::quiet_NaN(); // the entry rule never stores a not-a-number
    const bool read = readNumber(text, number);
    if (read && !std::isnan(number) && !std::isfinite(number)) {
        return "a number read as true is not finite";
    }
    if (!read && !std::isnan(number) && !std::isinf(number)) {
        return "a false reading stored a finite value";
    }
    float single = NAN;
    const bool readSingle = readNumber(text, single);
    if (readSingle && !std::isnan(single) && !std::isfinite(single)) {
        return "a single-precision number read as true is not finite";
    }
    if (read && std::isfinite(number)) {
        if (std::string failure = checkRoundTrip(number); !failure.empty()) {
            return failure;
        }
    }
    // The first bytes as a value and a width.
    if (size >= sizeof(double)) {
        double value = 0.0;
        std::memcpy(&value, data, sizeof value);
        const int width = size > sizeof(double) ? data[sizeof(double)] % 24 : 8;
        if (formatValue(value, width).size() != static_cast<std::size_t>(width)) {
            return "formatValue missed the width " + std::to_string(width);
        }
        return checkRoundTrip(value);
    }
    return "";
}

} // namespace isoberg::fuzzing
