#pragma once

#include "fit/axial_data.h"
#include "fit/eos_fit.h"
#include "fit/pvt_fit.h"
#include "plot/fit_plots.h"

#include <QDockWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;

namespace isoberg::fitgui {

// The results of the last fit: the parameters with their esd's, the statistics, the warnings
// and the correlations, and for a fit over temperature every point with its T; or, in their
// place, why there is no fit.
class ResultsDock final : public QDockWidget {
    Q_OBJECT

  public:
    explicit ResultsDock(QWidget* parent = nullptr);

    /// Shows a converged fit, with `warnings` (one per line, may be empty) above it.
    void showFit(const FitResult& fit, const QStringList& warnings);
    /// Shows a converged fit over temperature: the isotherm's and the thermal parameters.
    void showPvtFit(const PvtFitResult& fit, const QStringList& warnings);
    /// Shows the axial parameters of a fit of an edge's or spacing's cube above its model of the
    /// cube, or none for a fit of V; taken with the next showFit or showPvtFit.
    void setAxis(const std::optional<AxialModuli>& moduli, const PlotLabels& labels);
    /// Says which scale made the pressures of the data, or nothing (empty).
    void setPressureSource(const QString& source);
    /// Shows why there is no fit (rich text) in place of the results.
    void showNoFit(const QString& why);

    /// The parameters (value(esd) with the unit in `labels`' units, the exact value and esd)
    /// and statistics of a converged fit as tab-separated text, after them an axial fit's axial
    /// parameters.
    static QString resultsText(const FitResult& fit, const PlotLabels& labels,
                               const std::optional<AxialModuli>& axis = {});
    static QString resultsText(const PvtFitResult& fit, const PlotLabels& labels,
                               const std::optional<AxialModuli>& axis = {});

  private:
    void makeResultsPage();
    void makePredictRow(QWidget* page, QLayout& layout);
    void predict();
    void showWarnings(const QStringList& warnings);
    void showAxis();
    void showParameterRow(int row, double value, bool refined, double esd, const QString& status);
    template <class Fit> void showCorrelation(const Fit& fit);

    QStackedWidget* stack_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* warnings_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* source_ = nullptr;
    QLabel* axisCaption_ = nullptr;
    QTableWidget* axis_ = nullptr;
    std::optional<AxialModuli> axisModuli_;
    PlotLabels axisLabels_;
    QTableWidget* parameters_ = nullptr;
    QTableWidget* correlation_ = nullptr;
    QLabel* pointsTitle_ = nullptr;
    QTableWidget* points_ = nullptr;
    QString pressureSource_;
    // The fitted model and its covariance, from which the predict row gives V(P, T) with its
    // esd; over temperature, or the isotherm at its Tref.
    ThermalEosModel predictModel_;
    ParameterCovariance predictCovariance_;
    bool overTemperature_ = false;
    QLineEdit* predictPressure_ = nullptr;
    QLineEdit* predictTemperature_ = nullptr;
    QLabel* predictVolume_ = nullptr;
};

} // namespace isoberg::fitgui
