#pragma once

#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

#include <vector>

// What the P-V-T fit shares with the checks and choices of its options, which need no solver:
// the typical thermal values a model starts from and the points a fit uses.
namespace isoberg {

// The thermal expansion and K'0 of common oxides and metals near room temperature.
inline constexpr double typicalExpansivity = 3e-5; // 1/K
inline constexpr double typicalKp0 = 4.0;

/// The thermal parameters of `model` at their typical values, then every value the options give
/// for a parameter the model reads, the implied ones applied.
void withPvtChoices(ThermalEosModel& model, const PvtFitOptions& options);

/// The points of `data` marked for use, in their order.
std::vector<const PvPoint*> usedPvtPoints(const PvData& data);

} // namespace isoberg
