#pragma once

#include "fit/pv_data.h"
#include "fit/pvt_fit.h"
#include "plot/fit_plots.h"

#include <QString>

#include <cstddef>
#include <vector>

class QCPGraph;
class QCustomPlot;

// The plots of a fit over temperature: P-V with the points coloured by their temperature on a
// colour scale and the fitted isotherm at each temperature of the data, the weighted residuals
// against P and against T, and V0(T) where the data hold points at zero pressure.
namespace isoberg {

/// Whether the data hold points at zero pressure, for a V0(T) plot.
bool hasZeroPressurePlot(const PvtFitResult& fit);

// A point drawn on the page: its graph (one point each, in the colour of its temperature) and
// its index into PvtFitResult::points.
struct DrawnPvtPoint {
    QCPGraph* graph = nullptr;
    std::size_t point = 0;
};

/// The half-width z sigma_P(V, T) of the band of `confidence` per cent about the fitted isotherm
/// at T, as pressureBandHalfWidth has it for an isothermal fit: the fit's covariance of every
/// refined parameter, the thermal ones among them.
double pressureBandHalfWidth(const PvtFitResult& fit, double V, double T, double confidence);

/// Clears `plot` and lays out the one page of every plot of a converged fit; the points drawn
/// in its P-V and residual panels.
std::vector<DrawnPvtPoint> showPvtFitPage(QCustomPlot& plot, const PvtFitResult& fit,
                                          const PlotLabels& labels);

/// The page rendered offscreen (a QApplication must exist) and written as exportPlot does.
bool exportPvtFitPage(const PvtFitResult& fit, const PlotLabels& labels, const QString& fileName,
                      QString& error, const PageFormat& format = {});

/// The temperatures of the isotherms drawn by default: the data's distinct temperatures
/// gathered at their largest gaps into at most `most` clusters, each the mean of its own
/// temperatures rounded to 10 K.
std::vector<double> isothermTemperatures(const PvtFitResult& fit, std::size_t most = 6);

} // namespace isoberg
