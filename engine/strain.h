#pragma once

#include "engine/eos_model.h"

namespace isoberg {

// Conversions between volume, the strain variable of the form and the normalised pressure F.
// Birch-Murnaghan: Eulerian strain f and F = P / (3f(1+2f)^(5/2)).
// Vinet: length ratio X = (V/V0)^(1/3) and ln(P X^2 / (3(1-X))).
// Natural strain: f = ln(V0/V)/3 and F = P / (3f V0/V).
// Murnaghan has no strain form: every conversion gives 0.
double strainFromVolume(const EosModel& model, double V);
double volumeFromStrain(const EosModel& model, double f);
double normalisedPressureFromStrain(const EosModel& model, double f);
double strainFromNormalisedPressure(const EosModel& model, double F);

} // namespace isoberg
