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

// The text in double quotes for a one-line message: control characters masked, long texts cut.
std::string quotedText(std::string_view text);

// Reads one finite number in the C locale's notation ("-1.5", "+2", "3e-4"), blanks around it
// allowed. On failure returns nothing and sets problem to a short phrase naming the text.
std::optional<double> parseNumber(std::string_view text, std::string& problem);

// The rows of the inclusive range start:stop:step, each value computed as start + i*step so
// that no error accumulates. A stop that the steps reach to rounding is itself the last value.
std::optional<std::vector<double>> expandRange(double start, double stop, double step,
                                               std::string& problem);

// The values an input option stands for: a comma list "1,2.5,10", an inclusive range
// "start:stop:step", or "-" for one value a line read from in (blank lines are skipped).
// All of in is read and checked before anything is returned, so a bad line refuses the run.
std::optional<std::vector<double>> parseInputValues(std::string_view text, std::istream& in,
                                                    std::string& problem);

} // namespace isoberg
