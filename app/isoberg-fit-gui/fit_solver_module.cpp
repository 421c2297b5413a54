#include "fit_solver_module.h"

// The fits, with Ceres and the libraries it needs (glog, BLAS, LAPACK, SuiteSparse), in a module
// of their own: the window loads it when it first fits rather than binding them all before it
// can show itself.
extern "C" const isoberg::fitgui::FitSolverFunctions* isobergFitSolverFunctions() {
    static const isoberg::fitgui::FitSolverFunctions functions{
        isoberg::fitgui::thisBuildsFitSolverIdentity(), &isoberg::fitEquationOfState,
        &isoberg::fitPvtEquationOfState};
    return &functions;
}
