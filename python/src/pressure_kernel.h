#pragma once

#include "engine/eos_model.h"

#include <cstddef>

// The pressure over many volumes at once, for the Python module's arrays: the constants of the
// model hoisted out of the loop and SLEEF's vector logarithm and exponential in place of three
// powers. It differs from the engine's scalar pressure (the window's and isoberg-table's numbers)
// by a few units in the last place of the largest term of the form; pressureErrorScale gives
// that scale and the tests hold the difference below arrayPressureUlps of it.
namespace isoberg::python {

/// The bound, in units of 2^-52 of pressureErrorScale, of the difference from the scalar path.
inline constexpr double arrayPressureUlps = 8.0;

/// Whether this processor runs the vector path (AVX2 with FMA); otherwise pressuresAtVolumes
/// takes the engine's scalar pressure, bit for bit.
bool hasVectorPressure();

/// P(V) of an isothermal model (V0 and K0 at its Tref) at the n volumes V into P. Returns false
/// when a volume is not a finite number above 0; P is then partly written.
bool pressuresAtVolumes(const EosModel& model, const double* V, double* P, std::size_t n);

/// The engine's scalar pressureAtVolume over the same volumes, with the same check.
bool exactPressuresAtVolumes(const EosModel& model, const double* V, double* P, std::size_t n);

/// The size of the terms the pressure at V is made of (the scale its rounding errors follow),
/// computed plainly with the C library.
double pressureErrorScale(const EosModel& model, double V);

} // namespace isoberg::python
