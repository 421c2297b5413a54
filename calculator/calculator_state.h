#pragma once

#include "dialog/dialog.h"
#include "engine/eos_model.h"

#include <cstdint>
#include <iosfwd>

namespace isoberg {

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
};

// The program's entry: loads the calculator dialog, runs it until Exit and releases it.
void runCalculator();
// The same with the template to load and the stream that takes the failure line, for tests.
void runCalculator(int templateId, std::ostream& out);

// Attaches the handlers to a loaded calculator dialog (reaching `state`, which must outlive
// the record's handlers), gives the precision up-down its range and stores the first display.
void prepareCalculator(DialogRecord& dialog, CalculatorState& state);

// Stores the defaults and the first display in the dialog record.
void initialiseCalculator(DialogRecord& dialog, CalculatorState& state);

} // namespace isoberg
