#include "plot/axes_plots.h"

#include "plot/page_parts.h"

#include "engine/eos_catalogue.h"
#include "engine/precise_volume.h"
#include "engine/thermal_state.h"

#include <qcustomplot.h>

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace isoberg {

namespace {

constexpr int curveSamples = 160;

// The colour and marker of each fit by its name, so that an axis looks alike in every file; in
// black and white the markers still tell them apart.
PointStyle styleOf(const std::string& name, std::size_t fit) {
    static const std::array<std::pair<std::string_view, PointStyle>, 4> styles{{
        {"V", {QColor(40, 40, 40), QCPScatterStyle::ssCircle}},
        {"a", {QColor(31, 86, 160), QCPScatterStyle::ssSquare}},
        {"b", {QColor(40, 140, 60), QCPScatterStyle::ssTriangle}},
        {"c", {QColor(200, 60, 40), QCPScatterStyle::ssDiamond}},
    }};
    for (const auto& [named, style] : styles) {
        if (named == name) {
            return style;
        }
    }
    return styles[fit % styles.size()].second;
}

// A fit's quantity over its value at zero pressure: V/V0 for the volume, and l/l0 = (l^3/V0)^(1/3)
// for an edge, whose fit holds l^3 in V and 3 l^2 sigma_l in sigV.
struct Normalised {
    double V0;
    bool edge;

    double of(double V) const { return edge ? std::cbrt(V / V0) : V / V0; }
    // sigma_l / l0 = sigma(l^3) / (3 l^2 l0).
    double sigmaOf(double V, double sigV) const {
        return edge ? sigV / (3.0 * std::cbrt(V * V) * std::cbrt(V0)) : sigV / V0;
    }
    // "V/V0", "a/a0".
    static QString nameOf(const std::string& name) {
        const QString axis = QString::fromStdString(name);
        return axis + QLatin1Char('/') + axis + QLatin1Char('0');
    }
};

// The curve y(P) over the pressures of `range`, where it is finite.
template <typename Y>
std::pair<QVector<double>, QVector<double>> curveOver(const QCPRange& range, Y y) {
    QVector<double> xs;
    QVector<double> ys;
    for (int i = 0; i <= curveSamples; ++i) {
        const double P = range.lower + range.size() * i / curveSamples;
        const double value = y(P);
        if (std::isfinite(value)) {
            xs.push_back(P);
            ys.push_back(value);
        }
    }
    return {xs, ys};
}

// Why the page has nothing to draw, or nothing.
std::optional<QString> whyNotDrawn(const AxesFit& axes) {
    if (!axes.problem.empty()) {
        return QStringLiteral("The axes could not be fitted: ") + qStringOf(axes.problem);
    }
    if (axes.failed) {
        return QStringLiteral("The fit of ") + qStringOf(axes.nameOf(*axes.failed)) +
               QStringLiteral(" failed: ") + qStringOf(axes.messageOf(*axes.failed));
    }
    if (axes.data.empty()) {
        return QStringLiteral("No axes fitted yet");
    }
    return std::nullopt;
}

QString titleOf(const EosModel& model) {
    return qStringOf(eosFormOf(model.eosType).displayName) + ", order " +
           QString::number(model.eosOrder);
}

const QString everyAxis = QStringLiteral("V and every free edge of the cell (as its cube)");

void drawIsothermalAxes(QCustomPlot& plot, const AxesFit& axes, const PlotLabels& labels) {
    QCPLayoutGrid* body = newPage(plot, titleOf(axes.fits.front().model) + ", " + everyAxis);
    const auto [panel, residuals] = addPlotOverResiduals(plot, *body);
    QCPLegend* legend = addCornerLegend(*panel, QStringLiteral("axesLegend"));
    QStringList names;
    for (std::size_t i = 0; i < axes.fits.size(); ++i) {
        const FitResult& fit = axes.fits[i];
        const Normalised normalised{fit.model.parameters.V0, !axes.data[i].axis.empty()};
        const PointStyle style = styleOf(axes.nameOf(i), i);
        const DrawnPoints drawn = drawPoints(
            plot, *panel, fit, [](const PointResult& p) { return p.P; },
            [&](const PointResult& p) { return normalised.of(p.V); },
            [](const PointResult& p) { return p.sigP; },
            [&](const PointResult& p) { return normalised.sigmaOf(p.V, p.sigV); }, style);
        const DrawnPoints residual = drawPoints(
            plot, *residuals, fit, [](const PointResult& p) { return p.P; },
            [](const PointResult& p) { return p.weightedResidual; },
            [](const PointResult&) { return 0.0; }, [](const PointResult&) { return 0.0; }, style);
        // The points of each fit named by its axis in both panels.
        const QString name = qStringOf(axes.nameOf(i));
        for (const DrawnPoints* points : {&drawn, &residual}) {
            points->used->setName(name);
            points->excluded->setName(name + QStringLiteral(", left out"));
        }
        drawn.used->addToLegend(legend);
        names << Normalised::nameOf(axes.nameOf(i));
    }
    bottom(*panel)->setLabel(labels.pressure);
    left(*panel)->setLabel(names.join(QStringLiteral(", ")));
    fitAxisRanges(*panel);
    // The curves over the pressures shown; the view stays on the data.
    const QCPRange pressures = bottom(*panel)->range();
    const QCPRange ratios = left(*panel)->range();
    for (std::size_t i = 0; i < axes.fits.size(); ++i) {
        const EosModel& model = axes.fits[i].model;
        const Normalised normalised{model.parameters.V0, !axes.data[i].axis.empty()};
        const auto [xs, ys] = curveOver(pressures, [&](double P) {
            return normalised.of(preciseVolumeAtPressure(model, P, model.parameters.Tref));
        });
        addLine(plot, *panel, xs, ys, QPen(styleOf(axes.nameOf(i), i).colour, 1.4))
            ->setName(qStringOf(axes.nameOf(i)) + QStringLiteral(" fit"));
    }
    left(*panel)->setRange(ratios);

    bottom(*residuals)->setLabel(labels.pressure);
    left(*residuals)->setLabel(QStringLiteral("weighted residual"));
    left(*residuals)->ticker()->setTickCount(3);
    fitAxisRanges(*residuals);
    bottom(*residuals)->setRange(pressures);
    addLine(plot, *residuals, {pressures.lower, pressures.upper}, {0.0, 0.0},
            QPen(Qt::gray, 1.0, Qt::DashLine));
    QObject::connect(bottom(*panel), qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
                     bottom(*residuals), qOverload<const QCPRange&>(&QCPAxis::setRange));
}

void drawPvtAxes(QCustomPlot& plot, const AxesFit& axes, const PlotLabels& labels) {
    const ThermalEosModel& volume = axes.pvtFits.front().model;
    QCPLayoutGrid* body = newPage(
        plot, titleOf(volume.isotherm) + ", with " +
                  qStringOf(thermalKindInfo(volume.thermal.kind).longName) + ",\n" + everyAxis);
    // Every fit holds the same points at the same temperatures.
    const TemperatureColours colours(axes.pvtFits.front());
    const std::vector<double> temperatures = isothermsToDraw(axes.pvtFits.front(), labels);
    auto* tops = new QCPMarginGroup(&plot);
    auto* bottoms = new QCPMarginGroup(&plot);
    std::vector<DrawnPvtPoint> drawn;
    for (std::size_t i = 0; i < axes.pvtFits.size(); ++i) {
        const PvtFitResult& fit = axes.pvtFits[i];
        const Normalised normalised{fit.model.isotherm.parameters.V0, !axes.data[i].axis.empty()};
        auto* column = new QCPLayoutGrid;
        body->addElement(0, static_cast<int>(i), column);
        const auto [panel, residuals] = addPlotOverResiduals(plot, *column);
        panel->setMarginGroup(QCP::msTop, tops);
        residuals->setMarginGroup(QCP::msBottom, bottoms);
        drawTemperaturePoints(
            plot, *panel, fit, colours, [](const PvtPointResult& p) { return p.P; },
            [&](const PvtPointResult& p) { return normalised.of(p.V); },
            [](const PvtPointResult& p) { return p.sigP; },
            [&](const PvtPointResult& p) { return normalised.sigmaOf(p.V, p.sigV); }, drawn);
        bottom(*panel)->setLabel(labels.pressure);
        left(*panel)->setLabel(Normalised::nameOf(axes.nameOf(i)));
        fitAxisRanges(*panel);
        const QCPRange pressures = bottom(*panel)->range();
        const QCPRange ratios = left(*panel)->range();
        std::vector<QCPGraph*> isotherms;
        for (const double T : temperatures) {
            const auto [xs, ys] = curveOver(pressures, [&](double P) {
                return normalised.of(solveThermalVolume(fit.model, P, T).volume);
            });
            QCPGraph* isotherm = addLine(plot, *panel, xs, ys, QPen(colours.of(T), 1.4));
            isotherm->setName(QString::number(T, 'f', 0) + QStringLiteral(" K"));
            isotherms.push_back(isotherm);
        }
        if (i == 0) {
            QCPLegend* legend = addCornerLegend(*panel, QStringLiteral("isothermLegend"));
            legend->setRowSpacing(0);
            for (QCPGraph* isotherm : isotherms) {
                isotherm->addToLegend(legend);
            }
        }
        bottom(*panel)->setRange(pressures);
        left(*panel)->setRange(ratios);
        drawTemperatureResiduals(
            plot, *residuals, fit, colours, [](const PvtPointResult& p) { return p.P; },
            labels.pressure, drawn);
    }
    QCPColorScale* scale = addTemperatureScale(plot, colours);
    body->addElement(0, static_cast<int>(axes.pvtFits.size()), scale);
    scale->setMarginGroup(QCP::msTop, tops);
    scale->setMarginGroup(QCP::msBottom, bottoms);
}

} // namespace

void drawAxesPlot(QCustomPlot& plot, const AxesFit& axes, const PlotLabels& labels) {
    if (const auto why = whyNotDrawn(axes)) {
        showNothing(plot, *why);
    } else if (axes.pvtFits.empty()) {
        drawIsothermalAxes(plot, axes, labels);
    } else {
        drawPvtAxes(plot, axes, labels);
    }
    plot.replot();
}

bool exportAxesPage(const AxesFit& axes, const PlotLabels& labels, const QString& fileName,
                    QString& error, const PageFormat& format) {
    if (const auto why = whyNotDrawn(axes)) {
        error = *why;
        return false;
    }
    // A column of 380 pixels for each axis over temperature.
    const int width = axes.pvtFits.empty() ? 800 : 380 * static_cast<int>(axes.data.size()) + 120;
    return exportPage(
        width, 750, format, [&](QCustomPlot& plot) { drawAxesPlot(plot, axes, labels); }, fileName,
        error);
}

} // namespace isoberg
