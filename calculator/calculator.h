#pragma once

#include "calculator/calculator_state.h"
#include "dialog/dialog.h"

#include <iosfwd>

// The calculator's start-up, wiring and run: loads the dialog, attaches the handlers, stores
// the first display and runs the window until Exit.
namespace isoberg {

// What runCalculator returns, for the program to return as its exit status.
inline constexpr int calculatorEnded = 0;
inline constexpr int calculatorDialogNotFound = 1;
inline constexpr int calculatorNoWindow = 2;

/// The program's entry: loads the calculator dialog, runs it until Exit and releases it.
/// Returns calculatorEnded, or calculatorDialogNotFound after writing "Error: dialog not
/// found" to standard output, or calculatorNoWindow when no window could be made.
int runCalculator();
/// The same with the template to load and the stream that takes the failure line, for tests.
int runCalculator(int templateId, std::ostream& out);

/// Attaches the handlers to a loaded calculator dialog (reaching `state`, which must outlive
/// the record's handlers), gives the precision up-down its range and stores the first display.
void prepareCalculator(DialogRecord& dialog, CalculatorState& state);

/// Stores the defaults and the first display in the dialog record.
void initialiseCalculator(DialogRecord& dialog, CalculatorState& state);

} // namespace isoberg
