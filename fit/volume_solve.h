#pragma once

#include "engine/eos_model.h"

namespace isoberg {

/// The volume at which the model (at its Tref) has pressure P, by the engine's precise solve;
/// NaN where no volume has that pressure.
double volumeForPressure(const EosModel& model, double P);

} // namespace isoberg
