#pragma once

#include "engine/eos_model.h"
#include "engine/eos_state.h"

#include <cstdint>
#include <string>

namespace isoberg {

// A K'0 or K''0 that the user may type, kept while an order implies the parameter: the value
// and the box's text come back when an order frees the parameter again.
struct FreeParameter {
    bool held = false; // an implying order has put this aside
    double value = 0.0;
    std::string text;
    bool warning = false; // the box's mark and tooltip when it was put aside
    std::string tooltip;
};

// The calculator's whole state for one run. Every field is zero until initialiseCalculator
// stores the defaults. The entry variables hold the number last read from their box and keep
// it from one event to the next, so a null entry goes on with it.
struct CalculatorState {
    EosModel model;             // parameters, eosType and eosOrder, as the engine reads them
    std::int32_t precision = 0; // width of every computed value on screen
    double enteredPressure = 0.0;
    double currentVolume = 0.0; // the volume of the last pressure-volume event
    double enteredVolumeRatio = 0.0;
    double enteredStrain = 0.0;
    double enteredNormalisedPressure = 0.0;
    double lastStrainVolume = 0.0; // the volume the strain handler last computed
    double enteredParameter = 0.0; // shared by the four parameter boxes
    float enteredPrecision = 0.0f;
    EosState shown; // the state of the solid that the boxes show
    FreeParameter freeKp0;
    FreeParameter freeKpp0;
};

} // namespace isoberg
