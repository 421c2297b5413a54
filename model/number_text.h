#pragma once

#include "model/problem.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbers as text, in the C convention whatever the locale: the shortest text of a double, a
// number to significant digits, a value with its esd, and the one reader of a number that every
// program, file and window uses. Also the small text helpers of one-line messages.
namespace isoberg {

/// The shortest text that reads back to the same double ("9.190194525163582", "1e-05");
/// "nan" whatever its sign bit, "inf" and "-inf".
std::string shortestText(double x);

// The most characters significantText writes ("-1.2345678901234567e-308" has 24).
inline constexpr std::size_t numberTextRoom = 32;

// The text of one number in a buffer of its own, for writers of millions of numbers.
struct NumberText {
    std::array<char, numberTextRoom> chars;
    std::size_t size;
    std::string_view view() const { return {chars.data(), size}; }
};

/// With digits 0 the shortest text (as shortestText); otherwise x rounded to that many
/// significant digits, trailing zeros kept, in fixed notation unless the exponent is below -4
/// or not below digits ("100.000", "1.00e+05"). digits from 0 to 17.
NumberText significantText(double x, int digits);

/// significantText written at `first`, which has room for numberTextRoom characters; returns
/// the end of the text.
char* writeSignificantText(char* first, double x, int digits);

/// x to `digits` significant digits in the shorter of fixed and exponent notation, trailing
/// zeros dropped ("164.04", "1.2e-07"): the numbers of reports and plots.
std::string roundedText(double x, int digits);

/// x with `decimals` digits after the point.
std::string fixedText(double x, int decimals);

/// A value with its esd in the notation of the field: the esd rounded to two significant
/// digits in parentheses, the value to the same last decimal: 164.0(35), 74.7441(86), 3.59(31),
/// 1235(12) for an esd of 12. Without an esd (0 or not finite) the shortest text of the value.
std::string esdNotation(double value, double esd);

/// The plain ASCII text of a number as people paste it from papers and PDFs: blanks, no-break
/// and thin spaces around it and zero-width characters anywhere are dropped, a no-break, thin,
/// narrow no-break or figure space between two digits groups them ("1 000"), and the minus
/// sign U+2212 is '-'. Nothing when the text holds another character outside ASCII. The result
/// is not yet checked to be a number.
std::optional<std::string> plainNumberText(std::string_view utf8);

/// The one reader of a number: the whole text (as plainNumberText makes it) must be one finite
/// number in the C notation ("-1.5", "+2", "3e-4"). The problem says what the text is not:
/// "\"x\" is not a number", "... is out of the range of 64-bit numbers", "... is not a finite
/// number", or "empty value".
Result<double> numberFromText(std::string_view utf8);

/// numberFromText's number alone.
std::optional<double> parseNumber(std::string_view utf8);

/// "a", "a or b", "a, b or c".
std::string alternativesText(const std::vector<std::string>& items);

/// The text in double quotes for a one-line message: control characters masked, long texts cut.
std::string quotedText(std::string_view text);

/// The text without the blanks (space, tab, CR, VT, FF) around it.
std::string_view trimmed(std::string_view text);

/// Whether two ASCII texts are equal without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// The text with its ASCII letters in lower case, whatever the locale.
std::string asciiLowercase(std::string_view text);

} // namespace isoberg
