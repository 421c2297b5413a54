#pragma once

#include "dialog/dialog.h"

#include <string>
#include <string_view>

// The text form of numbers: how a computed value is shown in a box and how a typed text is read.
// Neither depends on the user's locale.
namespace isoberg {

// The value as a text of exactly `width` characters: fixed point with as many decimals as the
// width leaves, rounded to nearest with ties to even, blanks (if any) at the end. When rounding
// carries into one more digit before the point, the value is written with one decimal fewer
// ("10.0000" for 9.99999999 at width 7). A value that does not fit even without decimals is
// `width` asterisks; not-a-number is "NaN" and infinities "Inf" / "-Inf" where they fit. A
// width below 1 gives an empty text.
std::string formatValue(double value, int width);

// Replaces the text of the box with formatValue(value, width).
void showValue(double value, int width, DialogRecord& dialog, int controlId);

// The free-format entry rule. True when the text holds a number, which is stored in `variable`,
// or a null entry ("," or "/" first, or a bare repeat count such as "3*"), which leaves it as
// it was. False when the text holds no number; a number too large for the type also gives
// false and leaves an infinity of its sign in `variable`.
bool readNumber(std::string_view text, double& variable);
bool readNumber(std::string_view text, float& variable);

} // namespace isoberg
