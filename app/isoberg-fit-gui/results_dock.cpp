#include "results_dock.h"

#include "vertical_scroll.h"

#include "model/number_text.h"

#include "fit/fit_report.h"
#include "model/thermal_esd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>
#include <vector>

namespace isoberg::fitgui {
namespace {

QString qtext(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

QTableWidgetItem* readOnlyItem(const QString& text, bool right = true) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (right) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

// A label of wrapped text that never asks the dock for more width: a long message wraps, and
// a word too long for a line is cut at the edge rather than widening the panel for good.
// The statistics of a converged fit, isothermal or over temperature, in one sentence.
template <class Fit> QString statisticsText(const Fit& fit) {
    return ResultsDock::tr(
               "n = %1, dof = %2, χ² = %3, χ²/dof = %4; largest |weighted residual| %5 (row %6). "
               "Esd's %7.")
        .arg(fit.n)
        .arg(fit.dof)
        .arg(qtext(roundedText(fit.chi2, 6)))
        .arg(qtext(roundedText(fit.chi2PerDof, 4)))
        .arg(qtext(roundedText(fit.largestResidual, 3)))
        .arg(fit.largestResidualRow)
        .arg(fit.esdScaling == EsdScaling::Scaled ? ResultsDock::tr("scaled by χ²/dof")
                                                  : ResultsDock::tr("unscaled"));
}

// A table as high as its rows, which it never scrolls: the parameters and correlations of a
// fit are few, and each is read beside the others.
void showAllRows(QTableWidget& table) {
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int height = table.horizontalHeader()->sizeHint().height() + 2 * table.frameWidth();
    for (int r = 0; r < table.rowCount(); ++r) {
        height += table.rowHeight(r);
    }
    // Room for the bar of a table wider than the dock, which scrolls sideways.
    height += table.horizontalScrollBar()->sizeHint().height();
    table.setFixedHeight(height);
}

// An axial parameter's symbol as the panels write them: "M′0", "β0".
QString axialSymbol(const std::string& label) {
    QString symbol = qtext(label);
    symbol.replace(QStringLiteral("''"), QStringLiteral("″"));
    symbol.replace(QLatin1Char('\''), QStringLiteral("′"));
    symbol.replace(QStringLiteral("beta"), QStringLiteral("β"));
    return symbol;
}

// The unit of an axial parameter by its key: a cell's edges and spacings are in Å.
QString axialUnit(const std::string& key, const PlotLabels& labels) {
    if (key == "l0") {
        return QStringLiteral("Å");
    }
    return parameterUnit(key == "M0"    ? UnitKind::Pressure
                         : key == "Mp0" ? UnitKind::None
                                        : UnitKind::PerPressure,
                         labels);
}

QLabel* wrappedLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    return label;
}

} // namespace

ResultsDock::ResultsDock(QWidget* parent) : QDockWidget(tr("Results"), parent) {
    setObjectName(QStringLiteral("resultsDock"));
    stack_ = new QStackedWidget;
    message_ = wrappedLabel(QStringLiteral("fitMessage"));
    message_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    message_->setMargin(8);
    stack_->addWidget(message_);
    setWidget(stack_);
}

// The page of a fit's results is made for the first fit: a window without one, as at start,
// only says why, and its three tables cost 6 M instructions of the start-up to first paint.
void ResultsDock::makeResultsPage() {
    if (parameters_ != nullptr) {
        return;
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    warnings_ = wrappedLabel(QStringLiteral("fitWarnings"));
    warnings_->setStyleSheet(QStringLiteral("color: #8a4b00; background: #fff3d6; padding: 4px"));
    summary_ = wrappedLabel(QStringLiteral("fitSummary"));
    source_ = wrappedLabel(QStringLiteral("pressureSource"));
    source_->setText(pressureSource_);
    source_->setVisible(!pressureSource_.isEmpty());
    axisCaption_ = wrappedLabel(QStringLiteral("axisCaption"));
    axis_ = new QTableWidget(0, 4);
    axis_->setObjectName(QStringLiteral("axisTable"));
    axis_->setHorizontalHeaderLabels({tr("Value(esd)"), tr("Unit"), tr("Value"), tr("esd")});
    axis_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    axis_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    parameters_ = new QTableWidget(0, 4);
    parameters_->setObjectName(QStringLiteral("parameterTable"));
    parameters_->setHorizontalHeaderLabels({tr("Value(esd)"), tr(""), tr("Value"), tr("esd")});
    parameters_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    parameters_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    correlation_ = new QTableWidget;
    correlation_->setObjectName(QStringLiteral("correlationTable"));
    correlation_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    correlation_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(warnings_);
    layout->addWidget(axisCaption_);
    layout->addWidget(axis_);
    layout->addWidget(parameters_);
    layout->addWidget(source_);
    layout->addWidget(summary_);
    layout->addWidget(new QLabel(tr("Correlation")));
    layout->addWidget(correlation_);
    pointsTitle_ = new QLabel(tr("Points"));
    points_ = new QTableWidget(0, 4);
    points_->setObjectName(QStringLiteral("pointTable"));
    points_->setHorizontalHeaderLabels({tr("T (K)"), tr("P"), tr("P(Vobs, T)"), tr("w. res.")});
    points_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    points_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    points_->setMinimumHeight(points_->horizontalHeader()->sizeHint().height() +
                              6 * points_->verticalHeader()->defaultSectionSize());
    layout->addWidget(pointsTitle_);
    layout->addWidget(points_, 3);
    makePredictRow(page, *layout);
    // The page scrolls where the dock is too short for it, so that its tables keep their rows.
    auto* scroll = new VerticalScroll(page, QStringLiteral("resultsScroll"));
    stack_->addWidget(scroll);
}

// Predict: type P (and T over temperature), read V with its esd from the fit's covariance.
void ResultsDock::makePredictRow(QWidget* page, QLayout& layout) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Predict: P"), page));
    predictPressure_ = new QLineEdit(page);
    predictPressure_->setObjectName(QStringLiteral("predictPressure"));
    predictPressure_->setPlaceholderText(tr("pressure"));
    row->addWidget(predictPressure_);
    row->addWidget(new QLabel(tr("T"), page));
    predictTemperature_ = new QLineEdit(page);
    predictTemperature_->setObjectName(QStringLiteral("predictTemperature"));
    predictTemperature_->setPlaceholderText(tr("K"));
    row->addWidget(predictTemperature_);
    predictVolume_ = new QLabel(page);
    predictVolume_->setObjectName(QStringLiteral("predictVolume"));
    predictVolume_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(predictVolume_, 1);
    if (auto* box = qobject_cast<QBoxLayout*>(&layout)) {
        box->addLayout(row);
    }
    for (QLineEdit* edit : {predictPressure_, predictTemperature_}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { predict(); });
    }
}

void ResultsDock::predict() {
    if (predictVolume_ == nullptr) {
        return;
    }
    const QString pressureText = predictPressure_->text().trimmed();
    if (pressureText.isEmpty()) {
        predictVolume_->clear();
        return;
    }
    const Result<double> P = numberFromText(pressureText.toStdString());
    const double Tref = predictModel_.isotherm.parameters.Tref;
    const QString temperatureText = predictTemperature_->text().trimmed();
    const Result<double> T = !overTemperature_ || temperatureText.isEmpty()
                                 ? Result<double>(Tref)
                                 : numberFromText(temperatureText.toStdString());
    if (!P || !T || !(*T > 0.0)) {
        predictVolume_->setText(!P ? tr("P is not a number") : tr("T is not a number above 0 K"));
        return;
    }
    const ThermalState state = thermalStateAtPressure(predictModel_, *P, *T);
    if (!std::isfinite(state.V)) {
        predictVolume_->setText(tr("no volume has this pressure"));
        return;
    }
    const ThermalStateColumns sigmas =
        thermalStateSigmas(predictModel_, predictCovariance_, state, InputKind::Pressure, *P);
    constexpr std::size_t volumeColumn = 2;
    static_assert(thermalStateColumnNames[volumeColumn] == "V");
    predictVolume_->setText(QStringLiteral("V = ") +
                            qtext(esdNotation(state.V, sigmas[volumeColumn])));
}

void ResultsDock::setAxis(const std::optional<AxialModuli>& moduli, const PlotLabels& labels) {
    axisModuli_ = moduli;
    axisLabels_ = labels;
}

void ResultsDock::showAxis() {
    axisCaption_->setVisible(axisModuli_.has_value());
    axis_->setVisible(axisModuli_.has_value());
    if (!axisModuli_) {
        return;
    }
    const QString name = qtext(axisModuli_->name);
    axisCaption_->setText(
        tr("Axis %1, fitted as %2: the parameters below are those of %2 (M = 3 K, β = 1/M)")
            .arg(name, name + QStringLiteral("³")));
    const std::vector<AxialParameterRow> rows = axialParameterRows(*axisModuli_);
    axis_->setRowCount(static_cast<int>(rows.size()));
    QStringList names;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const AxialParameterRow& row = rows[r];
        const int at = static_cast<int>(r);
        names << axialSymbol(row.label);
        axis_->setItem(at, 0,
                       readOnlyItem(qtext(row.esd > 0.0 ? esdNotation(row.value, row.esd)
                                                        : roundedText(row.value, 6))));
        axis_->setItem(at, 1, readOnlyItem(axialUnit(row.key, axisLabels_), false));
        axis_->setItem(at, 2, readOnlyItem(qtext(shortestText(row.value))));
        axis_->setItem(at, 3,
                       readOnlyItem(row.esd > 0.0 ? qtext(roundedText(row.esd, 6)) : QString()));
    }
    axis_->setVerticalHeaderLabels(names);
    showAllRows(*axis_);
}

void ResultsDock::setPressureSource(const QString& source) {
    pressureSource_ = source;
    if (source_ != nullptr) {
        source_->setText(source);
        source_->setVisible(!source.isEmpty());
    }
}

void ResultsDock::showNoFit(const QString& why) {
    message_->setText(why);
    stack_->setCurrentWidget(message_);
}

void ResultsDock::showWarnings(const QStringList& warnings) {
    warnings_->setVisible(!warnings.isEmpty());
    warnings_->setText(warnings.isEmpty()
                           ? QString()
                           : QStringLiteral("⚠ ") + warnings.join(QStringLiteral("<br>⚠ ")));
}

void ResultsDock::showParameterRow(int row, double value, bool refined, double esd,
                                   const QString& status) {
    parameters_->setItem(row, 0,
                         readOnlyItem(QString::fromStdString(refined ? esdNotation(value, esd)
                                                                     : roundedText(value, 6))));
    parameters_->setItem(row, 1, readOnlyItem(status, false));
    parameters_->setItem(row, 2, readOnlyItem(QString::fromStdString(shortestText(value))));
    parameters_->setItem(
        row, 3, readOnlyItem(refined ? QString::fromStdString(roundedText(esd, 6)) : QString()));
}

template <class Fit> void ResultsDock::showCorrelation(const Fit& fit) {
    const auto count = static_cast<int>(fit.refinedParameters.size());
    correlation_->setRowCount(count);
    correlation_->setColumnCount(count);
    QStringList refinedNames;
    for (const Parameter parameter : fit.refinedParameters) {
        refinedNames << qtext(parameterSymbol(parameter));
    }
    correlation_->setHorizontalHeaderLabels(refinedNames);
    correlation_->setVerticalHeaderLabels(refinedNames);
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < count; ++c) {
            correlation_->setItem(
                r, c, readOnlyItem(c > r ? QString() : qtext(fixedText(fit.correlation(r, c), 3))));
        }
    }
    showAllRows(*correlation_);
}

void ResultsDock::showFit(const FitResult& fit, const QStringList& warnings) {
    makeResultsPage();
    showWarnings(warnings);
    showAxis();
    parameters_->setRowCount(static_cast<int>(fitParameterCount));
    QStringList names;
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        names << qtext(parameterLabel(parameter));
        const bool refined = fit.refined[i];
        showParameterRow(static_cast<int>(i), parameterValue(fit.model, parameter), refined,
                         fit.esd[i],
                         refined          ? tr("refined")
                         : fit.implied[i] ? tr("implied")
                                          : tr("held"));
    }
    parameters_->setVerticalHeaderLabels(names);
    showAllRows(*parameters_);

    summary_->setText(statisticsText(fit));
    showCorrelation(fit);
    pointsTitle_->hide();
    points_->hide();
    predictModel_ = ThermalEosModel{fit.model, ThermalModel{}, ModelUnits{}};
    predictCovariance_ = {{}, fit.covariance, fit.esdScaling};
    for (const FitParameter parameter : fit.refinedParameters) {
        predictCovariance_.parameters.push_back(static_cast<Parameter>(parameter));
    }
    overTemperature_ = false;
    predictTemperature_->setEnabled(false);
    predictTemperature_->setToolTip(tr("An isothermal fit predicts at its temperature"));
    predict();
    stack_->setCurrentIndex(1);
}

namespace {

// The rows of a fit over temperature's results: the isotherm's refinable rows, Tref, and the
// thermal rows its kind reads.
std::vector<Parameter> pvtResultRows(const PvtFitResult& fit) {
    std::vector<Parameter> rows(allFitParameters.begin(), allFitParameters.end());
    rows.push_back(Parameter::Tref);
    for (const Parameter parameter : pvtFitParameters(
             fit.model.isotherm.eosType, fit.model.isotherm.eosOrder, fit.model.thermal.kind)) {
        if (!isothermalFitRefines(parameter)) {
            rows.push_back(parameter);
        }
    }
    return rows;
}

std::size_t usedTemperatures(const PvtFitResult& fit) {
    std::set<double> temperatures;
    for (const PvtPointResult& point : fit.points) {
        if (point.used) {
            temperatures.insert(point.T);
        }
    }
    return temperatures.size();
}

QString pvtStatus(const PvtFitResult& fit, Parameter parameter) {
    if (fit.refined[indexOf(parameter)]) {
        return QObject::tr("refined");
    }
    if (parameter == Parameter::Tref) {
        return QObject::tr("reference");
    }
    return isImplied(parameter, fit.model.isotherm.eosType, fit.model.isotherm.eosOrder)
               ? QObject::tr("implied")
               : QObject::tr("held");
}

} // namespace

void ResultsDock::showPvtFit(const PvtFitResult& fit, const QStringList& warnings) {
    makeResultsPage();
    showWarnings(warnings);
    showAxis();
    const std::vector<Parameter> rows = pvtResultRows(fit);
    parameters_->setRowCount(static_cast<int>(rows.size()));
    QStringList names;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Parameter parameter = rows[r];
        names << qtext(parameterSymbol(parameter));
        showParameterRow(static_cast<int>(r), parameterValue(fit.model, parameter),
                         fit.refined[indexOf(parameter)], fit.esd[indexOf(parameter)],
                         pvtStatus(fit, parameter));
    }
    parameters_->setVerticalHeaderLabels(names);
    showAllRows(*parameters_);
    summary_->setText(tr("%1 over %2 temperatures. ")
                          .arg(qtext(thermalKindInfo(fit.model.thermal.kind).longName))
                          .arg(usedTemperatures(fit)) +
                      statisticsText(fit));
    showCorrelation(fit);
    points_->setRowCount(static_cast<int>(fit.points.size()));
    for (std::size_t p = 0; p < fit.points.size(); ++p) {
        const PvtPointResult& point = fit.points[p];
        const int r = static_cast<int>(p);
        points_->setItem(r, 0, readOnlyItem(qtext(shortestText(point.T))));
        points_->setItem(r, 1, readOnlyItem(qtext(shortestText(point.P))));
        points_->setItem(r, 2,
                         readOnlyItem(point.used ? qtext(roundedText(point.Pcalc, 5)) : QString()));
        points_->setItem(r, 3,
                         readOnlyItem(point.used ? qtext(roundedText(point.weightedResidual, 4))
                                                 : tr("left out")));
    }
    pointsTitle_->show();
    points_->show();
    predictModel_ = fit.model;
    predictCovariance_ = {fit.refinedParameters, fit.covariance, fit.esdScaling};
    overTemperature_ = true;
    predictTemperature_->setEnabled(true);
    predictTemperature_->setToolTip(tr("The temperature in K (Tref when empty)"));
    predict();
    stack_->setCurrentIndex(1);
}

namespace {

// One parameter's row of the copied results: its key, value(esd) and unit as a paper gives them,
// then the exact value and esd and how the fit took it.
QString resultRow(Parameter parameter, double value, bool refined, double esd,
                  const QString& status, const PlotLabels& labels) {
    return qtext(parameterKey(parameter)) + QLatin1Char('\t') +
           qtext(refined ? esdNotation(value, esd) : roundedText(value, 6)) + QLatin1Char('\t') +
           parameterUnit(parameterInfo(parameter).unit, labels) + QLatin1Char('\t') +
           qtext(shortestText(value)) + QLatin1Char('\t') +
           (refined ? qtext(shortestText(esd)) : QString()) + QLatin1Char('\t') + status +
           QLatin1Char('\n');
}

const QString resultsHeader = QStringLiteral("parameter\tvalue(esd)\tunit\tvalue\tesd\tstatus\n");

// The rows of an axial fit's parameters, as resultRow writes those of its model.
QString axialText(const std::optional<AxialModuli>& axis, const PlotLabels& labels) {
    QString text;
    if (!axis) {
        return text;
    }
    for (const AxialParameterRow& row : axialParameterRows(*axis)) {
        const bool refined = row.esd > 0.0;
        text += qtext(row.key) + QLatin1Char('\t') +
                qtext(refined ? esdNotation(row.value, row.esd) : roundedText(row.value, 6)) +
                QLatin1Char('\t') + axialUnit(row.key, labels) + QLatin1Char('\t') +
                qtext(shortestText(row.value)) + QLatin1Char('\t') +
                (refined ? qtext(shortestText(row.esd)) : QString()) + QStringLiteral("\taxis ") +
                qtext(axis->name) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QString ResultsDock::resultsText(const FitResult& fit, const PlotLabels& labels,
                                 const std::optional<AxialModuli>& axis) {
    QString text = resultsHeader;
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        text +=
            resultRow(parameter, parameterValue(fit.model, parameter), fit.refined[i], fit.esd[i],
                      fit.refined[i]   ? QStringLiteral("refined")
                      : fit.implied[i] ? QStringLiteral("implied")
                                       : QStringLiteral("held"),
                      labels);
    }
    text += QStringLiteral("n\t%1\ndof\t%2\n").arg(fit.n).arg(fit.dof);
    text += QStringLiteral("chi2\t") + qtext(shortestText(fit.chi2)) + QLatin1Char('\n');
    text += QStringLiteral("chi2/dof\t") + qtext(shortestText(fit.chi2PerDof)) + QLatin1Char('\n');
    text += axialText(axis, labels);
    return text;
}

QString ResultsDock::resultsText(const PvtFitResult& fit, const PlotLabels& labels,
                                 const std::optional<AxialModuli>& axis) {
    QString text = resultsHeader;
    for (const Parameter parameter : pvtResultRows(fit)) {
        text += resultRow(parameter, parameterValue(fit.model, parameter),
                          fit.refined[indexOf(parameter)], fit.esd[indexOf(parameter)],
                          pvtStatus(fit, parameter), labels);
    }
    text += QStringLiteral("thermal\t") + qtext(thermalKindInfo(fit.model.thermal.kind).name) +
            QLatin1Char('\n');
    text += QStringLiteral("n\t%1\ndof\t%2\n").arg(fit.n).arg(fit.dof);
    text += QStringLiteral("chi2\t") + qtext(shortestText(fit.chi2)) + QLatin1Char('\n');
    text += QStringLiteral("chi2/dof\t") + qtext(shortestText(fit.chi2PerDof)) + QLatin1Char('\n');
    text += axialText(axis, labels);
    return text;
}

} // namespace isoberg::fitgui
