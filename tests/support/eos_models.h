#pragma once

#include "engine/eos_model.h"

namespace isoberg::test {

/// The calculator's start-up parameters with the given form and order, K'0 and K''0 as typed,
/// then the implied ones applied as the calculator does after every change.
inline EosModel modelOf(EosType type, EosOrder order, double Kp0 = 4.0, double Kpp0 = 0.0) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.Kp0 = Kp0;
    model.parameters.Kpp0 = Kpp0;
    model.eosType = type;
    model.eosOrder = order;
    applyImpliedParameters(model);
    return model;
}

inline constexpr double Tref = 298.0;

} // namespace isoberg::test
