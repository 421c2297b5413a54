#pragma once

#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

// The window's fits. The solver is a module loaded at the first fit, so that the window starts
// without Ceres and its libraries; a module that cannot be loaded makes every fit a failure
// that says why.
namespace isoberg::fitgui {

FitResult fitIsotherm(const PvData& data, const FitOptions& options);
PvtFitResult fitOverTemperature(const PvData& data, const PvtFitOptions& options);

} // namespace isoberg::fitgui
