#include "fit_window.h"

#include "number_text.h"

#include "engine/eos_catalogue.h"
#include "fit/fit_report.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace isoberg::fitgui {
namespace {

constexpr int recentCount = 8;
const QString projectSuffix = QStringLiteral("isofit");

QString qtext(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

QSettings settings() {
    return QSettings(QStringLiteral("Isoberg"), QStringLiteral("isoberg-fit-gui"));
}

QTableWidgetItem* readOnlyItem(const QString& text, bool right = true) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (right) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

double defaultValue(FitParameter parameter) {
    EosModel model;
    model.parameters = defaultEosParameters;
    return parameterValue(model, parameter);
}

} // namespace

FitWindow::FitWindow(QWidget* parent) : QMainWindow(parent) {
    setAcceptDrops(true);
    setWindowIcon(QIcon(QStringLiteral(":/isoberg-fit-gui.svg")));

    fitTimer_ = new QTimer(this);
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(0);
    connect(fitTimer_, &QTimer::timeout, this, &FitWindow::refitNow);

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("dataTable"));
    table_->setModel(&model_);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // Fixed widths from the font, not measured from the cells: a long file opens as fast as a
    // short one.
    table_->horizontalHeader()->setDefaultSectionSize(
        table_->fontMetrics().horizontalAdvance(QStringLiteral("-00.0000")) + 10);
    table_->setColumnWidth(DataTableModel::useColumn,
                           table_->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                               table_->style()->pixelMetric(QStyle::PM_SmallIconSize) + 16);
    for (int c = DataTableModel::firstResidualColumn; c < model_.columnCount(); ++c) {
        table_->setColumnWidth(
            c, table_->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000")) + 10);
    }
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(&model_, &DataTableModel::sheetChanged, this, &FitWindow::scheduleFit);
    connect(&model_.undoStack(), &QUndoStack::cleanChanged, this, &FitWindow::updateTitle);
    connect(&model_.undoStack(), &QUndoStack::indexChanged, this, &FitWindow::updateTitle);

    buildPlots();
    plotSplitter_ = new QSplitter(Qt::Vertical);
    plotSplitter_->setObjectName(QStringLiteral("plotSplitter"));
    lowerPlotSplitter_ = new QSplitter(Qt::Horizontal);
    lowerPlotSplitter_->setObjectName(QStringLiteral("lowerPlotSplitter"));
    lowerPlotSplitter_->addWidget(strainPlot_);
    lowerPlotSplitter_->addWidget(ellipsePlot_);
    plotSplitter_->addWidget(pvPlot_);
    plotSplitter_->addWidget(lowerPlotSplitter_);
    plotSplitter_->setStretchFactor(0, 3);
    plotSplitter_->setStretchFactor(1, 2);

    mainSplitter_ = new QSplitter(Qt::Horizontal);
    mainSplitter_->setObjectName(QStringLiteral("mainSplitter"));
    mainSplitter_->addWidget(table_);
    mainSplitter_->addWidget(plotSplitter_);
    // The table keeps the width of its columns; the plots take what the window gains.
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);

    setCentralWidget(mainSplitter_);

    buildModelDock();
    buildResultsDock();
    resizeDocks({findChild<QDockWidget*>(QStringLiteral("modelDock")),
                 findChild<QDockWidget*>(QStringLiteral("resultsDock"))},
                {1, 2}, Qt::Vertical);
    buildActions();
    statusBar();
    restoreSettings();
    savedChoices_ = choices();
    updateTitle();
    refitNow();
}

FitWindow::~FitWindow() = default;

// ---- building ----------------------------------------------------------------------------

void FitWindow::buildActions() {
    const auto icon = [this](QStyle::StandardPixmap pixmap) {
        return style()->standardIcon(pixmap);
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* newAction = file->addAction(icon(QStyle::SP_FileIcon), tr("&New Project"), this,
                                         [this] { newProject(); });
    newAction->setShortcut(QKeySequence::New);
    QAction* open = file->addAction(icon(QStyle::SP_DialogOpenButton), tr("&Open…"), this,
                                    &FitWindow::openDialog);
    open->setShortcut(QKeySequence::Open);
    recentMenu_ = file->addMenu(tr("Open &Recent"));
    file->addSeparator();
    QAction* saveAction = file->addAction(icon(QStyle::SP_DialogSaveButton), tr("&Save Project"),
                                          this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    QAction* saveAsAction = file->addAction(tr("Save Project &As…"), this, [this] { saveAs(); });
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    QAction* exportResultsAction =
        file->addAction(tr("&Export Results…"), this, &FitWindow::exportResults);
    exportResultsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QMenu* exportPlots = file->addMenu(tr("Export &Plot"));
    exportPlots->addAction(tr("&P–V and Residuals…"), this, [this] { exportPlot(pvPlot_); });
    exportPlots->addAction(tr("&F–f…"), this, [this] { exportPlot(strainPlot_); });
    exportPlots->addAction(tr("&K0–K′0 Ellipses…"), this, [this] { exportPlot(ellipsePlot_); });
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    // Ctrl+Q everywhere, also where the platform's key scheme has no quit key.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) {
        quitKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
    quit->setShortcuts(quitKeys);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    undo_ = model_.undoStack().createUndoAction(this, tr("&Undo"));
    undo_->setShortcut(QKeySequence::Undo);
    undo_->setIcon(icon(QStyle::SP_ArrowBack));
    redo_ = model_.undoStack().createRedoAction(this, tr("&Redo"));
    redo_->setShortcut(QKeySequence::Redo);
    redo_->setIcon(icon(QStyle::SP_ArrowForward));
    edit->addAction(undo_);
    edit->addAction(redo_);
    edit->addSeparator();
    QAction* copy = edit->addAction(tr("&Copy"), this, &FitWindow::copySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction* paste = edit->addAction(tr("&Paste"), this, &FitWindow::pasteClipboard);
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table_->addAction(copy);
    table_->addAction(paste);
    edit->addSeparator();
    QAction* addRowAction = edit->addAction(tr("&Add Row"), this, &FitWindow::addRow);
    addRowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    addRowAction->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    QAction* deleteRowsAction = edit->addAction(tr("&Delete Rows"), this, &FitWindow::deleteRows);
    deleteRowsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    deleteRowsAction->setIcon(icon(QStyle::SP_TrashIcon));
    table_->addAction(addRowAction);
    table_->addAction(deleteRowsAction);
    edit->addSeparator();
    QAction* copyResultsAction =
        edit->addAction(tr("Copy &Results"), this, &FitWindow::copyResults);
    copyResultsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* reset = view->addAction(icon(QStyle::SP_BrowserReload), tr("&Reset Zoom"), this,
                                     &FitWindow::resetZoom);
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        view->addAction(dock->toggleViewAction());
    }

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About Isoberg Fit"), this, [this] {
        QMessageBox::about(
            this, tr("About Isoberg Fit"),
            tr("<b>Isoberg Fit</b><p>Fits an isothermal equation of state to measured "
               "pressure–volume data and shows the fit as the data change.</p>"));
    });

    QToolBar* tools = addToolBar(tr("Main"));
    tools->setObjectName(QStringLiteral("mainToolBar"));
    tools->addAction(open);
    tools->addAction(saveAction);
    tools->addSeparator();
    tools->addAction(undo_);
    tools->addAction(redo_);
    tools->addSeparator();
    tools->addAction(addRowAction);
    tools->addAction(deleteRowsAction);
    tools->addSeparator();
    tools->addAction(reset);

    for (QCustomPlot* plot : {pvPlot_, strainPlot_, ellipsePlot_}) {
        auto* exportAction = new QAction(tr("Export Plot…"), plot);
        connect(exportAction, &QAction::triggered, this, [this, plot] { exportPlot(plot); });
        plot->addAction(exportAction);
        plot->addAction(reset);
        plot->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
}

void FitWindow::buildPlots() {
    const auto makePlot = [](const QString& name) {
        auto* plot = new QCustomPlot;
        plot->setObjectName(name);
        plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        plot->setMouseTracking(true);
        plot->setMinimumSize(200, 160);
        return plot;
    };
    pvPlot_ = makePlot(QStringLiteral("pvPlot"));
    strainPlot_ = makePlot(QStringLiteral("strainPlot"));
    ellipsePlot_ = makePlot(QStringLiteral("ellipsePlot"));
    for (QCustomPlot* plot : {pvPlot_, strainPlot_, ellipsePlot_}) {
        plot->installEventFilter(this);
    }
}

void FitWindow::buildModelDock() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    form_ = new QComboBox;
    form_->setObjectName(QStringLiteral("eosForm"));
    for (const EosForm& form : eosCatalogue) {
        form_->addItem(qtext(form.displayName), static_cast<int>(form.type));
    }
    order_ = new QComboBox;
    order_->setObjectName(QStringLiteral("eosOrder"));
    grid->addWidget(new QLabel(tr("Form")), 0, 0);
    grid->addWidget(form_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Order")), 1, 0);
    grid->addWidget(order_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("<i>Refine</i>")), 2, 1);
    grid->addWidget(new QLabel(tr("<i>Start or held value</i>")), 2, 2);
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        const int row = 3 + static_cast<int>(i);
        const QString name = qtext(parameterKey(parameter));
        refine_[i] = new QCheckBox;
        refine_[i]->setObjectName(QStringLiteral("refine_") + name);
        refine_[i]->setChecked(true);
        refine_[i]->setToolTip(tr("Ticked: refined by the fit; unticked: held at the value"));
        value_[i] = new QLineEdit;
        value_[i]->setObjectName(QStringLiteral("value_") + name);
        implied_[i] = new QLabel;
        implied_[i]->setObjectName(QStringLiteral("implied_") + name);
        grid->addWidget(new QLabel(qtext(parameterLabel(parameter))), row, 0);
        grid->addWidget(refine_[i], row, 1);
        grid->addWidget(value_[i], row, 2);
        grid->addWidget(implied_[i], row, 2);
        connect(refine_[i], &QCheckBox::toggled, this, &FitWindow::choicesEdited);
        connect(value_[i], &QLineEdit::textChanged, this, &FitWindow::choicesEdited);
    }
    weighting_ = new QComboBox;
    weighting_->setObjectName(QStringLiteral("weighting"));
    weighting_->addItem(tr("by the points' σP and σV"), static_cast<int>(Weighting::Sigma));
    weighting_->addItem(tr("none (pressure residuals)"), static_cast<int>(Weighting::None));
    esd_ = new QComboBox;
    esd_->setObjectName(QStringLiteral("esdScaling"));
    esd_->addItem(tr("scaled by χ²/dof"), static_cast<int>(EsdScaling::Scaled));
    esd_->addItem(tr("unscaled"), static_cast<int>(EsdScaling::Unscaled));
    const int next = 3 + static_cast<int>(fitParameterCount);
    grid->addWidget(new QLabel(tr("Weights")), next, 0);
    grid->addWidget(weighting_, next, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Esd's")), next + 1, 0);
    grid->addWidget(esd_, next + 1, 1, 1, 2);
    grid->setRowStretch(next + 2, 1);
    grid->setColumnStretch(2, 1);

    connect(form_, &QComboBox::currentIndexChanged, this, [this] {
        if (settingChoices_) {
            return;
        }
        // A new form starts at its default order.
        const auto type = static_cast<EosType>(form_->currentData().toInt());
        settingChoices_ = true;
        order_->clear();
        // Held in a variable: a view of the temporary would outlive it in the loop.
        const OfferedOrders offered = offeredOrders(type);
        for (const EosOrder order : offered.view()) {
            order_->addItem(QString::number(order), order);
        }
        order_->setCurrentIndex(order_->findData(eosFormOf(type).defaultOrder));
        settingChoices_ = false;
        choicesEdited();
    });
    for (QComboBox* box : {order_, weighting_, esd_}) {
        connect(box, &QComboBox::currentIndexChanged, this, &FitWindow::choicesEdited);
    }

    auto* dock = new QDockWidget(tr("Model"), this);
    dock->setObjectName(QStringLiteral("modelDock"));
    dock->setWidget(panel);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    setChoices(FitChoices{});
}

void FitWindow::buildResultsDock() {
    resultsStack_ = new QStackedWidget;
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("fitMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setMargin(8);
    resultsStack_->addWidget(message_);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("fitSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parameters_ = new QTableWidget(0, 4);
    parameters_->setObjectName(QStringLiteral("parameterTable"));
    parameters_->setHorizontalHeaderLabels({tr("Value(esd)"), tr(""), tr("Value"), tr("esd")});
    parameters_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    parameters_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    correlation_ = new QTableWidget;
    correlation_->setObjectName(QStringLiteral("correlationTable"));
    correlation_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    correlation_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(parameters_, 3);
    layout->addWidget(summary_);
    layout->addWidget(new QLabel(tr("Correlation")));
    layout->addWidget(correlation_, 2);
    resultsStack_->addWidget(page);

    auto* dock = new QDockWidget(tr("Results"), this);
    dock->setObjectName(QStringLiteral("resultsDock"));
    dock->setWidget(resultsStack_);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void FitWindow::restoreSettings() {
    QSettings stored = settings();
    recent_ = stored.value(QStringLiteral("recentFiles")).toStringList();
    rebuildRecentMenu();
    if (!restoreGeometry(stored.value(QStringLiteral("geometry")).toByteArray())) {
        resize(1280, 800);
    }
    restoreState(stored.value(QStringLiteral("windowState")).toByteArray());
    for (QSplitter* splitter : {mainSplitter_, plotSplitter_, lowerPlotSplitter_}) {
        splitter->restoreState(stored.value(splitter->objectName()).toByteArray());
    }
    splittersRestored_ = stored.contains(mainSplitter_->objectName());
}

void FitWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (splittersRestored_) {
        return;
    }
    // At the first start the table is as wide as its columns and the plots take the rest.
    splittersRestored_ = true;
    int tableWidth = table_->verticalHeader()->sizeHint().width() +
                     table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth();
    for (int c = 0; c < model_.columnCount(); ++c) {
        tableWidth += table_->columnWidth(c);
    }
    const int total = mainSplitter_->width();
    mainSplitter_->setSizes({tableWidth, std::max(total - tableWidth, total / 3)});
}

// ---- choices -----------------------------------------------------------------------------

FitChoices FitWindow::choices() const {
    FitChoices choices;
    choices.eosType = static_cast<EosType>(form_->currentData().toInt());
    choices.eosOrder = order_->currentData().toInt();
    for (std::size_t i = 0; i < fitParameterCount; ++i) {
        choices.parameters[i].refine = refine_[i]->isChecked();
        choices.parameters[i].value = value_[i]->text().toStdString();
    }
    choices.weighting = static_cast<Weighting>(weighting_->currentData().toInt());
    choices.esdScaling = static_cast<EsdScaling>(esd_->currentData().toInt());
    return choices;
}

void FitWindow::setChoices(const FitChoices& choices) {
    settingChoices_ = true;
    form_->setCurrentIndex(form_->findData(static_cast<int>(choices.eosType)));
    order_->clear();
    const OfferedOrders offered = offeredOrders(choices.eosType);
    for (const EosOrder order : offered.view()) {
        order_->addItem(QString::number(order), order);
    }
    order_->setCurrentIndex(order_->findData(choices.eosOrder));
    for (std::size_t i = 0; i < fitParameterCount; ++i) {
        refine_[i]->setChecked(choices.parameters[i].refine);
        value_[i]->setText(QString::fromStdString(choices.parameters[i].value));
    }
    weighting_->setCurrentIndex(weighting_->findData(static_cast<int>(choices.weighting)));
    esd_->setCurrentIndex(esd_->findData(static_cast<int>(choices.esdScaling)));
    settingChoices_ = false;
    refreshParameterControls();
}

void FitWindow::refreshParameterControls() {
    const FitChoices current = choices();
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        const bool implied =
            (parameter == FitParameter::Kp0 && impliesKp0(current.eosType, current.eosOrder)) ||
            (parameter == FitParameter::Kpp0 && impliesKpp0(current.eosType, current.eosOrder));
        refine_[i]->setEnabled(!implied);
        value_[i]->setVisible(!implied);
        implied_[i]->setVisible(implied);
        if (implied) {
            implied_[i]->setText(
                parameter == FitParameter::Kp0
                    ? tr("implied: %1")
                          .arg(qtext(shortestText(eosFormOf(current.eosType).impliedKp0)))
                    : tr("implied by the order"));
            continue;
        }
        value_[i]->setPlaceholderText(
            refine_[i]->isChecked()
                ? tr("automatic start")
                : tr("held at %1").arg(qtext(shortestText(defaultValue(parameter)))));
        const std::string text = value_[i]->text().toStdString();
        const bool bad = text.find_first_not_of(" \t") != std::string::npos && !parseNumber(text);
        value_[i]->setStyleSheet(bad ? QStringLiteral("background: #ffcdcd") : QString());
        value_[i]->setToolTip(bad ? tr("Not a number: the fit waits for a number here")
                                  : tr("Start value (refined) or held value; empty: %1")
                                        .arg(refine_[i]->isChecked() ? tr("automatic start")
                                                                     : tr("the default value")));
    }
}

void FitWindow::choicesEdited() {
    if (settingChoices_) {
        return;
    }
    refreshParameterControls();
    updateTitle();
    scheduleFit();
}

// ---- the fit -----------------------------------------------------------------------------

void FitWindow::scheduleFit() {
    fitTimer_->start();
}

void FitWindow::refitNow() {
    fitTimer_->stop();
    data_ = PvData{};
    data_.pressureUnit = pressureUnit_;
    data_.volumeUnit = volumeUnit_;
    pointRows_.clear();
    std::set<double> temperatures;
    const auto& rows = model_.rows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const RowReading& reading = model_.reading(r);
        if (reading.status != RowReading::Status::Point) {
            continue;
        }
        PvPoint point;
        point.P = reading.P;
        point.sigP = reading.sigP;
        point.V = reading.V;
        point.sigV = reading.sigV;
        point.T = reading.T.value_or(std::nan(""));
        point.use = rows[at(r)].use;
        point.row = at(r) + 1;
        point.line = 0;
        data_.hasSigP = data_.hasSigP || point.sigP > 0.0;
        data_.hasSigV = data_.hasSigV || point.sigV > 0.0;
        data_.hasT = data_.hasT || reading.T.has_value();
        if (point.use && reading.T) {
            temperatures.insert(*reading.T);
        }
        data_.points.push_back(point);
        pointRows_.push_back(r);
    }

    std::string error;
    const auto options = fitOptionsOf(choices(), error);
    if (!options) {
        fit_ = FitResult{};
        fit_.message = error;
    } else if (temperatures.size() > 1) {
        fit_ = FitResult{};
        fit_.message = "the used points are at " + std::to_string(temperatures.size()) +
                       " temperatures; this is an isothermal fit, so untick the points that "
                       "are not at one temperature";
    } else {
        FitOptions chosen = *options;
        if (!temperatures.empty()) {
            chosen.temperature = *temperatures.begin();
        }
        fit_ = fitEquationOfState(data_, chosen);
    }

    std::vector<std::optional<PointResidual>> residuals(rows.size());
    for (const PointResult& point : fit_.points) {
        if (point.index < pointRows_.size() && std::isfinite(point.Pcalc)) {
            residuals[at(pointRows_[point.index])] =
                PointResidual{point.Pcalc, point.dP, point.weightedResidual};
        }
    }
    model_.setResiduals(std::move(residuals));
    showResults();
    drawPlots();
}

int FitWindow::rowOfPoint(std::size_t pointIndex) const {
    return pointIndex < pointRows_.size() ? pointRows_[pointIndex] : -1;
}

void FitWindow::showResults() {
    if (!fit_.converged()) {
        QString text = tr("<b>No fit.</b> ");
        if (data_.points.empty()) {
            text = tr("<b>No data.</b> Open a data file (File ▸ Open, or drop it here), or type "
                      "or paste points into the table.");
        } else {
            text += QString::fromStdString(fit_.message).toHtmlEscaped();
            if (fit_.unresolvedParameter) {
                text += tr("<p>The data do not resolve %1: hold it at a value, or add points.")
                            .arg(qtext(parameterLabel(*fit_.unresolvedParameter)));
            }
        }
        message_->setText(text);
        resultsStack_->setCurrentWidget(message_);
        return;
    }
    parameters_->setRowCount(static_cast<int>(fitParameterCount));
    QStringList names;
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        const int row = static_cast<int>(i);
        const double value = parameterValue(fit_.model, parameter);
        names << qtext(parameterLabel(parameter));
        const bool refined = fit_.refined[i];
        parameters_->setItem(
            row, 0,
            readOnlyItem(QString::fromStdString(refined ? esdNotation(value, fit_.esd[i])
                                                        : roundedText(value, 6))));
        parameters_->setItem(row, 2, readOnlyItem(QString::fromStdString(shortestText(value))));
        parameters_->setItem(row, 3,
                             readOnlyItem(refined
                                              ? QString::fromStdString(roundedText(fit_.esd[i], 6))
                                              : QString()));
        parameters_->setItem(row, 1,
                             readOnlyItem(refined           ? tr("refined")
                                          : fit_.implied[i] ? tr("implied")
                                                            : tr("held"),
                                          false));
    }
    parameters_->setVerticalHeaderLabels(names);

    summary_->setText(
        tr("n = %1, dof = %2, χ² = %3, χ²/dof = %4; largest |weighted residual| %5 (row %6). "
           "Esd's %7.")
            .arg(fit_.n)
            .arg(fit_.dof)
            .arg(qtext(roundedText(fit_.chi2, 6)))
            .arg(qtext(roundedText(fit_.chi2PerDof, 4)))
            .arg(qtext(roundedText(fit_.largestResidual, 3)))
            .arg(fit_.largestResidualRow)
            .arg(fit_.esdScaling == EsdScaling::Scaled ? tr("scaled by χ²/dof") : tr("unscaled")));

    const auto count = static_cast<int>(fit_.refinedParameters.size());
    correlation_->setRowCount(count);
    correlation_->setColumnCount(count);
    QStringList refinedNames;
    for (const FitParameter parameter : fit_.refinedParameters) {
        refinedNames << qtext(parameterLabel(parameter));
    }
    correlation_->setHorizontalHeaderLabels(refinedNames);
    correlation_->setVerticalHeaderLabels(refinedNames);
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < count; ++c) {
            correlation_->setItem(
                r, c,
                readOnlyItem(c > r ? QString() : qtext(fixedText(fit_.correlation(r, c), 3))));
        }
    }
    resultsStack_->setCurrentIndex(1);
}

namespace {

std::vector<QCPAxis*> axesOf(QCustomPlot& plot) {
    std::vector<QCPAxis*> axes;
    for (QCPAxisRect* rect : plot.axisRects()) {
        for (QCPAxis* axis : rect->axes()) {
            axes.push_back(axis);
        }
    }
    return axes;
}

} // namespace

void FitWindow::drawPlots() {
    // A plot the user has zoomed or panned keeps its view while the fit changes under it.
    std::map<QCustomPlot*, std::vector<QCPRange>> views;
    for (QCustomPlot* plot : zoomed_) {
        for (QCPAxis* axis : axesOf(*plot)) {
            views[plot].push_back(axis->range());
        }
    }
    const PlotLabels labels = plotLabelsOf(data_);
    pvPoints_ = showPressureVolume(*pvPlot_, fit_, labels);
    strainPoints_ = showStrainPlot(*strainPlot_, fit_, labels);
    showEllipsePlot(*ellipsePlot_, fit_, labels);
    for (const auto& [plot, ranges] : views) {
        const std::vector<QCPAxis*> axes = axesOf(*plot);
        if (axes.size() == ranges.size()) {
            for (std::size_t i = 0; i < axes.size(); ++i) {
                axes[i]->setRange(ranges[i]);
            }
        }
    }
    for (QCustomPlot* plot : {pvPlot_, strainPlot_, ellipsePlot_}) {
        plot->replot();
    }
}

void FitWindow::resetZoom() {
    zoomed_.clear();
    drawPlots();
}

// ---- plots and the mouse ------------------------------------------------------------------

std::optional<int> FitWindow::rowUnderMouse(QCustomPlot* plot, const QPointF& position) const {
    const DrawnPoints& drawn = plot == pvPlot_ ? pvPoints_ : strainPoints_;
    double best = plot->selectionTolerance();
    std::optional<int> row;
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
        if (dataIndex < points.size() && points[dataIndex] < fit_.points.size()) {
            best = distance;
            row = rowOfPoint(fit_.points[points[dataIndex]].index);
        }
    };
    consider(drawn.used, drawn.usedPoints);
    consider(drawn.excluded, drawn.excludedPoints);
    if (row && *row < 0) {
        return std::nullopt;
    }
    return row;
}

void FitWindow::hoverPlot(QCustomPlot* plot, QMouseEvent* event) {
    const auto row = rowUnderMouse(plot, event->position());
    if (!row) {
        QToolTip::hideText();
        return;
    }
    const DataRow& hovered = model_.rows()[at(*row)];
    const auto cell = [&hovered](Column column) {
        return QString::fromStdString(hovered.cells[static_cast<std::size_t>(column)]);
    };
    const QString text =
        tr("row %1: P = %2, V = %3%4")
            .arg(*row + 1)
            .arg(cell(Column::P), cell(Column::V), hovered.use ? QString() : tr(" (left out)"));
    QToolTip::showText(event->globalPosition().toPoint(), text, plot);
    statusBar()->showMessage(text, 4000);
}

bool FitWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* plot = qobject_cast<QCustomPlot*>(watched);
    if (plot != nullptr) {
        const bool hasPoints = plot == pvPlot_ || plot == strainPlot_;
        if (event->type() == QEvent::Wheel) {
            zoomed_.insert(plot);
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() == Qt::NoButton && hasPoints) {
                hoverPlot(plot, mouse);
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = static_cast<QMouseEvent*>(event)->position();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool click = (mouse->position() - pressedAt_).manhattanLength() < 4;
            if (!click) {
                zoomed_.insert(plot);
            }
            // A click, not the end of a drag, selects the row of the point under it.
            if (mouse->button() == Qt::LeftButton && click && hasPoints) {
                if (const auto row = rowUnderMouse(plot, mouse->position())) {
                    table_->selectRow(*row);
                    table_->scrollTo(model_.index(*row, DataTableModel::firstDataColumn));
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- table editing -----------------------------------------------------------------------

void FitWindow::copySelection() {
    const QModelIndexList selected = table_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    int top = selected.front().row(), bottom = top, left = selected.front().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    left = std::max(left, int{DataTableModel::firstDataColumn});
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) {
                text += QLatin1Char('\t');
            }
            text += model_.data(model_.index(r, c), Qt::DisplayRole).toString();
        }
        text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

void FitWindow::pasteClipboard() {
    const auto block = splitPastedBlock(QApplication::clipboard()->text().toStdString());
    if (block.empty()) {
        return;
    }
    const QModelIndex current = table_->currentIndex();
    const int row = current.isValid() ? current.row() : model_.rowCount();
    const int column = current.isValid() && current.column() >= DataTableModel::firstDataColumn &&
                               current.column() < DataTableModel::firstResidualColumn
                           ? current.column() - DataTableModel::firstDataColumn
                           : 0;
    const int lines = model_.pasteBlock(row, static_cast<Column>(column), block);
    statusBar()->showMessage(tr("Pasted %1 rows").arg(lines), 4000);
}

void FitWindow::addRow() {
    const QModelIndex current = table_->currentIndex();
    const int row = current.isValid() ? current.row() + 1 : model_.rowCount();
    model_.insertBlankRows(row, 1);
    table_->setCurrentIndex(model_.index(row, DataTableModel::firstDataColumn));
}

void FitWindow::deleteRows() {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
    }
    if (rows.empty() && table_->currentIndex().isValid()) {
        rows.insert(table_->currentIndex().row());
    }
    if (rows.empty()) {
        return;
    }
    model_.undoStack().beginMacro(tr("delete rows"));
    // From the bottom, so the row numbers above stay valid; runs of rows go in one step.
    auto it = rows.rbegin();
    while (it != rows.rend()) {
        int last = *it;
        int first = last;
        ++it;
        while (it != rows.rend() && *it == first - 1) {
            first = *it;
            ++it;
        }
        model_.removeRowRange(first, last - first + 1);
    }
    model_.undoStack().endMacro();
}

// ---- results out ---------------------------------------------------------------------------

void FitWindow::copyResults() {
    if (!fit_.converged()) {
        statusBar()->showMessage(tr("No fit to copy: %1").arg(QString::fromStdString(fit_.message)),
                                 6000);
        return;
    }
    QString text = QStringLiteral("parameter\tvalue\tesd\tstatus\n");
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        text += qtext(parameterKey(parameter)) + QLatin1Char('\t') +
                qtext(shortestText(parameterValue(fit_.model, parameter))) + QLatin1Char('\t') +
                (fit_.refined[i] ? qtext(shortestText(fit_.esd[i])) : QString()) +
                QLatin1Char('\t') +
                (fit_.refined[i]   ? QStringLiteral("refined")
                 : fit_.implied[i] ? QStringLiteral("implied")
                                   : QStringLiteral("held")) +
                QLatin1Char('\n');
    }
    text += QStringLiteral("n\t%1\ndof\t%2\n").arg(fit_.n).arg(fit_.dof);
    text += QStringLiteral("chi2\t") + qtext(shortestText(fit_.chi2)) + QLatin1Char('\n');
    text += QStringLiteral("chi2/dof\t") + qtext(shortestText(fit_.chi2PerDof)) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
    statusBar()->showMessage(tr("Results copied"), 3000);
}

void FitWindow::exportResults() {
    if (!fit_.converged()) {
        QMessageBox::information(
            this, tr("Export Results"),
            tr("There is no fit to export: %1").arg(QString::fromStdString(fit_.message)));
        return;
    }
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export Results"), QString(),
        tr("Text report (*.txt);;CSV (*.csv);;Model JSON for isoberg-table (*.json)"), &filter);
    if (path.isEmpty()) {
        return;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    const ReportFormat format = suffix == QStringLiteral("json")  ? ReportFormat::Json
                                : suffix == QStringLiteral("csv") ? ReportFormat::Csv
                                                                  : ReportFormat::Table;
    std::ostringstream out;
    if (format == ReportFormat::Json) {
        out << modelJsonText(modelFileOf(fit_), 2) << '\n';
    } else {
        writeFitReport(fit_, data_, format, out);
    }
    QSaveFile file(path);
    const std::string text = out.str();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        QMessageBox::warning(this, tr("Export Results"),
                             tr("Could not write %1: %2").arg(path, file.errorString()));
        return;
    }
    statusBar()->showMessage(tr("Results written to %1").arg(path), 4000);
}

void FitWindow::exportPlot(QCustomPlot* plot) {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export Plot"), QString(), tr("PDF (*.pdf);;PNG image (*.png);;SVG (*.svg)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!isoberg::exportPlot(*plot, path, plot->width(), plot->height(), error)) {
        QMessageBox::warning(this, tr("Export Plot"),
                             tr("Could not write %1: %2").arg(path, error));
        return;
    }
    statusBar()->showMessage(tr("Plot written to %1").arg(path), 4000);
}

// ---- files ---------------------------------------------------------------------------------

bool FitWindow::openPath(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, tr("Open"),
                             tr("Could not open %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray content = file.readAll();
    if (content.trimmed().startsWith('{')) {
        QString error;
        const auto project = readProjectJson(content, error);
        if (!project) {
            QMessageBox::warning(this, tr("Open"), tr("Could not read %1: %2").arg(path, error));
            return false;
        }
        pressureUnit_ = project->pressureUnit;
        volumeUnit_ = project->volumeUnit;
        setChoices(project->choices);
        model_.resetRows(project->rows);
        setCurrentPath(path, true);
    } else {
        const RawTable raw = splitTable(
            std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
        PvReadError error;
        const auto layout = layoutOfHeader(raw.header, PvReadOptions{}, error);
        if (!layout) {
            QMessageBox::warning(
                this, tr("Open"),
                tr("Could not read %1: %2").arg(path, QString::fromStdString(error.message)));
            return false;
        }
        std::vector<DataRow> rows;
        rows.reserve(raw.rows.size());
        for (const RawTable::Row& line : raw.rows) {
            DataRow row;
            for (std::size_t c = 0; c < dataColumnCount; ++c) {
                const int field = layout->of(static_cast<PvColumn>(c));
                if (field >= 0 && at(field) < line.cells.size()) {
                    row.cells[c] = line.cells[at(field)];
                }
            }
            const int use = layout->of(PvColumn::Use);
            if (use >= 0 && at(use) < line.cells.size()) {
                row.use = parseNumber(line.cells[at(use)]).value_or(1.0) != 0.0;
            }
            rows.push_back(std::move(row));
        }
        const auto [pressureUnit, volumeUnit] = unitsOfTable(raw);
        pressureUnit_ = pressureUnit;
        volumeUnit_ = volumeUnit;
        model_.resetRows(std::move(rows));
        setCurrentPath(path, false);
    }
    savedChoices_ = choices();
    addRecent(path);
    updateTitle();
    statusBar()->showMessage(tr("Opened %1").arg(QFileInfo(path).fileName()), 3000);
    return true;
}

bool FitWindow::saveProjectTo(const QString& path) {
    Project project;
    project.rows = model_.rows();
    project.choices = choices();
    project.pressureUnit = pressureUnit_;
    project.volumeUnit = volumeUnit_;
    const QByteArray json = projectJson(project);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        QMessageBox::warning(this, tr("Save Project"),
                             tr("Could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    model_.undoStack().setClean();
    savedChoices_ = project.choices;
    setCurrentPath(path, true);
    addRecent(path);
    updateTitle();
    statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(path).fileName()), 3000);
    return true;
}

void FitWindow::openDialog() {
    if (!maybeSave()) {
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open"), QFileInfo(path_).absolutePath(),
        tr("Data and projects (*.csv *.txt *.dat *.%1);;All files (*)").arg(projectSuffix));
    if (!path.isEmpty()) {
        openPath(path);
    }
}

bool FitWindow::save() {
    // A data file is never overwritten by a project: its first save asks for a project name.
    if (path_.isEmpty() || !pathIsProject_) {
        return saveAs();
    }
    return saveProjectTo(path_);
}

bool FitWindow::saveAs() {
    QString suggestion;
    if (!path_.isEmpty()) {
        const QFileInfo info(path_);
        suggestion = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                     QLatin1Char('.') + projectSuffix;
    }
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save Project"), suggestion, tr("Isoberg Fit project (*.%1)").arg(projectSuffix));
    if (path.isEmpty()) {
        return false;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QLatin1Char('.') + projectSuffix;
    }
    return saveProjectTo(path);
}

void FitWindow::newProject() {
    if (!maybeSave()) {
        return;
    }
    pressureUnit_.clear();
    volumeUnit_.clear();
    setChoices(FitChoices{});
    model_.resetRows({});
    savedChoices_ = choices();
    setCurrentPath(QString(), false);
    updateTitle();
}

bool FitWindow::maybeSave() {
    if (!isWindowModified()) {
        return true;
    }
    const auto answer = QMessageBox::warning(
        this, tr("Isoberg Fit"), tr("The project has unsaved changes. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        return save();
    }
    return answer == QMessageBox::Discard;
}

void FitWindow::setCurrentPath(const QString& path, bool isProject) {
    path_ = path;
    pathIsProject_ = isProject;
}

void FitWindow::updateTitle() {
    const bool modified = !model_.undoStack().isClean() || choices() != savedChoices_;
    const QString name = path_.isEmpty() ? tr("Untitled") : QFileInfo(path_).fileName();
    setWindowTitle(name + QStringLiteral("[*] — Isoberg Fit"));
    setWindowModified(modified);
}

void FitWindow::addRecent(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent_.removeAll(absolute);
    recent_.prepend(absolute);
    while (recent_.size() > recentCount) {
        recent_.removeLast();
    }
    settings().setValue(QStringLiteral("recentFiles"), recent_);
    rebuildRecentMenu();
}

void FitWindow::rebuildRecentMenu() {
    recentMenu_->clear();
    for (int i = 0; i < recent_.size(); ++i) {
        const QString path = recent_[i];
        recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()),
                               this, [this, path] {
                                   if (maybeSave()) {
                                       openPath(path);
                                   }
                               });
    }
    recentMenu_->setEnabled(!recent_.isEmpty());
}

void FitWindow::closeEvent(QCloseEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    QSettings stored = settings();
    stored.setValue(QStringLiteral("geometry"), saveGeometry());
    stored.setValue(QStringLiteral("windowState"), saveState());
    for (QSplitter* splitter : {mainSplitter_, plotSplitter_, lowerPlotSplitter_}) {
        stored.setValue(splitter->objectName(), splitter->saveState());
    }
    event->accept();
}

void FitWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void FitWindow::dropEvent(QDropEvent* event) {
    const QString path = event->mimeData()->urls().front().toLocalFile();
    event->acceptProposedAction();
    // Opened after the drop has finished, so a question about unsaved changes does not block
    // the program the file was dragged from.
    QTimer::singleShot(0, this, [this, path] {
        if (maybeSave()) {
            openPath(path);
        }
    });
}

} // namespace isoberg::fitgui
