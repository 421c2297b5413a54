#pragma once

#include "fit/eos_fit.h"
#include "fit/pvt_fit.h"
#include "plot/fit_plots.h"
#include "plot/pvt_plots.h"

#include <QColor>
#include <QPen>
#include <QString>
#include <QVector>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// The parts the pages of the plot library are drawn with: a fit's points with their error bars
// in one colour and marker (used filled, left out hollow), or each in the colour of its
// temperature with the colour scale beside them, the curves beneath them, and the legends in a
// panel's corner.
namespace isoberg {

/// A panel's pressure (bottom) and quantity (left) axes.
inline QCPAxis* bottom(QCPAxisRect& rect) {
    return rect.axis(QCPAxis::atBottom);
}
inline QCPAxis* left(QCPAxisRect& rect) {
    return rect.axis(QCPAxis::atLeft);
}

// The colour and marker of the points of one set.
struct PointStyle {
    QColor colour{31, 86, 160};
    QCPScatterStyle::ScatterShape shape = QCPScatterStyle::ssCircle;
};

/// A graph of points without a line, in `style`: filled, or hollow.
QCPGraph* scatterGraph(QCustomPlot& plot, QCPAxisRect& rect, bool hollow,
                       const PointStyle& style = {});

/// A graph of a line drawn with `pen` on the curves' layer, beneath the points.
QCPGraph* addLine(QCustomPlot& plot, QCPAxisRect& rect, const QVector<double>& xs,
                  const QVector<double>& ys, const QPen& pen);

/// A legend of its own in the top right corner of `rect`, for the caller to fill.
QCPLegend* addCornerLegend(QCPAxisRect& rect, const QString& objectName);

/// The points of a fit in two graphs (used, and excluded drawn hollow), each with x and y values
/// and error bars; skips points whose x or y is not finite.
template <typename X, typename Y, typename SigX, typename SigY>
DrawnPoints drawPoints(QCustomPlot& plot, QCPAxisRect& rect, const FitResult& fit, X x, Y y,
                       SigX sigX, SigY sigY, const PointStyle& style = {}) {
    DrawnPoints drawn;
    drawn.used = scatterGraph(plot, rect, false, style);
    drawn.excluded = scatterGraph(plot, rect, true, style);
    for (const bool used : {true, false}) {
        std::vector<std::size_t>& indices = used ? drawn.usedPoints : drawn.excludedPoints;
        for (std::size_t i = 0; i < fit.points.size(); ++i) {
            const PointResult& point = fit.points[i];
            if (point.used == used && std::isfinite(x(point)) && std::isfinite(y(point))) {
                indices.push_back(i);
            }
        }
        // A graph takes its points in the order of x: it finds what is in view, and which point
        // is under the mouse, by bisection.
        std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
            return x(fit.points[a]) < x(fit.points[b]);
        });
        QVector<double> xs;
        QVector<double> ys;
        QVector<double> xErrors;
        QVector<double> yErrors;
        for (const std::size_t i : indices) {
            const PointResult& point = fit.points[i];
            xs.push_back(x(point));
            ys.push_back(y(point));
            xErrors.push_back(std::isfinite(sigX(point)) ? sigX(point) : 0.0);
            yErrors.push_back(std::isfinite(sigY(point)) ? sigY(point) : 0.0);
        }
        QCPGraph* graph = used ? drawn.used : drawn.excluded;
        graph->setData(xs, ys, true);
        graph->setName(used ? "data" : "left out");
        addErrorBars(graph, false, xErrors);
        addErrorBars(graph, true, yErrors);
    }
    return drawn;
}

// The colours of temperature: cold blue to hot red, over the range of the data.
struct TemperatureColours {
    // QCPColorGradient::color caches its table, so it is not const.
    mutable QCPColorGradient gradient{QCPColorGradient::gpThermal};
    QCPRange range;

    explicit TemperatureColours(const PvtFitResult& fit);
    QColor of(double T) const { return QColor::fromRgb(gradient.color(T, range)); }
};

/// The temperatures of the isotherms a page draws: those of `labels`, or else the data's
/// gathered into a few (isothermTemperatures).
std::vector<double> isothermsToDraw(const PvtFitResult& fit, const PlotLabels& labels);

/// The colour scale of `colours`, a narrow bar titled "T (K)" for the caller to place.
QCPColorScale* addTemperatureScale(QCustomPlot& plot, const TemperatureColours& colours);

/// The points of one temperature (used filled, left out hollow) in its colour.
QCPGraph* addTemperaturePoints(QCustomPlot& plot, QCPAxisRect& rect, const QVector<double>& xs,
                               const QVector<double>& ys, const QColor& colour, bool used);

/// Every point of a fit over temperature at (x, y) in a graph of its own, in the colour of its
/// temperature, with its error bars; kept in `drawn`.
template <typename X, typename Y, typename SigX, typename SigY>
void drawTemperaturePoints(QCustomPlot& plot, QCPAxisRect& rect, const PvtFitResult& fit,
                           const TemperatureColours& colours, X x, Y y, SigX sigX, SigY sigY,
                           std::vector<DrawnPvtPoint>& drawn) {
    for (std::size_t i = 0; i < fit.points.size(); ++i) {
        const PvtPointResult& point = fit.points[i];
        if (std::isfinite(x(point)) && std::isfinite(y(point))) {
            QCPGraph* graph = addTemperaturePoints(plot, rect, {x(point)}, {y(point)},
                                                   colours.of(point.T), point.used);
            const auto finite = [](double value) { return std::isfinite(value) ? value : 0.0; };
            addErrorBars(graph, false, {finite(sigX(point))});
            addErrorBars(graph, true, {finite(sigY(point))});
            drawn.push_back({graph, i});
        }
    }
}

/// A panel of the weighted residuals of a fit over temperature against x, coloured by
/// temperature, with its zero line; the points kept in `drawn`.
template <typename X>
void drawTemperatureResiduals(QCustomPlot& plot, QCPAxisRect& rect, const PvtFitResult& fit,
                              const TemperatureColours& colours, X x, const QString& label,
                              std::vector<DrawnPvtPoint>& drawn) {
    const auto noError = [](const PvtPointResult&) { return 0.0; };
    drawTemperaturePoints(
        plot, rect, fit, colours, x, [](const PvtPointResult& p) { return p.weightedResidual; },
        noError, noError, drawn);
    rect.axis(QCPAxis::atBottom)->setLabel(label);
    rect.axis(QCPAxis::atLeft)->setLabel(QStringLiteral("weighted residual"));
    rect.axis(QCPAxis::atLeft)->ticker()->setTickCount(3);
    fitAxisRanges(rect);
    const QCPRange range = rect.axis(QCPAxis::atBottom)->range();
    addLine(plot, rect, {range.lower, range.upper}, {0.0, 0.0}, QPen(Qt::gray, 1.0, Qt::DashLine));
}

} // namespace isoberg
