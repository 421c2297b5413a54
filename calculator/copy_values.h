#pragma once

#include "calculator/calculator_state.h"

#include <string>

namespace isoberg {

/// Every value of the calculator as two tab-separated lines, a header and the values (form,
/// order, V0, K0, K'0, K''0, P, V, V/V0, f, F, K, K'), each number in the shortest text that
/// reads back as the same double, whatever the locale: ready to paste into a spreadsheet.
std::string allValuesText(const CalculatorState& state);

} // namespace isoberg
