#pragma once

#include "fit/eos_fit.h"
#include "fit/pvt_fit.h"
#include "plot/fit_plots.h"

#include <QPointF>
#include <QSplitter>

#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QCPGraph;
class QCustomPlot;
class QMouseEvent;

namespace isoberg::fitgui {

// The live plots: P-V over the residuals on top, F-f and the K0-K'0 ellipses below. A plot the
// user has zoomed or panned keeps its view through refits until the zoom is reset; hovering a
// point names it and a click selects it.
class PlotPanel final : public QSplitter {
    Q_OBJECT

  public:
    explicit PlotPanel(QWidget* parent = nullptr);

    /// Draws a fit. A failed fit draws `points` alone, with `failure` on the plot.
    void draw(const FitResult& fit, const PvData& points, const QString& failure);
    /// Draws a converged fit over temperature: the P-V-T page of every plot in place of the
    /// P-V plot, the F-f and ellipse plots hidden (they belong to one isotherm).
    void drawPvt(const PvtFitResult& fit, const PvData& points);
    /// Forgets the views the user chose; the next draw fits every plot to its data again.
    void resetZoom();
    /// Whether the P-V plot carries the fitted parameters as value(esd); taken at the next draw.
    void showParameters(bool shown) { parametersShown_ = shown; }
    /// Draws the 95% confidence band about the fitted curves, or not.
    void showBands(bool shown) { bandsShown_ = shown; }
    /// Whether each plot shows something of the last fit (P-V, F-f, ellipses), to export it.
    std::vector<bool> plotsDrawn() const { return drawn_; }

    std::vector<QCustomPlot*> plots() const;
    std::vector<QSplitter*> splitters();

  signals:
    /// The mouse is over the point of the data with this index (none: over no point).
    void pointHovered(std::optional<std::size_t> point, QPoint globalPosition);
    /// A click (not the end of a drag) on a point of the data.
    void pointClicked(std::size_t point);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The points drawn into a plot and the data point of each.
    struct Drawn {
        DrawnPoints graphs;
        std::vector<std::size_t> usedData, excludedData;
    };
    std::optional<std::size_t> pointUnderMouse(QCustomPlot* plot, const QPointF& position) const;
    Drawn remember(const DrawnPoints& drawn, const FitResult& shown) const;

    QSplitter* lower_ = nullptr;
    QCustomPlot* pv_ = nullptr;
    QCustomPlot* strain_ = nullptr;
    QCustomPlot* ellipse_ = nullptr;
    Drawn pvPoints_, strainPoints_;
    // The points of the page over temperature, each with its data point; empty for an isotherm.
    std::vector<std::pair<QCPGraph*, std::size_t>> pvtPoints_;
    std::set<QCustomPlot*> zoomed_;
    bool parametersShown_ = false;
    bool bandsShown_ = false;
    std::vector<bool> drawn_{false, false, false};
    QPointF pressedAt_; // where a mouse button went down on a plot
};

} // namespace isoberg::fitgui
