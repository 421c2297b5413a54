#include "plot/energy_plots.h"

#include "plot/fit_plots.h"

#include "engine/eos_catalogue.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace isoberg {

namespace {

constexpr int curveSamples = 200;

const QColor dataColour(31, 86, 160);
const QColor curveColour(200, 60, 40);

// The used points filled, those left out hollow.
void addPoints(QCustomPlot& plot, QCPAxisRect& rect, const QVector<double>& xs,
               const QVector<double>& ys, bool used) {
    QCPGraph* graph = plot.addGraph(rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atLeft));
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(
        QCPScatterStyle(used ? QCPScatterStyle::ssDisc : QCPScatterStyle::ssCircle,
                        QPen(dataColour, 1.2), used ? QBrush(dataColour) : QBrush(Qt::white), 6));
    graph->setData(xs, ys);
    graph->setName(used ? "data" : "left out");
}

QCPGraph* addLine(QCustomPlot& plot, QCPAxisRect& rect, const QVector<double>& xs,
                  const QVector<double>& ys, const QPen& pen) {
    QCPGraph* graph = plot.addGraph(rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atLeft));
    graph->setData(xs, ys);
    graph->setPen(pen);
    return graph;
}

// The ranges of every plottable of a rect, with a margin.
void fitRanges(QCPAxisRect& rect) {
    rect.axis(QCPAxis::atBottom)->rescale();
    rect.axis(QCPAxis::atLeft)->rescale();
    for (QCPAxis* axis : {rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atLeft)}) {
        const QCPRange range = axis->range();
        const double margin = range.size() > 0.0 ? range.size() * 0.05 : 1.0;
        axis->setRange(range.lower - margin, range.upper + margin);
    }
}

} // namespace

void showEnergyFitPage(QCustomPlot& plot, const EnergyFitResult& fit, const EnergyData& data,
                       const EnergyBasis& basis) {
    const QString energyUnit = qStringOf(energyUnitName(basis.options.energyUnit));
    const QString volumeUnit = typesetUnit(std::string(volumeUnitName(basis.options.volumeUnit)));
    const QString per = basis.perAtom ? QStringLiteral(" per atom") : QString();
    QCPLayoutGrid* body =
        newPage(plot, qStringOf(eosFormOf(fit.model.eosType).displayName) + ", order " +
                          QString::number(fit.model.eosOrder) + ", fitted to E(V)");
    auto* leftColumn = new QCPLayoutGrid;
    body->addElement(0, 0, leftColumn);
    const auto [ev, residuals] = addPlotOverResiduals(plot, *leftColumn);
    QCPAxisRect* pv = newAxisRect(plot);
    body->addElement(0, 1, pv);

    for (const bool used : {true, false}) {
        QVector<double> volumes;
        QVector<double> energies;
        QVector<double> differences;
        for (const EnergyPoint& point : data.points) {
            if (point.use == used) {
                volumes.push_back(point.V);
                energies.push_back(point.E);
                differences.push_back(fittedEnergyAt(fit, basis.options, point.V) - point.E);
            }
        }
        addPoints(plot, *ev, volumes, energies, used);
        addPoints(plot, *residuals, volumes, differences, used);
    }
    const auto [lowest, highest] =
        std::minmax_element(data.points.begin(), data.points.end(),
                            [](const EnergyPoint& a, const EnergyPoint& b) { return a.V < b.V; });
    // The curves over the data's volumes and a little beyond, where P(V) is finite.
    const double span = highest->V - lowest->V;
    const double from = lowest->V - 0.05 * span;
    const double to = highest->V + 0.05 * span;
    QVector<double> xs;
    QVector<double> energies;
    QVector<double> pressures;
    for (int i = 0; i <= curveSamples; ++i) {
        const double V = from + (to - from) * i / curveSamples;
        const double E = fittedEnergyAt(fit, basis.options, V);
        const double P = fittedPressureAt(fit, V);
        if (V > 0.0 && std::isfinite(E) && std::isfinite(P)) {
            xs.push_back(V);
            energies.push_back(E);
            pressures.push_back(P);
        }
    }
    addLine(plot, *ev, xs, energies, QPen(curveColour, 1.6))->setName("fit");
    addLine(plot, *pv, xs, pressures, QPen(curveColour, 1.6))->setName("P = -dE/dV");
    fitRanges(*ev);
    fitRanges(*residuals);
    fitRanges(*pv);
    residuals->axis(QCPAxis::atBottom)->setRange(ev->axis(QCPAxis::atBottom)->range());
    const QCPRange range = ev->axis(QCPAxis::atBottom)->range();
    addLine(plot, *residuals, {range.lower, range.upper}, {0.0, 0.0},
            QPen(Qt::gray, 1.0, Qt::DashLine));

    const QString volume = "V (" + volumeUnit + per + ")";
    ev->axis(QCPAxis::atBottom)->setLabel(volume);
    ev->axis(QCPAxis::atLeft)->setLabel("E (" + energyUnit + per + ")");
    residuals->axis(QCPAxis::atBottom)->setLabel(volume);
    residuals->axis(QCPAxis::atLeft)->setLabel("Ecalc - E (" + energyUnit + ")");
    pv->axis(QCPAxis::atBottom)->setLabel(volume);
    pv->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("P (GPa), from the fitted E(V)"));
    plot.replot();
}

bool exportEnergyFitPage(const EnergyFitResult& fit, const EnergyData& data,
                         const EnergyBasis& basis, const QString& fileName, QString& error,
                         const PageFormat& format) {
    return exportPage(
        1100, 650, format, [&](QCustomPlot& plot) { showEnergyFitPage(plot, fit, data, basis); },
        fileName, error);
}

} // namespace isoberg
