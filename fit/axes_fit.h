#pragma once

#include "fit/eos_fit.h"
#include "fit/fit_kind.h"
#include "fit/fit_report.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Every axis of a file's cells fitted alike: the volume first, then each edge the symmetry
// leaves free, each edge as its cube in the place of V, with the same form, order, weighting
// and (over temperature) thermal model.
namespace isoberg {

struct AxesFit {
    std::vector<AxisFit> rows;         // the moduli of each fit that converged, V first
    std::vector<PvData> data;          // each fit's points: V, or l^3 with 3 l^2 sigma_l
    std::vector<FitResult> fits;       // isothermal: each fit, the one that failed last
    std::vector<PvtFitResult> pvtFits; // over temperature: the same
    std::vector<std::string> warnings; // each fit's, after its name: "c: ..."
    std::optional<std::size_t> failed; // the fit that failed, into data
    std::string problem;               // why the axes could not be read, naming the axis

    bool converged() const { return !failed && problem.empty(); }
    /// The name of fit i: "V", "a", "c", ...
    const std::string& nameOf(std::size_t i) const;
    /// Fit i's own message and warnings, isothermal or over temperature.
    const std::string& messageOf(std::size_t i) const;
    const std::vector<std::string>& warningsOf(std::size_t i) const;
};

/// The volume and every free edge of the cells of `data`, fitted isothermally.
AxesFit fitEveryAxis(const PvData& data, const FitOptions& options);
/// The same over temperature.
AxesFit fitEveryAxis(const PvData& data, const PvtFitOptions& options);
/// The same by the kind of fit (isothermal or over temperature) and its settings.
AxesFit fitEveryAxis(FitKind kind, const FitSettings& settings, const PvData& data);

} // namespace isoberg
