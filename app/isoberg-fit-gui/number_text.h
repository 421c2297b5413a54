#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as the window shows and stores them: read and written in the C convention (a dot
// before the decimals) whatever the desktop's locale, and written as the shortest text that reads
// back to the same double.
namespace isoberg::fitgui {

/// The finite number `text` holds (surrounding blanks and one leading '+' allowed), or nothing.
std::optional<double> readNumber(std::string_view text);

/// The shortest text that reads back to `value`.
std::string numberText(double value);

/// `value` with `significant` significant digits, in fixed or exponent form as is shorter.
std::string roundedText(double value, int significant);

/// `value` with `decimals` digits after the point.
std::string fixedText(double value, int decimals);

} // namespace isoberg::fitgui
