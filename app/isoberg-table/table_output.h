#pragma once

#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>
#include <vector>

namespace isoberg {

enum class TableFormat { Table, Csv, Json };

// Significant digits --digits accepts; 17 always read back to the same double.
inline constexpr int minDigits = 1;
inline constexpr int maxDigits = 17;

// The text of one number, independent of the locale.
struct NumberText {
    std::array<char, 32> chars;
    std::size_t size;
    std::string_view view() const { return {chars.data(), size}; }
};

// With digits 0 the shortest text that reads back to the same double ("9.190194525163582",
// "1e-05"); otherwise x rounded to that many significant digits, trailing zeros kept, in fixed
// notation unless the exponent is below -4 or not below digits ("100.000", "1.00e+05").
// NaN is "nan" whatever its sign bit, infinities "inf" and "-inf".
NumberText formatNumber(double x, int digits);

// Everything one run needs: the model as given and at the temperature of the table, the
// input and how to write the rows.
struct TableRun {
    EosModel model;
    EosModel isothermalModel;
    bool temperatureGiven;
    InputKind kind;
    std::vector<double> values;
    TableFormat format;
    int digits;
};

// Computes and writes every row of the run. The table format starts with the model in use
// (implied parameters marked, numbers always exact whatever the digits), CSV with one row of column
// names, JSON is an array of objects with null for values that are not finite. Returns false when
// out could not take the text.
bool writeTable(const TableRun& run, std::ostream& out);

} // namespace isoberg
