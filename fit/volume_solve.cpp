#include "fit/volume_solve.h"

#include "engine/pressure_volume.h"

namespace isoberg {

double volumeForPressure(const EosModel& model, double P) {
    return volumeAtPressure(model, P, model.parameters.Tref);
}

} // namespace isoberg
