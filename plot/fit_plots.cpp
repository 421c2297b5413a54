#include "plot/fit_plots.h"

#include "plot/page_parts.h"

#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"
#include "fit/data_header.h"
#include "model/number_text.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace isoberg {

namespace {

constexpr int curveSamples = 200;

const QColor curveColour(200, 60, 40);

// An axis title never without its unit: where the data give none, it is theirs.
QString withUnit(const QString& name, const QString& unit) {
    return name + " (" + (unit.isEmpty() ? QStringLiteral("unit of the data") : unit) + ")";
}

// Error bars that the mouse passes through. A plot asks every plottable under the mouse whether
// it is hit, for each wheel step and click; error bars answer by measuring the distance to
// each of their bars, 4.1 s of CPU for one wheel step at 10,000 points (fitgui_bench), while
// the points they belong to answer for them.
class ErrorBars final : public QCPErrorBars {
  public:
    using QCPErrorBars::QCPErrorBars;
    double selectTest(const QPointF&, bool, QVariant*) const override { return -1.0; }
};

QCPGraph* lineGraph(QCustomPlot& plot, QCPAxisRect& rect, const QVector<double>& xs,
                    const QVector<double>& ys) {
    QCPGraph* graph = addLine(plot, rect, xs, ys, QPen(curveColour, 1.6));
    graph->setName("fit");
    return graph;
}

QString strainName(EosType type) {
    switch (type) {
    case EosType::Vinet:
        return QStringLiteral("X = (V/V0)^(1/3)");
    case EosType::NaturalStrain:
        return QStringLiteral("f (natural strain)");
    default:
        return QStringLiteral("f (Eulerian strain)");
    }
}

// Points on a page of 96 per inch; a page of `format` in millimetres, or the plot's own.
QSizeF pageMillimetres(const PageFormat& format, int width, int height) {
    if (format.widthMm > 0.0 && format.heightMm > 0.0) {
        return {format.widthMm, format.heightMm};
    }
    return {width * 25.4 / 96.0, height * 25.4 / 96.0};
}

// The page's size in pixels of 96 per inch, at which it is laid out.
QSize layoutPixels(const PageFormat& format, int width, int height) {
    const QSizeF mm = pageMillimetres(format, width, height);
    return {qRound(mm.width() / 25.4 * 96.0), qRound(mm.height() / 25.4 * 96.0)};
}

} // namespace

QSize pngPixels(const PageFormat& format, int width, int height) {
    const QSizeF mm = pageMillimetres(format, width, height);
    return {qRound(mm.width() / 25.4 * format.dpi), qRound(mm.height() / 25.4 * format.dpi)};
}

void addErrorBars(QCPGraph* graph, bool valueErrors, const QVector<double>& errors) {
    // Bars of no length draw nothing but cost their time.
    if (std::all_of(errors.begin(), errors.end(), [](double error) { return error == 0.0; })) {
        return;
    }
    auto* bars = new ErrorBars(graph->keyAxis(), graph->valueAxis());
    bars->setDataPlottable(graph);
    bars->setErrorType(valueErrors ? QCPErrorBars::etValueError : QCPErrorBars::etKeyError);
    bars->setData(errors);
    const QColor colour = graph->scatterStyle().brush().style() != Qt::NoBrush &&
                                  graph->scatterStyle().brush().color() != Qt::white
                              ? graph->scatterStyle().brush().color()
                              : graph->scatterStyle().pen().color();
    bars->setPen(QPen(colour, 1.0));
    bars->setSymbolGap(0);
    bars->removeFromLegend();
}

QString curveLayer(QCustomPlot& plot) {
    QString name = QStringLiteral("curves");
    if (plot.layer(name) == nullptr) {
        plot.addLayer(name, plot.layer(QStringLiteral("main")), QCustomPlot::limBelow);
    }
    return name;
}

void addNote(QCustomPlot& plot, QCPAxisRect& rect, const QStringList& lines, Qt::Alignment corner) {
    auto* note = new QCPItemText(&plot);
    note->setObjectName(QStringLiteral("parameterNote"));
    note->setClipAxisRect(&rect);
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setAxisRect(&rect);
    const bool right = corner.testFlag(Qt::AlignRight);
    const bool top = corner.testFlag(Qt::AlignTop);
    note->position->setCoords(right ? 0.97 : 0.03, top ? 0.04 : 0.96);
    note->setPositionAlignment((right ? Qt::AlignRight : Qt::AlignLeft) |
                               (top ? Qt::AlignTop : Qt::AlignBottom));
    note->setTextAlignment(Qt::AlignLeft);
    note->setBrush(QBrush(QColor(255, 255, 255, 230)));
    note->setPen(QPen(QColor(160, 160, 160)));
    note->setPadding(QMargins(5, 3, 5, 3));
    note->setText(lines.join(QLatin1Char('\n')));
}

void showNothing(QCustomPlot& plot, const QString& why) {
    plot.clearPlottables();
    plot.clearItems();
    plot.plotLayout()->clear();
    auto* text = new QCPTextElement(&plot, why, QFont(QStringLiteral("sans"), 10));
    text->setObjectName(QStringLiteral("emptyPlotReason"));
    text->setTextColor(QColor(90, 90, 90));
    plot.plotLayout()->addElement(0, 0, text);
}

QString typesetUnit(const std::string& unit) {
    if (const auto volume = volumeUnitOfText(unit)) {
        switch (*volume) {
        case VolumeUnit::CubicBohr:
            return QStringLiteral("bohr³");
        case VolumeUnit::CubicCentimetrePerMole:
            return QStringLiteral("cm³/mol");
        case VolumeUnit::CubicAngstrom:
            return QStringLiteral("Å³");
        }
    }
    return QString::fromStdString(unit);
}

QString parameterUnit(UnitKind kind, const PlotLabels& labels) {
    const QString& pressure = labels.pressureUnit;
    switch (kind) {
    case UnitKind::Volume:
        return labels.volumeUnit;
    case UnitKind::Pressure:
        return pressure;
    case UnitKind::PerPressure:
        return pressure.isEmpty() ? QString() : pressure + QStringLiteral("⁻¹");
    case UnitKind::Temperature:
        return QStringLiteral("K");
    case UnitKind::Expansion:
        return QStringLiteral("10⁻⁵ K⁻¹");
    case UnitKind::ExpansionSlope:
        return QStringLiteral("10⁻⁸ K⁻²");
    case UnitKind::PressurePerKelvin:
        return pressure.isEmpty() ? QString() : pressure + QStringLiteral(" K⁻¹");
    case UnitKind::PerKelvin:
        return QStringLiteral("K⁻¹");
    case UnitKind::PerKelvinSquared:
        return QStringLiteral("K⁻²");
    case UnitKind::None:
    case UnitKind::Energy:
        break;
    }
    return {};
}

QString parameterLine(Parameter parameter, double value, bool refined, double esd,
                      const PlotLabels& labels) {
    const QString unit = parameterUnit(parameterInfo(parameter).unit, labels);
    const QString number = qStringOf(refined ? esdNotation(value, esd) : roundedText(value, 6));
    return qStringOf(parameterSymbol(parameter)) + " = " + number +
           (unit.isEmpty() ? QString() : " " + unit) + (refined ? QString() : " (held)");
}

void fitAxisRanges(QCPAxisRect& rect) {
    // Gathered here, not on the axes: an axis refuses a range of no size (one point).
    std::optional<std::pair<QCPRange, QCPRange>> ranges;
    for (QCPAbstractPlottable* plottable : rect.plottables()) {
        bool found = false;
        const QCPRange keys = plottable->getKeyRange(found);
        if (!found) {
            continue;
        }
        const QCPRange values = plottable->getValueRange(found);
        if (!found) {
            continue;
        }
        if (!ranges) {
            ranges = std::pair{keys, values};
        } else {
            ranges->first.expand(keys);
            ranges->second.expand(values);
        }
    }
    if (!ranges) {
        return;
    }
    for (const auto& [axis, range] :
         {std::pair{bottom(rect), ranges->first}, std::pair{left(rect), ranges->second}}) {
        const double margin = range.size() > 0.0 ? range.size() * 0.05 : 1.0;
        axis->setRange(range.lower - margin, range.upper + margin);
    }
}

QCPAxisRect* newAxisRect(QCustomPlot& plot) {
    // A legend lists what is added to it by name, not every graph of the page.
    plot.setAutoAddPlottableToLegend(false);
    auto* rect = new QCPAxisRect(&plot);
    for (QCPAxis* axis : rect->axes()) {
        axis->setLayer("axes");
        axis->grid()->setLayer("grid");
    }
    return rect;
}

QString qStringOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QCPLayoutGrid* newPage(QCustomPlot& plot, const QString& title) {
    plot.clearPlottables();
    plot.clearItems();
    plot.plotLayout()->clear();
    plot.plotLayout()->addElement(0, 0,
                                  new QCPTextElement(&plot, title, QFont("sans", 11, QFont::Bold)));
    auto* body = new QCPLayoutGrid;
    plot.plotLayout()->addElement(1, 0, body);
    return body;
}

PlotOverResiduals addPlotOverResiduals(QCustomPlot& plot, QCPLayoutGrid& grid) {
    const PlotOverResiduals rects{newAxisRect(plot), newAxisRect(plot)};
    grid.addElement(0, 0, rects.plot);
    grid.addElement(1, 0, rects.residuals);
    grid.setRowStretchFactors({3.0, 1.0});
    auto* margins = new QCPMarginGroup(&plot);
    rects.plot->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    rects.residuals->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    return rects;
}

PlotLabels plotLabelsOf(const PvData& data) {
    PlotLabels labels;
    labels.pressureUnit = typesetUnit(data.pressureUnit);
    labels.volumeUnit = typesetUnit(data.volumeUnit);
    labels.pressure = withUnit(QStringLiteral("P"), labels.pressureUnit);
    labels.volume = withUnit(QStringLiteral("V"), labels.volumeUnit);
    // An axial fit's points hold the cube of an edge or spacing of cells in A: "a³ (Å³)".
    if (!data.axis.empty()) {
        labels.volumeUnit = QStringLiteral("Å³");
        labels.volume =
            withUnit(QString::fromStdString(data.axis) + QStringLiteral("³"), labels.volumeUnit);
    }
    return labels;
}

bool hasStrainPlot(const FitResult& fit) {
    return eosFormOf(fit.model.eosType).hasStrainForm && fit.converged();
}

bool hasEllipsePlot(const FitResult& fit) {
    return fit.converged() && fit.covarianceIndex(FitParameter::K0) &&
           fit.covarianceIndex(FitParameter::Kp0);
}

double pressureBandHalfWidth(const FitResult& fit, double V, double confidence) {
    const double T = fit.model.parameters.Tref;
    const auto n = static_cast<Eigen::Index>(fit.refinedParameters.size());
    Eigen::VectorXd gradient(n);
    for (Eigen::Index j = 0; j < n; ++j) {
        const auto parameter =
            static_cast<Parameter>(fit.refinedParameters[static_cast<std::size_t>(j)]);
        const double p = parameterValue(fit.model, parameter);
        const double h = 1e-6 * (p != 0.0 ? std::abs(p) : 1.0);
        const auto pressureWith = [&](double x) {
            EosModel moved = fit.model;
            setParameterValue(moved, parameter, x);
            applyImpliedParameters(moved);
            return pressureAtVolume(moved, V, T);
        };
        gradient(j) = (pressureWith(p + h) - pressureWith(p - h)) / (2.0 * h);
    }
    return bandHalfWidth(gradient, fit.covariance, confidence);
}

double bandHalfWidth(const Eigen::VectorXd& gradient, const Eigen::MatrixXd& covariance,
                     double confidence) {
    const double variance = gradient.dot(covariance * gradient);
    const boost::math::normal normal;
    return boost::math::quantile(normal, 0.5 + confidence / 200.0) *
           std::sqrt(std::max(variance, 0.0));
}

namespace {

// The band of `confidence` per cent about the fitted curve (xs, ys), as two dashed lines.
void drawPressureBand(QCustomPlot& plot, QCPAxisRect& pv, const FitResult& fit,
                      const QVector<double>& xs, const QVector<double>& ys, double confidence) {
    QVector<double> upper;
    QVector<double> lower;
    for (qsizetype i = 0; i < xs.size(); ++i) {
        const double half = pressureBandHalfWidth(fit, xs[i], confidence);
        upper.push_back(ys[i] + half);
        lower.push_back(ys[i] - half);
    }
    const QString name = QString::number(confidence, 'g', 4) + QStringLiteral("% band");
    for (const auto* edge : {&upper, &lower}) {
        QCPGraph* line = lineGraph(plot, pv, xs, *edge);
        line->setPen(QPen(curveColour, 1.0, Qt::DashLine));
        line->setName(name);
    }
}

} // namespace

DrawnPoints drawPressureVolume(QCustomPlot& plot, QCPAxisRect& pv, QCPAxisRect* residuals,
                               const FitResult& fit, const PlotLabels& labels) {
    DrawnPoints drawn = drawPoints(
        plot, pv, fit, [](const PointResult& p) { return p.V; },
        [](const PointResult& p) { return p.P; }, [](const PointResult& p) { return p.sigV; },
        [](const PointResult& p) { return p.sigP; });
    bottom(pv)->setLabel(labels.volume);
    left(pv)->setLabel(labels.pressure);
    fitAxisRanges(pv);
    if (fit.converged()) {
        // The curve over the volumes shown, from a little beyond V0 down to the smallest volume.
        const QCPRange range = bottom(pv)->range();
        QVector<double> xs;
        QVector<double> ys;
        for (int i = 0; i <= curveSamples; ++i) {
            const double V = range.lower + range.size() * i / curveSamples;
            const double P = pressureAtVolume(fit.model, V, fit.model.parameters.Tref);
            if (std::isfinite(P)) {
                xs.push_back(V);
                ys.push_back(P);
            }
        }
        QCPGraph* curve = lineGraph(plot, pv, xs, ys);
        curve->setName("fit");
        if (labels.bandConfidence) {
            drawPressureBand(plot, pv, fit, xs, ys, *labels.bandConfidence);
        }
        const QCPRange pressures = left(pv)->range();
        left(pv)->setRange(pressures);
        if (labels.parameters) {
            QStringList lines;
            for (const FitParameter parameter : allFitParameters) {
                const auto i = static_cast<std::size_t>(parameter);
                if (fit.refined[i] || !fit.implied[i]) {
                    lines << parameterLine(parameter, parameterValue(fit.model, parameter),
                                           fit.refined[i], fit.esd[i], labels);
                }
            }
            addNote(plot, pv, lines, Qt::AlignTop | Qt::AlignRight);
        }
    }
    if (residuals != nullptr) {
        drawPoints(
            plot, *residuals, fit, [](const PointResult& p) { return p.V; },
            [](const PointResult& p) { return p.weightedResidual; },
            [](const PointResult&) { return 0.0; }, [](const PointResult&) { return 0.0; });
        bottom(*residuals)->setLabel(labels.volume);
        left(*residuals)->setLabel(QStringLiteral("weighted residual"));
        left(*residuals)->ticker()->setTickCount(3);
        fitAxisRanges(*residuals);
        bottom(*residuals)->setRange(bottom(pv)->range());
        const QCPRange range = bottom(pv)->range();
        lineGraph(plot, *residuals, {range.lower, range.upper}, {0.0, 0.0})
            ->setPen(QPen(Qt::gray, 1.0, Qt::DashLine));
        QObject::connect(bottom(pv), qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
                         bottom(*residuals), qOverload<const QCPRange&>(&QCPAxis::setRange));
    }
    return drawn;
}

DrawnPoints drawStrainPlot(QCustomPlot& plot, QCPAxisRect& rect, const FitResult& fit,
                           const PlotLabels& labels) {
    if (!hasStrainPlot(fit)) {
        return {};
    }
    DrawnPoints drawn = drawPoints(
        plot, rect, fit, [](const PointResult& p) { return p.f; },
        [](const PointResult& p) { return p.F; }, [](const PointResult& p) { return p.sigf; },
        [](const PointResult& p) { return p.sigF; });
    const bool vinet = fit.model.eosType == EosType::Vinet;
    bottom(rect)->setLabel(strainName(fit.model.eosType));
    left(rect)->setLabel(vinet ? QStringLiteral("ln H")
                               : withUnit(QStringLiteral("F"), labels.pressureUnit));
    // The line from zero strain to the largest strain of the data.
    const double zero = vinet ? 1.0 : 0.0;
    double reach = zero;
    for (const PointResult& point : fit.points) {
        if (std::isfinite(point.f) && std::abs(point.f - zero) > std::abs(reach - zero)) {
            reach = point.f;
        }
    }
    QVector<double> xs;
    QVector<double> ys;
    for (int i = 0; i <= curveSamples; ++i) {
        const double f = zero + (reach - zero) * i / curveSamples;
        xs.push_back(f);
        ys.push_back(normalisedPressureFromStrain(fit.model, f));
    }
    lineGraph(plot, rect, xs, ys);
    fitAxisRanges(rect);
    return drawn;
}

bool drawEllipsePlot(QCustomPlot& plot, QCPAxisRect& rect, const FitResult& fit,
                     const PlotLabels& labels) {
    if (!hasEllipsePlot(fit)) {
        return false;
    }
    const std::array<Qt::PenStyle, 3> styles{Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    std::vector<QCPCurve*> curves;
    for (std::size_t i = 0; i < ellipseDeltaChi2.size(); ++i) {
        const auto points =
            confidenceEllipse(fit, FitParameter::K0, FitParameter::Kp0, ellipseDeltaChi2[i]);
        QVector<double> xs;
        QVector<double> ys;
        for (const auto& point : points) {
            xs.push_back(point[0]);
            ys.push_back(point[1]);
        }
        auto* curve = new QCPCurve(bottom(rect), left(rect));
        curve->setData(xs, ys);
        curve->setPen(QPen(curveColour, 1.4, styles[i]));
        curve->setName(qStringOf(ellipseConfidence[i]) +
                       "% (Δχ² = " + QString::number(ellipseDeltaChi2[i], 'f', 2) + ")");
        curves.push_back(curve);
    }
    QCPGraph* centre = scatterGraph(plot, rect, false);
    centre->setData({fit.model.parameters.K0}, {fit.model.parameters.Kp0});
    bottom(rect)->setLabel(withUnit(QStringLiteral("K0"), labels.pressureUnit));
    left(rect)->setLabel(QStringLiteral("K′0"));
    fitAxisRanges(rect);
    // Which confidence each ellipse is, for two parameters jointly.
    QCPLegend* legend = addCornerLegend(rect, QStringLiteral("ellipseLegend"));
    for (QCPCurve* curve : curves) {
        curve->addToLegend(legend);
    }
    return true;
}

DrawnPoints showPressureVolume(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels) {
    plot.clearPlottables();
    plot.plotLayout()->clear();
    const auto [pv, residuals] = addPlotOverResiduals(plot, *plot.plotLayout());
    DrawnPoints drawn = drawPressureVolume(plot, *pv, residuals, fit, labels);
    return drawn;
}

DrawnPoints showStrainPlot(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels) {
    plot.clearPlottables();
    plot.plotLayout()->clear();
    QCPAxisRect* rect = newAxisRect(plot);
    plot.plotLayout()->addElement(0, 0, rect);
    DrawnPoints drawn = drawStrainPlot(plot, *rect, fit, labels);
    return drawn;
}

bool showEllipsePlot(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels) {
    plot.clearPlottables();
    plot.plotLayout()->clear();
    QCPAxisRect* rect = newAxisRect(plot);
    plot.plotLayout()->addElement(0, 0, rect);
    const bool drawn = drawEllipsePlot(plot, *rect, fit, labels);
    return drawn;
}

void showFitPage(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels) {
    // The title over the whole page, the P-V column on the left, F-f and the ellipses right.
    QCPLayoutGrid* body = newPage(plot, qStringOf(eosFormOf(fit.model.eosType).displayName) +
                                            ", order " + QString::number(fit.model.eosOrder));
    auto* leftColumn = new QCPLayoutGrid;
    body->addElement(0, 0, leftColumn);
    const auto [pv, residuals] = addPlotOverResiduals(plot, *leftColumn);
    drawPressureVolume(plot, *pv, residuals, fit, labels);

    const bool strain = hasStrainPlot(fit);
    const bool ellipses = hasEllipsePlot(fit);
    if (strain || ellipses) {
        auto* rightColumn = new QCPLayoutGrid;
        body->addElement(0, 1, rightColumn);
        int row = 0;
        if (strain) {
            QCPAxisRect* rect = newAxisRect(plot);
            rightColumn->addElement(row++, 0, rect);
            drawStrainPlot(plot, *rect, fit, labels);
        }
        if (ellipses) {
            QCPAxisRect* rect = newAxisRect(plot);
            rightColumn->addElement(row, 0, rect);
            drawEllipsePlot(plot, *rect, fit, labels);
        }
    }
    plot.replot();
}

bool exportPlot(QCustomPlot& plot, const QString& fileName, const PageFormat& format,
                QString& error) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QSizeF mm = pageMillimetres(format, plot.width(), plot.height());
    const QSize logical = layoutPixels(format, plot.width(), plot.height());
    bool written = false;
    if (suffix == QLatin1String("pdf")) {
        // A page of the size in millimetres, laid out at 96 per inch; Qt embeds the fonts.
        QPdfWriter writer(fileName);
        writer.setPageSize(QPageSize(mm, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(96);
        writer.setCreator(QStringLiteral("Isoberg"));
        QCPPainter painter;
        written = painter.begin(&writer);
        if (written) {
            plot.toPainter(&painter, logical.width(), logical.height());
            written = painter.end();
        }
    } else if (suffix == QLatin1String("png")) {
        // Exactly the pixels of the size at the resolution, which the file records.
        const QSize pixels = pngPixels(format, plot.width(), plot.height());
        QImage image(pixels, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Drawn at the layout's 96 per inch and scaled up: the fonts' sizes are those of the
        // layout. The file then records the resolution asked for.
        const auto dotsPerMetre = [&image](double dpi) {
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
        };
        dotsPerMetre(96.0);
        QCPPainter painter;
        written = painter.begin(&image);
        if (written) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(static_cast<double>(pixels.width()) / logical.width(),
                          static_cast<double>(pixels.height()) / logical.height());
            plot.toPainter(&painter, logical.width(), logical.height());
            written = painter.end();
            dotsPerMetre(format.dpi);
            written = written && image.save(fileName, "PNG");
        }
    } else if (suffix == QLatin1String("svg")) {
        // SVG names its fonts and keeps the text as text, so that it stays searchable.
        QSvgGenerator generator;
        generator.setFileName(fileName);
        generator.setSize(logical);
        generator.setViewBox(QRect(QPoint(0, 0), logical));
        generator.setResolution(96);
        generator.setTitle(QStringLiteral("Isoberg plot"));
        QCPPainter painter;
        written = painter.begin(&generator);
        if (written) {
            plot.toPainter(&painter, logical.width(), logical.height());
            written = painter.end();
        }
        written = written && QFileInfo(fileName).size() > 0;
    } else {
        error = "\"" + fileName + "\" does not end in .pdf, .png or .svg";
        return false;
    }
    if (!written) {
        error = "cannot write \"" + fileName + "\"";
    }
    return written;
}

bool exportPage(int width, int height, const PageFormat& format,
                const std::function<void(QCustomPlot&)>& show, const QString& fileName,
                QString& error) {
    QCustomPlot plot;
    plot.resize(layoutPixels(format, width, height));
    show(plot);
    return exportPlot(plot, fileName, format, error);
}

bool exportFitPage(const FitResult& fit, const PlotLabels& labels, const QString& fileName,
                   QString& error, const PageFormat& format) {
    return exportPage(
        1100, 750, format, [&](QCustomPlot& plot) { showFitPage(plot, fit, labels); }, fileName,
        error);
}

} // namespace isoberg
