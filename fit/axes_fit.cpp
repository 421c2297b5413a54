#include "fit/axes_fit.h"

#include "fit/axial_data.h"

#include <utility>

namespace isoberg {

namespace {

std::vector<FitResult>& fitsOf(AxesFit& axes, const FitOptions&) {
    return axes.fits;
}
std::vector<PvtFitResult>& fitsOf(AxesFit& axes, const PvtFitOptions&) {
    return axes.pvtFits;
}
FitResult fitOf(const PvData& data, const FitOptions& options) {
    return fitEquationOfState(data, options);
}
PvtFitResult fitOf(const PvData& data, const PvtFitOptions& options) {
    return fitPvtEquationOfState(data, options);
}

template <class Options> AxesFit fitAxes(const PvData& data, const Options& options) {
    AxesFit axes;
    if (!data.cells) {
        axes.problem = "the data have no cell columns (a, b, c, alpha, beta, gamma)";
        return axes;
    }
    std::vector<PvData> points{data};
    for (const AxialQuantity& edge : freeEdgesOf(data)) {
        Result<PvData> axial = axialDataOf(data, edge);
        if (!axial) {
            axes.problem = axial.problem().text;
            return axes;
        }
        points.push_back(std::move(*axial));
    }
    auto& fits = fitsOf(axes, options);
    for (PvData& fitted : points) {
        const std::string name = fitted.axis.empty() ? "V" : fitted.axis;
        auto fit = fitOf(fitted, options);
        axes.data.push_back(std::move(fitted));
        if (!fit.converged()) {
            fits.push_back(std::move(fit));
            axes.failed = fits.size() - 1;
            return axes;
        }
        for (const std::string& warning : fit.warnings) {
            axes.warnings.push_back(name + ": " + warning);
        }
        AxialModuli moduli = axialModuliOfFit(fit, axes.data.back());
        moduli.name = name;
        axes.rows.push_back({name, moduli, fit.chi2PerDof});
        fits.push_back(std::move(fit));
    }
    return axes;
}

} // namespace

AxesFit fitEveryAxis(const PvData& data, const FitOptions& options) {
    return fitAxes(data, options);
}

AxesFit fitEveryAxis(const PvData& data, const PvtFitOptions& options) {
    return fitAxes(data, options);
}

AxesFit fitEveryAxis(FitKind kind, const FitSettings& settings, const PvData& data) {
    return kind == FitKind::OverTemperature ? fitAxes(data, pvtFitOptionsOf(settings))
                                            : fitAxes(data, fitOptionsOf(settings, data));
}

} // namespace isoberg
