#include "plot_panel.h"

#include <QMouseEvent>

#include "plot/pvt_plots.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace isoberg::fitgui {
namespace {

// The confidence of the bands the View menu draws, in per cent.
constexpr double bandConfidence = 95.0;

constexpr std::size_t manyPoints = 2000;

std::vector<QCPAxis*> axesOf(QCustomPlot& plot) {
    std::vector<QCPAxis*> axes;
    for (QCPAxisRect* rect : plot.axisRects()) {
        for (QCPAxis* axis : rect->axes()) {
            axes.push_back(axis);
        }
    }
    return axes;
}

// The points of the data as a fit result without a fit, so the plots draw them alone.
FitResult pointsAlone(const FitResult& failed, const PvData& data) {
    FitResult shown;
    shown.status = failed.status;
    shown.model = failed.model;
    const double nan = std::nan("");
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        const PvPoint& point = data.points[i];
        shown.points.push_back({i, point.use, point.P, point.sigP, point.V, point.sigV, nan, nan,
                                nan, nan, nan, nan, nan});
    }
    return shown;
}

// Ticks far enough apart for their labels: about one per 80 pixels of the axis's own plot
// area, which on a page of several plots side by side is a part of the widget's width. The
// page is laid out for the widget's size first, so that the areas' widths are those it will
// be drawn with.
void spaceTicks(QCustomPlot& plot) {
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->setOuterRect(plot.rect());
    for (const auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins,
                             QCPLayoutElement::upLayout}) {
        layout->update(phase);
    }
    for (QCPAxis* axis : axesOf(plot)) {
        if (axis->orientation() == Qt::Horizontal) {
            axis->ticker()->setTickCount(std::clamp(axis->axisRect()->width() / 80, 2, 6));
        }
    }
}

// A plot that draws itself for a new size when it is next painted, not at each resize: as the
// window is laid out and shown, each plot is resized two or three times before its first paint,
// and each resize drew it whole into newly sized buffers. With the overlay below, start-up to
// the first painted window took 66.5 ms, now 57.8 (medians, in turn; fitgui_startup_bench's
// programs).
class LivePlot final : public QCustomPlot {
  public:
    LivePlot() {
        // Any replot, such as the one the plot queues when it is made, draws at the new size.
        connect(this, &QCustomPlot::beforeReplot, this, [this] { sized_ = false; });
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        setViewport(rect());
        sized_ = true;
        update();
    }
    void paintEvent(QPaintEvent* event) override {
        if (sized_) {
            // Drawn into the buffers, which are then painted here; the update the replot asks
            // for paints them once more.
            replot(rpQueuedRefresh);
        }
        QCustomPlot::paintEvent(event);
    }

  private:
    bool sized_ = false;
};

} // namespace

PlotPanel::PlotPanel(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("plotSplitter"));
    const auto makePlot = [this](const QString& name) {
        auto* plot = new LivePlot;
        plot->setObjectName(name);
        plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        plot->setMouseTracking(true);
        plot->setMinimumSize(200, 160);
        // The overlay is for selection rectangles, which these plots do not draw: kept in the
        // buffer of the other layers, it does not cost a second buffer the size of the plot to
        // clear and paint.
        plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
        plot->installEventFilter(this);
        return plot;
    };
    pv_ = makePlot(QStringLiteral("pvPlot"));
    // The P-V plot holds the whole page of a fit over temperature: room for its panels.
    pv_->setMinimumSize(420, 320);
    strain_ = makePlot(QStringLiteral("strainPlot"));
    ellipse_ = makePlot(QStringLiteral("ellipsePlot"));
    lower_ = new QSplitter(Qt::Horizontal);
    lower_->setObjectName(QStringLiteral("lowerPlotSplitter"));
    lower_->addWidget(strain_);
    lower_->addWidget(ellipse_);
    addWidget(pv_);
    addWidget(lower_);
    setStretchFactor(0, 3);
    setStretchFactor(1, 2);
}

std::vector<QCustomPlot*> PlotPanel::plots() const {
    return {pv_, strain_, ellipse_};
}

std::vector<QSplitter*> PlotPanel::splitters() {
    return {this, lower_};
}

PlotPanel::Drawn PlotPanel::remember(const DrawnPoints& drawn, const FitResult& shown) const {
    Drawn kept{drawn, {}, {}};
    for (const std::size_t i : drawn.usedPoints) {
        kept.usedData.push_back(shown.points[i].index);
    }
    for (const std::size_t i : drawn.excludedPoints) {
        kept.excludedData.push_back(shown.points[i].index);
    }
    return kept;
}

void PlotPanel::draw(const FitResult& fit, const PvData& points, const QString& failure) {
    // A plot the user has zoomed or panned keeps its view while the fit changes under it.
    std::map<QCustomPlot*, std::vector<QCPRange>> views;
    for (QCustomPlot* plot : zoomed_) {
        for (QCPAxis* axis : axesOf(*plot)) {
            views[plot].push_back(axis->range());
        }
    }
    lower_->show();
    pvtPoints_.clear();
    PlotLabels labels = plotLabelsOf(points);
    labels.parameters = parametersShown_;
    if (bandsShown_) {
        labels.bandConfidence = bandConfidence;
    }
    const FitResult shown = fit.converged() ? FitResult{} : pointsAlone(fit, points);
    const FitResult& drawnFit = fit.converged() ? fit : shown;
    pv_->clearItems();
    // A plot with nothing to show says why, not empty axes.
    if (points.points.empty()) {
        showNothing(*pv_, tr("No data: open a data file (File ▸ Open, or drop it here),\n"
                             "or type or paste points into the table"));
        pvPoints_ = {};
    } else {
        pvPoints_ = remember(showPressureVolume(*pv_, drawnFit, labels), drawnFit);
    }
    if (hasStrainPlot(fit)) {
        strainPoints_ = remember(showStrainPlot(*strain_, fit, labels), fit);
    } else {
        showNothing(*strain_, fit.converged()
                                  ? tr("F–f: this form has no finite strain")
                                  : tr("F–f: drawn with a fit,\nwhich the data do not give yet"));
        strainPoints_ = {};
    }
    if (hasEllipsePlot(fit)) {
        showEllipsePlot(*ellipse_, fit, labels);
    } else {
        showNothing(*ellipse_, fit.converged()
                                   ? tr("K0–K′0 ellipses: drawn when\nthe fit refines K0 and K′0")
                                   : tr("K0–K′0 ellipses: drawn with a fit,\n"
                                        "which the data do not give yet"));
    }
    drawn_ = {!points.points.empty(), hasStrainPlot(fit), hasEllipsePlot(fit)};
    if (!failure.isEmpty() && !points.points.empty()) {
        auto* note = new QCPItemText(pv_);
        note->setObjectName(QStringLiteral("failureNote"));
        note->setClipToAxisRect(false);
        note->position->setType(QCPItemPosition::ptAxisRectRatio);
        note->position->setAxisRect(pv_->axisRect());
        note->position->setCoords(0.02, 0.02);
        note->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        note->setTextAlignment(Qt::AlignLeft);
        note->setColor(QColor(150, 0, 0));
        note->setBrush(QBrush(QColor(255, 255, 255, 220)));
        note->setPadding(QMargins(4, 2, 4, 2));
        note->setText(tr("No fit: %1").arg(failure));
    }
    for (const auto& [plot, ranges] : views) {
        const std::vector<QCPAxis*> axes = axesOf(*plot);
        if (axes.size() == ranges.size()) {
            for (std::size_t i = 0; i < axes.size(); ++i) {
                axes[i]->setRange(ranges[i]);
            }
        }
    }
    // Thousands of points overlap at the screen's resolution: drawn without antialiasing, a
    // wheel step at 10,000 points takes 39 ms of CPU instead of 51 (fitgui_bench).
    const bool many = points.points.size() > manyPoints;
    for (QCustomPlot* plot : plots()) {
        plot->setNotAntialiasedElements(many ? QCP::aeScatters | QCP::aePlottables
                                             : QCP::AntialiasedElements());
        spaceTicks(*plot);
        // A hidden plot is drawn when it is first shown and sized.
        if (plot->isVisible()) {
            plot->replot();
        }
    }
}

void PlotPanel::drawPvt(const PvtFitResult& fit, const PvData& points) {
    lower_->hide();
    pv_->clearItems();
    pvPoints_ = {};
    strainPoints_ = {};
    zoomed_.erase(pv_);
    pvtPoints_.clear();
    // The isotherm's F-f and ellipses are not this fit's.
    drawn_ = {true, false, false};
    PlotLabels labels = plotLabelsOf(points);
    labels.parameters = parametersShown_;
    if (bandsShown_) {
        labels.bandConfidence = bandConfidence;
    }
    for (const DrawnPvtPoint& drawn : showPvtFitPage(*pv_, fit, labels)) {
        pvtPoints_.emplace_back(drawn.graph, fit.points[drawn.point].index);
    }
    spaceTicks(*pv_);
    if (pv_->isVisible()) {
        pv_->replot();
    }
}

void PlotPanel::resetZoom() {
    zoomed_.clear();
}

std::optional<std::size_t> PlotPanel::pointUnderMouse(QCustomPlot* plot,
                                                      const QPointF& position) const {
    const Drawn& drawn = plot == pv_ ? pvPoints_ : strainPoints_;
    double best = plot->selectionTolerance();
    std::optional<std::size_t> found;
    if (plot == pv_ && !pvtPoints_.empty()) {
        // A page over temperature draws each point as a graph of its own, in its panel.
        for (const auto& [graph, point] : pvtPoints_) {
            const double distance = graph->selectTest(position, false);
            if (distance >= 0 && distance <= best) {
                best = distance;
                found = point;
            }
        }
        return found;
    }
    const auto consider = [&](QCPGraph* graph, const std::vector<std::size_t>& points) {
        if (graph == nullptr || !graph->visible()) {
            return;
        }
        QVariant details;
        const double distance = graph->selectTest(position, false, &details);
        const auto selection = details.value<QCPDataSelection>();
        if (distance < 0 || distance > best || selection.isEmpty()) {
            return;
        }
        const auto dataIndex = static_cast<std::size_t>(selection.dataRange().begin());
        if (dataIndex < points.size()) {
            best = distance;
            found = points[dataIndex];
        }
    };
    consider(drawn.graphs.used, drawn.usedData);
    consider(drawn.graphs.excluded, drawn.excludedData);
    return found;
}

bool PlotPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* plot = qobject_cast<QCustomPlot*>(watched);
    if (plot != nullptr) {
        const bool hasPoints = plot == pv_ || plot == strain_;
        if (event->type() == QEvent::Wheel) {
            zoomed_.insert(plot);
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() == Qt::NoButton && hasPoints) {
                emit pointHovered(pointUnderMouse(plot, mouse->position()),
                                  mouse->globalPosition().toPoint());
            }
        } else if (event->type() == QEvent::Resize) {
            spaceTicks(*plot);
        } else if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = static_cast<QMouseEvent*>(event)->position();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool click = (mouse->position() - pressedAt_).manhattanLength() < 4;
            if (!click) {
                zoomed_.insert(plot);
            }
            if (mouse->button() == Qt::LeftButton && click && hasPoints) {
                if (const auto point = pointUnderMouse(plot, mouse->position())) {
                    emit pointClicked(*point);
                }
            }
        }
    }
    return QSplitter::eventFilter(watched, event);
}

} // namespace isoberg::fitgui
