#pragma once

#include <string>

// Numbers as the window shows them, rounded, in the C convention (a dot before the decimals)
// whatever the desktop's locale. Numbers are read, and written whole, by the fit library
// (parseNumber, shortestText).
namespace isoberg::fitgui {

/// `value` with `significant` significant digits, in fixed or exponent form as is shorter.
std::string roundedText(double value, int significant);

/// `value` with `decimals` digits after the point.
std::string fixedText(double value, int decimals);

} // namespace isoberg::fitgui
