#pragma once

#include "fit/axes_fit.h"
#include "fit/pv_data.h"

#include <QWidget>

class QCustomPlot;
class QLabel;
class QTableWidget;

namespace isoberg::fitgui {

// The page of every axis: the volume and each edge the crystal system leaves free, fitted alike
// with the Model panel's choices (fitEveryAxis), in the table isoberg-fit --axes prints: l0 or
// V0, M0 or K0, M'0 or K'0, beta0 and chi^2/dof with their esd's, and for cells of right angles
// the check of beta_V against beta_a + beta_b + beta_c, over the plot of V/V0 and l/l0 of every
// axis against P that isoberg-fit --axes --plot draws.
class AxesPage final : public QWidget {
    Q_OBJECT

  public:
    explicit AxesPage(QWidget* parent = nullptr);

    /// Shows the fits of every axis of `volumes`, the data of V (whose units the titles take), with
    /// `warnings` above them; a fit that failed is named with its reason below those before it.
    void showAxes(const AxesFit& axes, const PvData& volumes, const QStringList& warnings,
                  const QString& failure);
    /// Shows why the axes are not fitted (rich text) in place of the table and the plot.
    void showNoFit(const QString& why);
    /// The plot of every axis, to export.
    QCustomPlot& plot() { return *plot_; }

  private:
    QLabel* title_ = nullptr;
    QLabel* warnings_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* check_ = nullptr;
    QLabel* message_ = nullptr;
    QCustomPlot* plot_ = nullptr;
};

} // namespace isoberg::fitgui
