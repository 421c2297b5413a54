#pragma once

#include "fit/eos_fit.h"

#include <QDockWidget>

class QLabel;
class QStackedWidget;
class QTableWidget;

namespace isoberg::fitgui {

// The results of the last fit: the parameters with their esd's, the statistics, the warnings
// and the correlations; or, in their place, why there is no fit.
class ResultsDock final : public QDockWidget {
    Q_OBJECT

  public:
    explicit ResultsDock(QWidget* parent = nullptr);

    /// Shows a converged fit, with `warnings` (one per line, may be empty) above it.
    void showFit(const FitResult& fit, const QStringList& warnings);
    /// Shows why there is no fit (rich text) in place of the results.
    void showNoFit(const QString& why);

    /// The parameters and statistics of a converged fit as tab-separated text.
    static QString resultsText(const FitResult& fit);

  private:
    QStackedWidget* stack_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* warnings_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* parameters_ = nullptr;
    QTableWidget* correlation_ = nullptr;
};

} // namespace isoberg::fitgui
