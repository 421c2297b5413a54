#pragma once

#include "resources/resource_ids.h"

#include <array>
#include <string_view>

namespace isoberg::test {

struct BoxText {
    int id;
    std::string_view text;
};

/// What every edit box of the calculator shows at start-up: V0, K0 and K'0 at the start-up
/// width 6, the implied K''0 and every computed value at width 7, the pressure as stored.
inline constexpr std::array<BoxText, 12> firstDisplay{{
    {IDC_V0, "10.000"},
    {IDC_K0, "100.00"},
    {IDC_KP0, "4.0000"},
    {IDC_KPP0, "-0.0389"},
    {IDC_PRESSURE, "0.0"},
    {IDC_VOLUME, "10.0000"},
    {IDC_VRATIO, "1.00000"},
    {IDC_STRAIN, "0.00000"},
    {IDC_NORM_PRESSURE, "100.000"},
    {IDC_BULK_MODULUS, "100.000"},
    {IDC_BULK_MODULUS_DERIV, "4.00000"},
    {IDC_PRECISION, "7"},
}};

} // namespace isoberg::test
