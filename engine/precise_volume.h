#pragma once

#include "engine/eos_model.h"
#include "engine/pressure_volume.h"

// The volume at a pressure to within a few units in the last place of the true root of the
// engine's own P(V), everywhere on the physical branch: from V0 to the peak pressure of a soft
// form in compression, and from V0 to the lowest pressure in tension. The calculator's search
// (volumeAtPressure) stops at a relative pressure tolerance; this solve is for scripts, tables
// and fits that need the volume as exact as the double P(V) allows.
namespace isoberg {

/// The volume at pressure P and temperature T, with the number of evaluations of the engine's
/// P(V) taken in `steps` (the cheaper evaluations that find the first guess are not counted).
/// NaN, with the reason, only where no volume on the physical branch has that pressure.
VolumeSolution solveVolumePrecisely(const EosModel& model, double P, double T);

/// solveVolumePrecisely's volume alone: NaN where no volume has that pressure.
double preciseVolumeAtPressure(const EosModel& model, double P, double T);

} // namespace isoberg
