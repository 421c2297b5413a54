#pragma once

#include "fit/energy_data.h"
#include "fit/energy_fit.h"
#include "fit/fit_report.h"
#include "plot/fit_plots.h"

#include <QString>

class QCustomPlot;

// The plots of an energy-volume fit: E against V with the fitted curve over a panel of the
// residuals Ecalc - Eobs, and beside them the P-V curve that the fitted E(V) implies,
// P = -dE/dV, in GPa.
namespace isoberg {

/// Clears `plot` and lays out the page of a converged energy fit.
void showEnergyFitPage(QCustomPlot& plot, const EnergyFitResult& fit, const EnergyData& data,
                       const EnergyBasis& basis);

/// The page rendered offscreen (a QApplication must exist) and written to a file as
/// exportPlot does: .pdf, .png or .svg. Returns false with a one-line reason.
bool exportEnergyFitPage(const EnergyFitResult& fit, const EnergyData& data,
                         const EnergyBasis& basis, const QString& fileName, QString& error,
                         const PageFormat& format = {});

} // namespace isoberg
