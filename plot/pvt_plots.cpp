#include "plot/pvt_plots.h"

#include "plot/page_parts.h"

#include "engine/eos_catalogue.h"
#include "engine/thermal_state.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace isoberg {

namespace {

constexpr int curveSamples = 120;

void drawPressureVolume(QCustomPlot& plot, QCPAxisRect& rect, const PvtFitResult& fit,
                        const TemperatureColours& colours, const PlotLabels& labels,
                        std::vector<DrawnPvtPoint>& drawn) {
    drawTemperaturePoints(
        plot, rect, fit, colours, [](const PvtPointResult& p) { return p.V; },
        [](const PvtPointResult& p) { return p.P; }, [](const PvtPointResult& p) { return p.sigV; },
        [](const PvtPointResult& p) { return p.sigP; }, drawn);
    bottom(rect)->setLabel(labels.volume);
    left(rect)->setLabel(labels.pressure);
    fitAxisRanges(rect);
    const QCPRange volumes = bottom(rect)->range();
    const QCPRange pressures = left(rect)->range();
    const std::vector<double> temperatures = isothermsToDraw(fit, labels);
    std::vector<QCPGraph*> isotherms;
    for (const double T : temperatures) {
        QVector<double> xs;
        QVector<double> ys;
        for (int i = 0; i <= curveSamples; ++i) {
            const double V = volumes.lower + volumes.size() * i / curveSamples;
            const double P = pressureAtVolumeAndTemperature(fit.model, V, T);
            if (std::isfinite(P)) {
                xs.push_back(V);
                ys.push_back(P);
            }
        }
        QCPGraph* isotherm = addLine(plot, rect, xs, ys, QPen(colours.of(T), 1.4));
        isotherm->setName(QString::number(T, 'f', 0) + QStringLiteral(" K"));
        isotherms.push_back(isotherm);
        if (labels.bandConfidence) {
            // The band about the isotherm, dashed in its colour.
            QVector<double> upper;
            QVector<double> lower;
            for (qsizetype i = 0; i < xs.size(); ++i) {
                const double half = pressureBandHalfWidth(fit, xs[i], T, *labels.bandConfidence);
                upper.push_back(ys[i] + half);
                lower.push_back(ys[i] - half);
            }
            for (const auto* edge : {&upper, &lower}) {
                addLine(plot, rect, xs, *edge, QPen(colours.of(T), 0.9, Qt::DashLine))
                    ->setName(QString::number(*labels.bandConfidence, 'g', 4) +
                              QStringLiteral("% band"));
            }
        }
    }
    // Each isotherm named by its temperature, in the corner of high pressure and large volume
    // that no solid reaches.
    QCPLegend* legend = addCornerLegend(rect, QStringLiteral("isothermLegend"));
    legend->setRowSpacing(0);
    for (QCPGraph* isotherm : isotherms) {
        isotherm->addToLegend(legend);
    }
    // The curves reach beyond the data: the view stays on the data.
    bottom(rect)->setRange(volumes);
    left(rect)->setRange(pressures);
}

// The zero-pressure volumes against T with the fitted V(0, T).
void drawZeroPressureVolume(QCustomPlot& plot, QCPAxisRect& rect, const PvtFitResult& fit,
                            const TemperatureColours& colours, const PlotLabels& labels) {
    for (const PvtPointResult& point : fit.points) {
        if (point.P == 0.0) {
            addTemperaturePoints(plot, rect, {point.T}, {point.V}, colours.of(point.T), point.used);
        }
    }
    QVector<double> xs;
    QVector<double> ys;
    for (int i = 0; i <= curveSamples; ++i) {
        const double T = colours.range.lower + colours.range.size() * i / curveSamples;
        const double V = solveThermalVolume(fit.model, 0.0, T).volume;
        if (T > 0.0 && std::isfinite(V)) {
            xs.push_back(T);
            ys.push_back(V);
        }
    }
    addLine(plot, rect, xs, ys, QPen(QColor(60, 60, 60), 1.4));
    bottom(rect)->setLabel(QStringLiteral("T (K)"));
    left(rect)->setLabel(QStringLiteral("V at P = 0 (") + labels.volumeUnit + QLatin1Char(')'));
    fitAxisRanges(rect);
}

} // namespace

std::vector<double> isothermTemperatures(const PvtFitResult& fit, std::size_t most) {
    std::set<double> distinct;
    for (const PvtPointResult& point : fit.points) {
        if (point.used && std::isfinite(point.T)) {
            distinct.insert(point.T);
        }
    }
    std::vector<double> sorted(distinct.begin(), distinct.end());
    if (sorted.size() <= most) {
        return sorted;
    }
    // Clusters split at the largest gaps between neighbouring temperatures, but never at a gap
    // of less than 2% of the range: data spread evenly make fewer clusters.
    std::vector<std::size_t> gaps(sorted.size() - 1);
    std::iota(gaps.begin(), gaps.end(), 0);
    std::stable_sort(gaps.begin(), gaps.end(), [&sorted](std::size_t a, std::size_t b) {
        return sorted[a + 1] - sorted[a] > sorted[b + 1] - sorted[b];
    });
    const double smallest = 0.02 * (sorted.back() - sorted.front());
    std::vector<std::size_t> ends;
    for (const std::size_t gap : gaps) {
        if (ends.size() + 1 >= most || sorted[gap + 1] - sorted[gap] < smallest) {
            break;
        }
        ends.push_back(gap);
    }
    std::sort(ends.begin(), ends.end());
    ends.push_back(sorted.size() - 1);
    std::vector<double> temperatures;
    std::size_t first = 0;
    for (const std::size_t last : ends) {
        double sum = 0.0;
        for (std::size_t i = first; i <= last; ++i) {
            sum += sorted[i];
        }
        const double mean = sum / static_cast<double>(last - first + 1);
        temperatures.push_back(std::round(mean / 10.0) * 10.0);
        first = last + 1;
    }
    return temperatures;
}

bool hasZeroPressurePlot(const PvtFitResult& fit) {
    return fit.converged() && std::any_of(fit.points.begin(), fit.points.end(),
                                          [](const PvtPointResult& p) { return p.P == 0.0; });
}

double pressureBandHalfWidth(const PvtFitResult& fit, double V, double T, double confidence) {
    const auto n = static_cast<Eigen::Index>(fit.refinedParameters.size());
    Eigen::VectorXd gradient(n);
    for (Eigen::Index j = 0; j < n; ++j) {
        const Parameter parameter = fit.refinedParameters[static_cast<std::size_t>(j)];
        const double p = parameterValue(fit.model, parameter);
        const double h = 1e-6 * (p != 0.0 ? std::abs(p) : 1.0);
        const auto pressureWith = [&](double x) {
            ThermalEosModel moved = fit.model;
            setParameterValue(moved, parameter, x);
            applyImpliedParameters(moved.isotherm);
            return pressureAtVolumeAndTemperature(moved, V, T);
        };
        gradient(j) = (pressureWith(p + h) - pressureWith(p - h)) / (2.0 * h);
    }
    return bandHalfWidth(gradient, fit.covariance, confidence);
}

std::vector<DrawnPvtPoint> showPvtFitPage(QCustomPlot& plot, const PvtFitResult& fit,
                                          const PlotLabels& labels) {
    std::vector<DrawnPvtPoint> drawn;
    const EosModel& isotherm = fit.model.isotherm;
    QCPLayoutGrid* body =
        newPage(plot, qStringOf(eosFormOf(isotherm.eosType).displayName) + ", order " +
                          QString::number(isotherm.eosOrder) + ",\nwith " +
                          qStringOf(thermalKindInfo(fit.model.thermal.kind).longName));
    const TemperatureColours colours(fit);

    // P-V over the residuals against P on the left, with the colour scale of temperature.
    auto* leftColumn = new QCPLayoutGrid;
    body->addElement(0, 0, leftColumn);
    const auto [pv, againstP] = addPlotOverResiduals(plot, *leftColumn);
    drawPressureVolume(plot, *pv, fit, colours, labels, drawn);
    drawTemperatureResiduals(
        plot, *againstP, fit, colours, [](const PvtPointResult& p) { return p.P; }, labels.pressure,
        drawn);
    if (labels.parameters) {
        QStringList lines;
        for (const Parameter parameter :
             pvtFitParameters(isotherm.eosType, isotherm.eosOrder, fit.model.thermal.kind)) {
            if (!isImplied(parameter, isotherm.eosType, isotherm.eosOrder)) {
                lines << parameterLine(parameter, parameterValue(fit.model, parameter),
                                       fit.refined[indexOf(parameter)], fit.esd[indexOf(parameter)],
                                       labels);
            }
        }
        addNote(plot, *pv, lines, Qt::AlignBottom | Qt::AlignLeft);
    }

    // The colour scale a narrow bar beside the P-V panel alone, its few ticks readable.
    QCPColorScale* scale = addTemperatureScale(plot, colours);
    leftColumn->addElement(0, 1, scale);
    leftColumn->setColumnStretchFactors({1.0, 0.01});
    auto* scaleMargins = new QCPMarginGroup(&plot);
    pv->setMarginGroup(QCP::msTop | QCP::msBottom, scaleMargins);
    scale->setMarginGroup(QCP::msTop | QCP::msBottom, scaleMargins);

    // The residuals against T, and V0(T) where the data have points at zero pressure, right.
    auto* rightColumn = new QCPLayoutGrid;
    body->addElement(0, 1, rightColumn);
    QCPAxisRect* againstT = newAxisRect(plot);
    rightColumn->addElement(0, 0, againstT);
    drawTemperatureResiduals(
        plot, *againstT, fit, colours, [](const PvtPointResult& p) { return p.T; },
        QStringLiteral("T (K)"), drawn);
    if (hasZeroPressurePlot(fit)) {
        QCPAxisRect* zero = newAxisRect(plot);
        rightColumn->addElement(1, 0, zero);
        drawZeroPressureVolume(plot, *zero, fit, colours, labels);
    }
    body->setColumnStretchFactors({3.0, 1.4});
    plot.replot();
    return drawn;
}

bool exportPvtFitPage(const PvtFitResult& fit, const PlotLabels& labels, const QString& fileName,
                      QString& error, const PageFormat& format) {
    return exportPage(
        1200, 750, format, [&](QCustomPlot& plot) { showPvtFitPage(plot, fit, labels); }, fileName,
        error);
}

} // namespace isoberg
