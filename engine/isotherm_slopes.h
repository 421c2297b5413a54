#pragma once

#include "engine/eos_model.h"

// The isotherm's bulk modulus and its derivatives in closed form, for every form and order of
// the catalogue. The calculator's window keeps its difference quotients (bulk_modulus); these
// exact values are for the thermal state, the tables and the scripts.
namespace isoberg {

// At the compression x = V0/V with u = ln x: P as pressureAtCompression gives it, the bulk
// modulus K = -V dP/dV = dP/du, its slope dK/du (so that K' = dK/dP = (dK/du) / K), and the
// pressure's derivative in K0 at fixed x, K'0 and K''0.
struct IsothermSlopes {
    double P = 0.0;
    double K = 0.0;
    double dKdu = 0.0;
    double dPdK0 = 0.0;
};

/// The slopes at x = V0/V with V0 and K0 taken as V0(T) and KT, as pressureAtCompression does.
IsothermSlopes isothermSlopesAtCompression(const EosModel& model, double x, double KT);

/// The same slopes with P from the derivatives' own arithmetic, within a few ulps of
/// pressureAtCompression's number and without its powers: for Newton's method, whose root is
/// then bracketed on the engine's P.
IsothermSlopes isothermSlopesOfForm(const EosModel& model, double x, double KT);

/// K and K' at volume V and the model's Tref, exact where bulkModulusAtVolume and
/// bulkModulusDerivativeAtVolume take difference quotients.
double exactBulkModulusAtVolume(const EosModel& model, double V);
double exactBulkModulusDerivativeAtVolume(const EosModel& model, double V);

} // namespace isoberg
