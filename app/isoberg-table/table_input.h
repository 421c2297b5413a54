#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace isoberg {

// Largest number of rows one run may produce; a range or standard input beyond it is refused
// before anything is computed.
inline constexpr std::size_t maxTableRows = 10'000'000;

// Most significant digits a range's start, stop or step may have: the exact decimal arithmetic
// on them grows with their digits.
inline constexpr std::size_t maxRangeDigits = 800;

/// The rows of the inclusive range start:stop:step given as decimal texts. Each row is
/// start + i*step computed exactly in decimal and then rounded once to the nearest double, so
/// 0:1:0.1 gives 0.3 and its stop 1 exactly; the stop is a row when the steps reach it exactly.
/// On failure the problem names the part ("range step: ...") or the range.
std::optional<std::vector<double>> expandDecimalRange(std::string_view start, std::string_view stop,
                                                      std::string_view step, std::string& problem);

/// The values an input option stands for: a comma list "1,2.5,10", an inclusive range
/// "start:stop:step", or "-" for one value a line read from in (blank lines are skipped).
/// All of in is read and checked before anything is returned, so a bad line refuses the run.
std::optional<std::vector<double>> parseInputValues(std::string_view text, std::istream& in,
                                                    std::string& problem);

// The values of an input option and, where standard input gives a second number on each line,
// those numbers (a temperature for each value).
struct InputRows {
    std::vector<double> values;
    std::vector<double> seconds; // empty, or one for each value
};

/// As parseInputValues, but each line of standard input may hold a second number after a blank,
/// a tab or a comma: on every line or on none, so that a line of another width refuses the run.
std::optional<InputRows> parseInputRows(std::string_view text, std::istream& in,
                                        std::string& problem);

} // namespace isoberg
