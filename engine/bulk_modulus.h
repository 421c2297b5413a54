#pragma once

#include "engine/eos_model.h"

namespace isoberg {

// Isothermal bulk modulus K = -V dP/dV and its pressure derivative K' = dK/dP at volume V,
// at the reference temperature.
double bulkModulusAtVolume(const EosModel& model, double V);
double bulkModulusDerivativeAtVolume(const EosModel& model, double V);

} // namespace isoberg
