#include "fit_solver_module.h"

// A solver module of another build: the window must refuse it by its identity and never call
// its fits.
extern "C" const isoberg::fitgui::FitSolverFunctions* isobergFitSolverFunctions() {
    static const isoberg::fitgui::FitSolverFunctions functions{
        {"0.0.1", 0, 0, 0, 0, 0}, nullptr, nullptr};
    return &functions;
}
