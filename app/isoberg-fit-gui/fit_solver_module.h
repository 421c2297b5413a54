#pragma once

#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

#include <cstddef>
#include <string_view>

// The fits as the window's solver module offers them. The module is built from the same sources
// as the window; its identity (the version and the sizes of what crosses between them) is
// checked before any call, so that a module left from another build is refused, not run.
namespace isoberg::fitgui {

struct FitSolverIdentity {
    const char* version;
    std::size_t dataSize;
    std::size_t optionsSize;
    std::size_t resultSize;
    std::size_t pvtOptionsSize;
    std::size_t pvtResultSize;

    friend bool operator==(const FitSolverIdentity& a, const FitSolverIdentity& b) {
        return std::string_view(a.version) == std::string_view(b.version) &&
               a.dataSize == b.dataSize && a.optionsSize == b.optionsSize &&
               a.resultSize == b.resultSize && a.pvtOptionsSize == b.pvtOptionsSize &&
               a.pvtResultSize == b.pvtResultSize;
    }
};

inline FitSolverIdentity thisBuildsFitSolverIdentity() {
    return {ISOBERG_FIT_GUI_VERSION, sizeof(PvData),        sizeof(FitOptions),
            sizeof(FitResult),       sizeof(PvtFitOptions), sizeof(PvtFitResult)};
}

struct FitSolverFunctions {
    FitSolverIdentity identity;
    FitResult (*fitIsotherm)(const PvData& data, const FitOptions& options);
    PvtFitResult (*fitOverTemperature)(const PvData& data, const PvtFitOptions& options);
};

} // namespace isoberg::fitgui

/// The one symbol the module exports.
extern "C" const isoberg::fitgui::FitSolverFunctions* isobergFitSolverFunctions();
