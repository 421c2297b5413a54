#pragma once

#include "fit/axes_fit.h"
#include "plot/fit_plots.h"

#include <QString>

class QCustomPlot;

// The plot of every axis of the unit cell against pressure that high-pressure structure papers
// draw: V/V0 and l/l0 of each free edge, from the fits of fitEveryAxis, for isoberg-fit --axes
// --plot and the fit window's page of every axis.
namespace isoberg {

/// Clears `plot`, lays out the page of `axes` and replots it. Each fit's V0 and l0 = V0^(1/3)
/// (of the model of l^3) are its own; the curve of an edge is that model turned back into
/// l/l0 = (V(P)/V0)^(1/3).
///
/// Isothermal fits: one panel of V/V0 and l/l0 of every axis against P, the points with error
/// bars (sigma_P across; sigma_V/V0, sigma_l/l0 up), left-out points hollow, each fit's curve, a
/// legend ("axesLegend") naming each by its points (V, a, c), over one panel of every fit's
/// weighted residuals; each fit in a colour and marker of its own, which its name chooses.
///
/// Fits over temperature: a column for each axis (V first), its panel of V/V0 or l/l0 against P
/// over a panel of its fit's weighted residuals. V0 and l0 are those of the fit's reference
/// isotherm at P = 0; each point is in the colour of its temperature on the one colour scale
/// beside the columns, each fitted isotherm (labels.isotherms, or else the data's temperatures
/// gathered into a few, as the page of a P-V-T fit draws them) in the colour of its own, named
/// in the legend of the volume's panel ("isothermLegend").
///
/// `labels` are those of the data of the volume (plotLabelsOf): the pressure's title and unit.
/// Where the axes were not fitted (cells that could not be read, a fit that failed), the plot
/// says why instead.
void drawAxesPlot(QCustomPlot& plot, const AxesFit& axes, const PlotLabels& labels);

/// The page of drawAxesPlot rendered offscreen (a QApplication must exist) and written to a file
/// as exportPlot does: .pdf, .png or .svg at the size of `format`. Returns false with a one-line
/// reason, also when the axes were not fitted.
bool exportAxesPage(const AxesFit& axes, const PlotLabels& labels, const QString& fileName,
                    QString& error, const PageFormat& format = {});

} // namespace isoberg
