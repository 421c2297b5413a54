#pragma once

#include "engine/eos_model.h"

namespace isoberg {

// Pressure of the selected equation of state at volume V and temperature T.
double pressureAtVolume(const EosModel& model, double V, double T);

// Volume at which pressureAtVolume gives P. NaN when no volume gives that pressure.
double volumeAtPressure(const EosModel& model, double P, double T);

// The same solve, with the number of search steps it took (0 for the Murnaghan closed form).
struct VolumeSolution {
    double volume;
    int steps;
};
VolumeSolution solveVolumeAtPressure(const EosModel& model, double P, double T);

} // namespace isoberg
