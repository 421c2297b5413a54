#include "fit_solver.h"

#include "fit_solver_module.h"

#include <dlfcn.h>

#include <string>
#include <variant>

namespace isoberg::fitgui {

namespace {

using Solver = std::variant<const FitSolverFunctions*, std::string>;

// The module by its name: the window's run path holds its folder (the build tree's, or the
// installed one beside the program's libraries).
Solver loadSolver() {
    const char* const name = ISOBERG_FIT_SOLVER_MODULE;
    // The module is kept for the life of the process: its functions are the fits.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return std::string("the fitting module could not be loaded: ") +
               (reason != nullptr ? reason : name);
    }
    using Entry = const FitSolverFunctions* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "isobergFitSolverFunctions"));
    if (entry == nullptr) {
        return std::string("the fitting module ") + name + " offers no fits";
    }
    const FitSolverFunctions* functions = entry();
    if (!(functions->identity == thisBuildsFitSolverIdentity())) {
        return std::string("the fitting module ") + name + " (Isoberg " +
               functions->identity.version + ") was not built with this window (Isoberg " +
               ISOBERG_FIT_GUI_VERSION + ")";
    }
    return functions;
}

const Solver& solver() {
    static const Solver loaded = loadSolver();
    return loaded;
}

} // namespace

FitResult fitIsotherm(const PvData& data, const FitOptions& options) {
    if (const auto* functions = std::get_if<const FitSolverFunctions*>(&solver())) {
        return (*functions)->fitIsotherm(data, options);
    }
    FitResult failed;
    failed.message = std::get<std::string>(solver());
    return failed;
}

PvtFitResult fitOverTemperature(const PvData& data, const PvtFitOptions& options) {
    if (const auto* functions = std::get_if<const FitSolverFunctions*>(&solver())) {
        return (*functions)->fitOverTemperature(data, options);
    }
    PvtFitResult failed;
    failed.message = std::get<std::string>(solver());
    return failed;
}

} // namespace isoberg::fitgui
