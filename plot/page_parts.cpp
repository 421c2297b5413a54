#include "plot/page_parts.h"

namespace isoberg {

QCPGraph* scatterGraph(QCustomPlot& plot, QCPAxisRect& rect, bool hollow, const PointStyle& style) {
    QCPGraph* graph = plot.addGraph(rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atLeft));
    graph->setLineStyle(QCPGraph::lsNone);
    if (hollow) {
        graph->setScatterStyle(
            QCPScatterStyle(style.shape, QPen(style.colour, 1.2), QBrush(Qt::white), 6));
        graph->setPen(QPen(style.colour));
    } else if (style.shape == QCPScatterStyle::ssCircle) {
        // A disc of 6 px under an outline of 1.2 px in its colour, drawn as the one fill of
        // 7.2 px it looks like (no pen: a scatter without its own takes the graph's). Stroking
        // the outline took 3/4 of the points' drawing: an edit at 1000 points took 43.8 ms of
        // CPU, now 26.1; a wheel step at 10,000, 44.2 ms, now 14.5 (fitgui_bench, in turn).
        graph->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::NoPen), QBrush(style.colour), 7.2));
        graph->setPen(Qt::NoPen);
    } else {
        // Other markers, on pages of a few points, filled within an outline of their colour.
        graph->setScatterStyle(
            QCPScatterStyle(style.shape, QPen(style.colour, 1.2), QBrush(style.colour), 6.5));
        graph->setPen(Qt::NoPen);
    }
    return graph;
}

QCPGraph* addLine(QCustomPlot& plot, QCPAxisRect& rect, const QVector<double>& xs,
                  const QVector<double>& ys, const QPen& pen) {
    QCPGraph* graph = plot.addGraph(rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atLeft));
    graph->setLayer(curveLayer(plot));
    // Sorted by the graph: a line may run towards smaller x (the strain of Vinet's form).
    graph->setData(xs, ys);
    graph->setPen(pen);
    return graph;
}

QCPLegend* addCornerLegend(QCPAxisRect& rect, const QString& objectName) {
    auto* legend = new QCPLegend;
    legend->setObjectName(objectName);
    rect.insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
    legend->setLayer(QStringLiteral("legend"));
    legend->setBrush(QBrush(QColor(255, 255, 255, 230)));
    legend->setFont(QFont(QStringLiteral("sans"), 8));
    return legend;
}

TemperatureColours::TemperatureColours(const PvtFitResult& fit) {
    bool first = true;
    for (const PvtPointResult& point : fit.points) {
        if (first) {
            range = QCPRange(point.T, point.T);
            first = false;
        }
        range.expand(point.T);
    }
    // One temperature still needs a span to place its colour in.
    if (!(range.size() > 0.0)) {
        range = QCPRange(range.lower - 1.0, range.upper + 1.0);
    }
    // The hottest end of gpThermal is near white: stop short of it.
    gradient.setColorStopAt(1.0, QColor(200, 40, 30));
}

std::vector<double> isothermsToDraw(const PvtFitResult& fit, const PlotLabels& labels) {
    return labels.isotherms.empty() ? isothermTemperatures(fit) : labels.isotherms;
}

QCPColorScale* addTemperatureScale(QCustomPlot& plot, const TemperatureColours& colours) {
    auto* scale = new QCPColorScale(&plot);
    scale->setType(QCPAxis::atRight);
    scale->setGradient(colours.gradient);
    scale->setDataRange(colours.range);
    scale->axis()->setLabel(QStringLiteral("T (K)"));
    scale->axis()->ticker()->setTickCount(4);
    scale->setBarWidth(8);
    return scale;
}

QCPGraph* addTemperaturePoints(QCustomPlot& plot, QCPAxisRect& rect, const QVector<double>& xs,
                               const QVector<double>& ys, const QColor& colour, bool used) {
    QCPGraph* graph = plot.addGraph(rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atLeft));
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(
        used ? QCPScatterStyle::ssDisc : QCPScatterStyle::ssCircle, QPen(colour.darker(130), 1.0),
        used ? QBrush(colour) : QBrush(Qt::white), 6));
    graph->setData(xs, ys);
    return graph;
}

} // namespace isoberg
