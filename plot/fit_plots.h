#pragma once

#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "model/parameters.h"

#include <Eigen/Core>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCPAxisRect;
class QCPGraph;
class QCPLayoutGrid;
class QCustomPlot;

// The plots of a fit, written once for the files of isoberg-fit and the live widgets of the
// fit window: P-V with error bars and the fitted curve over a panel of weighted residuals, F
// against f with the fitted line, and the K0-K'0 confidence ellipses.
namespace isoberg {

// The axis titles with their units as typeset, "P (GPa)", "V (Å³)" (the units alone beside
// them, empty where the data give none), and what a page draws besides the fit.
struct PlotLabels {
    QString pressure;
    QString volume;
    QString pressureUnit;
    QString volumeUnit;
    // The temperatures of the isotherms a fit over temperature draws; empty: the data's
    // temperatures gathered into a few (isothermTemperatures).
    std::vector<double> isotherms;
    // The fitted parameters written on the P-V plot as value(esd).
    bool parameters = false;
    // The confidence, in per cent, of a band about the fitted P-V curve from the covariance of
    // the refined parameters (the curve's own uncertainty, not the data's scatter); none without.
    std::optional<double> bandConfidence;
};

/// The half-width z sigma_P(V) of the band of `confidence` per cent about the fitted curve at V:
/// sigma_P by first-order propagation of the fit's covariance (central differences of P in each
/// refined parameter), z the two-sided normal quantile.
double pressureBandHalfWidth(const FitResult& fit, double V, double confidence);

/// z sqrt(g C g^T): the half-width of the band of `confidence` per cent of a curve whose value
/// moves with the refined parameters by `gradient`, their covariance C.
double bandHalfWidth(const Eigen::VectorXd& gradient, const Eigen::MatrixXd& covariance,
                     double confidence);
/// The labels for a data set.
PlotLabels plotLabelsOf(const PvData& data);

/// A unit as a page sets it: the spellings of a cubic angstrom ("A^3", "A3", "Angstrom^3") as
/// "Å³", "bohr^3" as "bohr³", "cm^3/mol" as "cm³/mol"; any other unit as written.
QString typesetUnit(const std::string& unit);

/// The unit of a parameter as typeset, in the data's units: "Å³", "GPa", "GPa⁻¹", "K", "10⁻⁵ K⁻¹";
/// empty for a pure number, or where the data give no unit.
QString parameterUnit(UnitKind kind, const PlotLabels& labels);

/// "K0 = 163.9(35) GPa": a parameter as value(esd) with its unit, or its value alone when it
/// was not refined.
QString parameterLine(Parameter parameter, double value, bool refined, double esd,
                      const PlotLabels& labels);

// The Delta chi^2 of the 68.3%, 95.4% and 99.73% joint regions of two parameters.
inline constexpr std::array<double, 3> ellipseDeltaChi2{2.30, 6.18, 11.83};
// Those confidence levels, in per cent.
inline constexpr std::array<std::string_view, 3> ellipseConfidence{"68.3", "95.4", "99.73"};

// The size of a page written to a file: in millimetres (none: the page's own size, at 96
// pixels per inch), and a PNG's dots per inch. PDF and SVG pages are vectors of that size, their
// text in the fonts embedded (PDF) or named (SVG).
struct PageFormat {
    double widthMm = 0.0;
    double heightMm = 0.0;
    double dpi = 192.0;
};

/// The pixels of a PNG page of `format`, a page of `width` x `height` at 96 per inch when it
/// gives no size: 160 x 120 mm at 300 dpi is 1890 x 1417.
QSize pngPixels(const PageFormat& format, int width, int height);

// What one drawing put into a plot, so that a window can map a hovered or clicked data
// point back to its row: point i of `used` is fit.points[usedPoints[i]], likewise `excluded`.
struct DrawnPoints {
    QCPGraph* used = nullptr;
    QCPGraph* excluded = nullptr; // drawn hollow
    std::vector<std::size_t> usedPoints;
    std::vector<std::size_t> excludedPoints;
};

/// Draws the P-V data with error bars and, when the fit converged, the curve into `pv`, and the
/// weighted residuals into `residuals` (which may be null), with the same volume axis.
DrawnPoints drawPressureVolume(QCustomPlot& plot, QCPAxisRect& pv, QCPAxisRect* residuals,
                               const FitResult& fit, const PlotLabels& labels);

/// Draws F against f with error bars and the fitted line; nothing when the form has no strain
/// form or the fit has no V0 to take strains from.
DrawnPoints drawStrainPlot(QCustomPlot& plot, QCPAxisRect& rect, const FitResult& fit,
                           const PlotLabels& labels);

/// Draws the K0-K'0 confidence ellipses of ellipseDeltaChi2 and the fitted point; returns
/// false (drawing nothing) unless both are refined in a converged fit.
bool drawEllipsePlot(QCustomPlot& plot, QCPAxisRect& rect, const FitResult& fit,
                     const PlotLabels& labels);

/// Whether a fit has each of the optional plots.
bool hasStrainPlot(const FitResult& fit);
bool hasEllipsePlot(const FitResult& fit);

// Whole widgets: each clears `plot` and lays out its own axis rects; the caller replots, once
// for all it changes.
DrawnPoints showPressureVolume(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels);
DrawnPoints showStrainPlot(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels);
bool showEllipsePlot(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels);

/// Clears `plot` and lays out the one page of every plot the fit has (P-V over residuals,
/// F-f, ellipses).
void showFitPage(QCustomPlot& plot, const FitResult& fit, const PlotLabels& labels);

/// A new axis rect of `plot` with its axes and grid on their layers, for a layout to place.
QCPAxisRect* newAxisRect(QCustomPlot& plot);

/// A name of the engine or the model library (UTF-8) as Qt text.
QString qStringOf(std::string_view text);

/// Clears `plot` into a page: `title` over the grid returned, which holds the page's plots.
QCPLayoutGrid* newPage(QCustomPlot& plot, const QString& title);

// A plot over the panel of its residuals.
struct PlotOverResiduals {
    QCPAxisRect* plot;
    QCPAxisRect* residuals;
};

/// Two new axis rects in the first column of `grid`: the plot, three times as high as the
/// residuals below it, their left and right margins aligned.
PlotOverResiduals addPlotOverResiduals(QCustomPlot& plot, QCPLayoutGrid& grid);

/// Lays out a page offscreen by show(plot) at `format`'s size (or `width` x `height` pixels at
/// 96 per inch) and writes it as exportPlot does.
bool exportPage(int width, int height, const PageFormat& format,
                const std::function<void(QCustomPlot&)>& show, const QString& fileName,
                QString& error);

/// Error bars on a graph's points that do not answer the mouse (the points do); none when every
/// error is 0.
void addErrorBars(QCPGraph* graph, bool valueErrors, const QVector<double>& errors);

/// A layer of `plot` below its points, for the curves: the points are drawn over them.
QString curveLayer(QCustomPlot& plot);

/// Writes `lines` in a box in a corner of `rect` (Qt::AlignTop | Qt::AlignRight, ...).
void addNote(QCustomPlot& plot, QCPAxisRect& rect, const QStringList& lines, Qt::Alignment corner);

/// Clears `plot` and says in its middle why it has nothing to show.
void showNothing(QCustomPlot& plot, const QString& why);

/// Axis ranges that hold every plottable of the rect, with a margin of 5%.
void fitAxisRanges(QCPAxisRect& rect);

/// Writes a plot to a file by its extension: .pdf, .png or .svg, at the size of `format` (none:
/// the plot's own, at 96 pixels per inch). Returns false with a one-line reason.
bool exportPlot(QCustomPlot& plot, const QString& fileName, const PageFormat& format,
                QString& error);

/// The one page of every plot of a fit, rendered offscreen (a QApplication must exist) and
/// written to a file as exportPlot does.
bool exportFitPage(const FitResult& fit, const PlotLabels& labels, const QString& fileName,
                   QString& error, const PageFormat& format = {});

} // namespace isoberg
