#include "fit_window.h"

#include "axes_page.h"
#include "data_table_view.h"
#include "model_dock.h"
#include "plot_panel.h"
#include "project_files.h"
#include "results_dock.h"

#include "fit/axial_data.h"
#include "fit/eos_fit.h"
#include "fit/fit_report.h"
#include "fit/pvt_fit.h"
#include "model/number_text.h"
#include "model/parameters.h"
#include "plot/fit_plots.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace isoberg::fitgui {
namespace {

// The menus' and tools' icons are the desktop's, by their freedesktop names. Where the platform
// names no icon theme (a bare X11 window manager, the offscreen platform), the window takes
// Adwaita, the theme GTK falls back to, when it is installed; an icon no theme has is the
// style's. A theme icon reads only the size it is drawn at: the style's own read every size of
// each of the eight, 14 M of the window's 143 M instructions to its first paint.
void useDesktopIconTheme() {
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor")) {
        return;
    }
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory)) {
        if (!paths.contains(folder)) {
            paths << folder;
        }
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}

// The fit's reason when the table holds no point, as the library words its failures.
constexpr const char* noPointsText = "the table holds no points";

QString qtext(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

QSettings settings() {
    return QSettings(QStringLiteral("Isoberg"), QStringLiteral("isoberg-fit-gui"));
}

// The distinct temperatures of the points (of the used ones alone with `used`).
std::size_t temperatureCount(const PvData& data, bool used) {
    std::set<double> temperatures;
    for (const PvPoint& point : data.points) {
        if (std::isfinite(point.T) && (point.use || !used)) {
            temperatures.insert(point.T);
        }
    }
    return temperatures.size();
}

// A message of the fit library as the window shows it: as a sentence, with a capital, and each
// parameter by the symbol the panels show it by (θ0, not theta0).
QString windowText(const std::string& message) {
    QString text = qtext(message);
    for (const ParameterInfo& info : parameterTable) {
        const QString symbol = qtext(info.symbol);
        for (const std::string_view name : {info.key, info.label}) {
            if (qtext(name) != symbol) {
                text.replace(QRegularExpression(QStringLiteral("(?<![\\w'])") +
                                                QRegularExpression::escape(qtext(name)) +
                                                QStringLiteral("(?![\\w'])")),
                             symbol);
            }
        }
    }
    // A sentence that starts with a parameter keeps its symbol as it is written (q0, not Q0).
    const bool symbolFirst = std::any_of(
        parameterTable.begin(), parameterTable.end(), [&text](const ParameterInfo& info) {
            const QString symbol = qtext(info.symbol);
            return text.startsWith(symbol) &&
                   (text.size() == symbol.size() || !text[symbol.size()].isLetterOrNumber());
        });
    if (!text.isEmpty() && !symbolFirst) {
        text[0] = text[0].toUpper();
    }
    return text;
}

// What the window asks when the gauge's readings have no scale yet, naming the scales to offer.
std::string scaleQuestion(GaugeKind kind, const std::vector<std::string>& offered) {
    std::string text = "the gauge's readings (" + std::string(gaugeKindName(kind)) +
                       ") have no pressure scale yet: choose the scale under Scale in the Model "
                       "panel";
    for (std::size_t i = 0; i < offered.size(); ++i) {
        text += (i == 0 ? " (" : i + 1 == offered.size() ? " or " : ", ") + offered[i];
    }
    return offered.empty() ? text : text + ")";
}

// Keys of an action: the platform's, and `key` everywhere, also where the platform's key scheme
// has none for it.
QList<QKeySequence> keysWith(QKeySequence::StandardKey standard, const QKeySequence& key) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    if (!keys.contains(key)) {
        keys.prepend(key);
    }
    return keys;
}

// Help ▸ About: what the program is, its version and licence, and how to cite a fit made with it.
QString aboutText() {
    return FitWindow::tr(
               "<b>Isoberg Fit %1</b><p>Fits an equation of state to measured pressure–volume "
               "data, isothermal or over temperature with a thermal model, and shows the fit as "
               "the data change.</p>"
               "<p>Free software under the GNU General Public License, version 3 or any later "
               "version (GPL-3.0-or-later); it comes with no warranty.</p>"
               "<p><b>To cite</b> a fit: Isoberg Fit %1, with the equation of state and thermal "
               "model named in the results and, where a gauge gave the pressures, the paper of "
               "its scale (each scale's citation is the tip of its name under Scale, and "
               "<tt>isoberg-pressure --list</tt> lists them all).</p>")
        .arg(QStringLiteral(ISOBERG_FIT_GUI_VERSION));
}

// Help ▸ Data Files: the format a data file is read in, as isoberg-fit reads it.
QString dataFilesText() {
    return FitWindow::tr(
        "<p>A data file is a table of text: a header row naming the columns, then one row a "
        "point; fields split at commas (or semicolons, with decimal commas), else at blanks.</p>"
        "<p><b>Columns</b>, by name without regard to case: <tt>P</tt>, <tt>sigP</tt>, "
        "<tt>V</tt>, <tt>sigV</tt>, <tt>T</tt>, <tt>sigT</tt> and <tt>use</tt> (1 or 0); a "
        "gauge's reading instead of P: <tt>Vstd</tt>, <tt>aStd</tt>, <tt>lambda</tt> or "
        "<tt>nu</tt>, each with its sigma (<tt>sigVstd</tt>, ...). An empty or 0 sigma means "
        "an exact value. A unit may follow a name: <tt>P (GPa)</tt>, <tt>V (A^3)</tt>. A "
        "column of another name (<tt>a_Pt</tt>) goes into the gauge column by Edit ▸ Read "
        "Column as Gauge.</p>"
        "<p><b>Unit cells</b>: <tt>a</tt>, <tt>b</tt>, <tt>c</tt>, <tt>alpha</tt>, <tt>beta</tt> "
        "and <tt>gamma</tt> (Å and degrees), each with its sigma (<tt>siga</tt>, ..., "
        "<tt>sigGamma</tt>), shown beside V; View ▸ Cell Columns shows an empty one to type "
        "into. The crystal system comes from the columns and the angles, as isoberg-fit reads "
        "them; what it ties may be left empty, and a row without V takes its cell's volume. A "
        "cell it refuses is marked with the reason and its row left out. For data of cells the "
        "Model panel's Quantity fits an edge, or a spacing d(hkl) of the indices typed, as its "
        "cube (the axial equation of state: M0 = 3 K0, β0 = 1/M0), and View ▸ All Axes fits the "
        "volume and every free edge alike, in a table over their plot, as <tt>isoberg-fit "
        "--axes</tt> does.</p>"
        "<p>Files of other layouts (semicolons and decimal commas, other column names, other "
        "units) open through File ▸ Import Data, which asks what each column holds and "
        "remembers it for the next file of the same header.</p>"
        "<p><b>Comment lines</b> start with <tt>#</tt> and are kept with a project: the "
        "source and citation stay with the data. These are read: <tt># units: P, sigP in GPa; "
        "V, sigV in A^3</tt>, <tt># Z: 4</tt> (formula units per cell) and <tt># "
        "n_atoms_per_formula_unit: 2</tt>, which fill the Model panel.</p>"
        "<pre># source: Dewaele et al. (2000)\n# units: P in GPa; V in A^3\n# Z: 4\n"
        "P,sigP,V,sigV,T\n20.5,1.2,70.816,0.007,2015</pre>");
}

} // namespace

FitWindow::FitWindow(QWidget* parent) : QMainWindow(parent) {
    setAcceptDrops(true);
    setWindowIcon(QIcon(QStringLiteral(":/isoberg-fit-gui.svg")));

    fitTimer_ = new QTimer(this);
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(0);
    connect(fitTimer_, &QTimer::timeout, this, &FitWindow::refitNow);

    table_ = new DataTableView(model_);
    plots_ = new PlotPanel;
    // The page of every axis stands beside the plots for data of cells; with the plots alone
    // the tab bar hides.
    plotTabs_ = new QTabWidget;
    plotTabs_->setObjectName(QStringLiteral("plotTabs"));
    plotTabs_->setDocumentMode(true);
    plotTabs_->setTabBarAutoHide(true);
    plotTabs_->addTab(plots_, tr("Fit"));
    axesPage_ = new AxesPage(plotTabs_);
    axesPage_->hide();
    mainSplitter_ = new QSplitter(Qt::Horizontal);
    mainSplitter_->setObjectName(QStringLiteral("mainSplitter"));
    mainSplitter_->addWidget(table_);
    mainSplitter_->addWidget(plotTabs_);
    // The table keeps the width of its columns; the plots take what the window gains.
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);
    setCentralWidget(mainSplitter_);

    modelDock_ = new ModelDock(model_.undoStack(), this);
    resultsDock_ = new ResultsDock(this);
    addDockWidget(Qt::LeftDockWidgetArea, modelDock_);
    addDockWidget(Qt::LeftDockWidgetArea, resultsDock_);
    resizeDocks({modelDock_, resultsDock_}, {1, 1}, Qt::Vertical);
    buildActions();
    statusBar();

    connect(&model_, &DataTableModel::sheetChanged, this, &FitWindow::scheduleFit);
    connect(modelDock_, &ModelDock::choicesChanged, this, &FitWindow::scheduleFit);
    connect(&model_.undoStack(), &QUndoStack::cleanChanged, files_, &ProjectFiles::updateTitle);
    connect(&model_.undoStack(), &QUndoStack::indexChanged, files_, &ProjectFiles::updateTitle);
    connect(table_, &DataTableView::statusMessage, statusBar(), &QStatusBar::showMessage);
    connect(plots_, &PlotPanel::pointHovered, this, &FitWindow::showHoveredPoint);
    connect(plots_, &PlotPanel::pointClicked, this, &FitWindow::selectPoint);
    connect(plotTabs_, &QTabWidget::currentChanged, this, [this] {
        showAxesAction_->setChecked(plotTabs_->currentWidget() == axesPage_);
        showAxesPage();
        enableExports();
    });

    restoreSettings();
    files_->updateTitle();
    refitNow();
}

FitWindow::~FitWindow() = default;

QTableView& FitWindow::tableView() {
    return *table_;
}

FitChoices FitWindow::choices() const {
    return modelDock_->choices();
}

QString FitWindow::currentPath() const {
    return files_->path();
}

bool FitWindow::openPath(const QString& path) {
    return files_->openPath(path);
}

bool FitWindow::saveProjectTo(const QString& path) {
    return files_->saveProjectTo(path);
}

// ---- menus and tools ---------------------------------------------------------------------

void FitWindow::buildActions() {
    useDesktopIconTheme();
    const auto icon = [this](const char* name, QStyle::StandardPixmap pixmap) {
        QIcon themed = QIcon::fromTheme(QLatin1String(name));
        return themed.isNull() ? style()->standardIcon(pixmap) : themed;
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* newAction =
        file->addAction(icon("document-new", QStyle::SP_FileIcon), tr("&New Project"));
    newAction->setShortcut(QKeySequence::New);
    QAction* open =
        file->addAction(icon("document-open", QStyle::SP_DialogOpenButton), tr("&Open…"));
    open->setShortcut(QKeySequence::Open);
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    files_ = new ProjectFiles(*this, model_, *table_, *modelDock_, *recent);
    QAction* importAction =
        file->addAction(tr("&Import Data…"), files_, &ProjectFiles::importDialog);
    importAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(newAction, &QAction::triggered, files_, &ProjectFiles::newProject);
    connect(open, &QAction::triggered, files_, &ProjectFiles::openDialog);
    file->addSeparator();
    QAction* saveAction = file->addAction(icon("document-save", QStyle::SP_DialogSaveButton),
                                          tr("&Save Project"), files_, [this] { files_->save(); });
    saveAction->setShortcut(QKeySequence::Save);
    QAction* saveAsAction =
        file->addAction(tr("Save Project &As…"), files_, [this] { files_->saveAs(); });
    saveAsAction->setShortcuts(
        keysWith(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    file->addSeparator();
    QAction* exportResultsAction = file->addAction(tr("&Export Results…"), this, [this] {
        if (overTemperature_) {
            files_->exportResults(pvtFit_, data_);
        } else {
            files_->exportResults(fit_, data_);
        }
    });
    exportResultsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QMenu* exportPlots = file->addMenu(tr("Export &Plot"));
    const std::vector<QCustomPlot*> plots = plots_->plots();
    const std::array<QString, 3> plotNames{tr("&P–V and Residuals…"), tr("&F–f…"),
                                           tr("&K0–K′0 Ellipses…")};
    for (std::size_t i = 0; i < plots.size(); ++i) {
        QCustomPlot* plot = plots[i];
        exportPlotActions_.push_back(exportPlots->addAction(
            plotNames[i], this, [this, plot] { files_->exportPlot(*plot); }));
    }
    exportAxesAction_ = exportPlots->addAction(tr("&All Axes…"), this,
                                               [this] { files_->exportPlot(axesPage_->plot()); });
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcuts(keysWith(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* undo = model_.undoStack().createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setIcon(icon("edit-undo", QStyle::SP_ArrowBack));
    QAction* redo = model_.undoStack().createRedoAction(this, tr("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setIcon(icon("edit-redo", QStyle::SP_ArrowForward));
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QAction* copy = edit->addAction(tr("&Copy"), table_, &DataTableView::copySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction* paste = edit->addAction(tr("&Paste"), table_, &DataTableView::pasteClipboard);
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table_->addAction(copy);
    table_->addAction(paste);
    edit->addSeparator();
    QAction* addRowAction = edit->addAction(tr("&Add Row"), table_, &DataTableView::addRow);
    addRowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    addRowAction->setIcon(icon("list-add", QStyle::SP_FileDialogNewFolder));
    QAction* deleteRowsAction =
        edit->addAction(tr("&Delete Rows"), table_, &DataTableView::deleteRows);
    deleteRowsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    deleteRowsAction->setIcon(icon("list-remove", QStyle::SP_TrashIcon));
    table_->addAction(addRowAction);
    table_->addAction(deleteRowsAction);
    edit->addSeparator();
    edit->addAction(tr("Read Column as &Gauge…"), files_, &ProjectFiles::readColumnAsGauge);
    edit->addSeparator();
    QAction* copyResultsAction =
        edit->addAction(tr("Copy &Results"), this, &FitWindow::copyResults);
    copyResultsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* reset = view->addAction(icon("zoom-fit-best", QStyle::SP_BrowserReload),
                                     tr("&Reset Zoom"), this, [this] {
                                         plots_->resetZoom();
                                         showFit();
                                     });
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    QAction* showTable = view->addAction(tr("Data &Table"));
    showTable->setObjectName(QStringLiteral("showTableAction"));
    showTable->setCheckable(true);
    showTable->setChecked(true);
    showTable->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    connect(showTable, &QAction::toggled, table_, &QWidget::setVisible);
    QAction* showParameters = view->addAction(tr("&Parameters on the P–V Plot"));
    showParameters->setCheckable(true);
    connect(showParameters, &QAction::toggled, this, [this](bool shown) {
        plots_->showParameters(shown);
        showFit();
    });
    QAction* showBands = view->addAction(tr("95% Confidence &Bands"));
    showBands->setObjectName(QStringLiteral("showBandsAction"));
    showBands->setCheckable(true);
    connect(showBands, &QAction::toggled, this, [this](bool shown) {
        plots_->showBands(shown);
        showFit();
    });
    showAxesAction_ = view->addAction(tr("All &Axes"));
    showAxesAction_->setObjectName(QStringLiteral("showAxesAction"));
    showAxesAction_->setCheckable(true);
    showAxesAction_->setEnabled(false);
    showAxesAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    showAxesAction_->setToolTip(tr("The page of every axis of the cells, fitted alike"));
    connect(showAxesAction_, &QAction::triggered, this, [this](bool shown) {
        plotTabs_->setCurrentWidget(shown ? static_cast<QWidget*>(axesPage_) : plots_);
    });
    QMenu* cellColumns = view->addMenu(tr("&Cell Columns"));
    for (QAction* action : table_->cellColumnActions()) {
        cellColumns->addAction(action);
    }
    view->addSeparator();
    view->addAction(modelDock_->toggleViewAction());
    view->addAction(resultsDock_->toggleViewAction());

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&Data Files"), this, [this] {
        QMessageBox box(QMessageBox::NoIcon, tr("Data Files"), dataFilesText(), QMessageBox::Close,
                        this);
        box.setObjectName(QStringLiteral("dataFilesBox"));
        box.setTextFormat(Qt::RichText);
        box.exec();
    });
    help->addAction(tr("&About Isoberg Fit"), this, [this] {
        QMessageBox box(QMessageBox::NoIcon, tr("About Isoberg Fit"), aboutText(),
                        QMessageBox::Close, this);
        box.setObjectName(QStringLiteral("aboutBox"));
        box.setIconPixmap(windowIcon().pixmap(64, 64));
        box.setTextFormat(Qt::RichText);
        box.exec();
    });

    QToolBar* tools = addToolBar(tr("Main"));
    tools->setObjectName(QStringLiteral("mainToolBar"));
    tools->addAction(open);
    tools->addAction(saveAction);
    tools->addSeparator();
    tools->addAction(undo);
    tools->addAction(redo);
    tools->addSeparator();
    tools->addAction(addRowAction);
    tools->addAction(deleteRowsAction);
    tools->addSeparator();
    tools->addAction(reset);

    std::vector<QCustomPlot*> everyPlot = plots;
    everyPlot.push_back(&axesPage_->plot());
    for (QCustomPlot* plot : everyPlot) {
        auto* exportAction = new QAction(tr("Export Plot…"), plot);
        connect(exportAction, &QAction::triggered, this,
                [this, plot] { files_->exportPlot(*plot); });
        plot->addAction(exportAction);
        plot->addAction(reset);
        plot->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
}

void FitWindow::restoreSettings() {
    QSettings stored = settings();
    // The first size is a laptop's screen, within the screen there is; a stored size from a
    // larger screen is brought within this one.
    const QRect available = screen()->availableGeometry();
    const int frame = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize room(available.width(), std::max(available.height() - frame, 1));
    if (!restoreGeometry(stored.value(QStringLiteral("geometry")).toByteArray())) {
        resize(QSize(1280, 800).boundedTo(room));
    } else if (size() != size().boundedTo(room)) {
        resize(size().boundedTo(room));
    }
    restoreState(stored.value(QStringLiteral("windowState")).toByteArray());
    std::vector<QSplitter*> splitters = plots_->splitters();
    splitters.push_back(mainSplitter_);
    for (QSplitter* splitter : splitters) {
        splitter->restoreState(stored.value(splitter->objectName()).toByteArray());
    }
    splittersRestored_ = stored.contains(mainSplitter_->objectName());
}

void FitWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (splittersRestored_) {
        return;
    }
    // At the first start the table is as wide as its columns, and the plots take the rest but
    // never less than half: a table wider than that scrolls.
    // Split once the docks have taken their widths, at the next turn of the event loop.
    splittersRestored_ = true;
    QTimer::singleShot(0, this, [this] {
        const int total = mainSplitter_->width();
        const int tableWidth = std::min(table_->fullWidth(), total / 2);
        mainSplitter_->setSizes({tableWidth, total - tableWidth});
    });
}

// ---- the fit -----------------------------------------------------------------------------

void FitWindow::scheduleFit() {
    fitTimer_->start();
}

void FitWindow::refitNow() {
    fitTimer_->stop();
    table_->commitOpenEditor();
    const FitChoices current = choices();
    overTemperature_ = current.thermal.has_value();
    SheetOptions sheetOptions;
    sheetOptions.overTemperature = overTemperature_;
    sheetOptions.gaugeKind = current.gauge;
    sheetOptions.cells = model_.cellSource();
    std::string scaleProblem;
    if (current.gauge && current.scale.empty()) {
        scaleProblem = scaleQuestion(*current.gauge, modelDock_->suggestedScales());
    } else if (current.gauge) {
        Result<PressureGauge> gauge = findPressureGauge(current.scale);
        if (gauge) {
            sheetOptions.gauge = *gauge;
        } else {
            scaleProblem = gauge.problem().message() + ": choose a scale in the Model panel";
        }
    }
    SheetPoints sheet = sheetPoints(model_.rows(), model_.readings(), files_->pressureUnit(),
                                    files_->volumeUnit(), sheetOptions);
    showGaugeMarks(sheet, sheetOptions);
    modelDock_->setDataTemperatures(sheet.data.points.size(), temperatureCount(sheet.data, false));
    std::vector<std::string> edges;
    for (const AxialQuantity& edge : freeEdgesOf(sheet.data)) {
        edges.push_back(edge.name);
    }
    modelDock_->setDataCells(sheet.data.cells.has_value(), edges);
    data_ = std::move(sheet.data);
    pointRows_ = std::move(sheet.rows);
    temperature_ = sheet.temperature;
    sheetProblem_ = scaleProblem.empty() ? sheet.problem : scaleProblem;
    axesProblem_ = sheetProblem_;
    takeAxis(current.axis);
    offerAxesPage();
    fitChosen(current);
}

// The fit of the kind the choices ask for; a fit that cannot be made says why as the
// isothermal fit's message, for the plots of the points alone (fit_ never stands for a
// converged fit over temperature).
void FitWindow::fitChosen(const FitChoices& chosen) {
    const FitKind kind = fitKindOf(chosen);
    fit_ = FitResult{};
    pvtFit_ = PvtFitResult{};
    choicesRemedy_.clear();
    ChoicesProblem problem;
    std::optional<FitSettings> settings = fitSettingsOf(chosen, problem);
    std::string why;
    if (!settings) {
        why = problem.message;
        choicesRemedy_ = problem.remedy;
    } else if (!sheetProblem_.empty()) {
        why = sheetProblem_;
    } else if (data_.points.empty()) {
        why = noPointsText;
    } else if (kind == FitKind::OverTemperature && temperatureCount(data_, true) < 2) {
        // Advice about the thermal parameters would be beside the point.
        why = "the used points are at one temperature, and a fit over temperature needs points "
              "at several";
        choicesRemedy_ = "Choose Thermal: none in the Model panel to fit them as one isotherm.";
    } else {
        settings->temperature = temperature_;
        FitOutcome outcome = fitMeasuredPoints(kind, *settings, data_);
        if (auto* isotherm = std::get_if<FitResult>(&outcome.result)) {
            fit_ = std::move(*isotherm);
        } else {
            pvtFit_ = std::move(std::get<PvtFitResult>(outcome.result));
        }
    }
    if (!why.empty()) {
        fit_.message = why;
        pvtFit_.message = why;
    } else if (kind == FitKind::OverTemperature && !pvtFit_.converged()) {
        fit_.status = pvtFit_.status;
        fit_.message = pvtFit_.message;
    }

    std::vector<std::optional<PointResidual>> residuals(model_.rows().size());
    // A point left out of an isothermal fit shows its residual too.
    const auto take = [&](const auto& points, bool usedOnly) {
        for (const auto& point : points) {
            if (point.index < pointRows_.size() && (point.used || !usedOnly) &&
                std::isfinite(point.Pcalc)) {
                residuals[static_cast<std::size_t>(pointRows_[point.index])] =
                    PointResidual{point.Pcalc, point.dP, point.weightedResidual};
            }
        }
    };
    take(fit_.points, false);
    take(pvtFit_.points, true);
    model_.setResiduals(std::move(residuals));
    showFit();
}

void FitWindow::takeAxis(const std::string& axis) {
    // The axes are fitted of rows with cells: an unticked row without one is not drawn.
    volumeData_ = {};
    std::vector<int> rows;
    if (data_.cells) {
        volumeData_ = data_;
        volumeData_.points.clear();
        for (std::size_t p = 0; p < data_.points.size(); ++p) {
            if (data_.points[p].cell || data_.points[p].use) {
                volumeData_.points.push_back(data_.points[p]);
                rows.push_back(pointRows_[p]);
            }
        }
    }
    if (axis.empty()) {
        return;
    }
    // The sheet's own problem comes first.
    const auto problem = [this](std::string text) {
        if (sheetProblem_.empty()) {
            sheetProblem_ = std::move(text);
        }
    };
    const Result<AxialQuantity> quantity = axialQuantityNamed(axis);
    if (!quantity) {
        problem(quantity.problem().text);
        return;
    }
    const Result<PvData> axial = axialDataOf(volumeData_, *quantity);
    if (!axial) {
        problem(axial.problem().text +
                (data_.cells ? ": type its cell in the table, untick it, or choose Quantity: V in "
                               "the Model panel"
                             : ": open or type data with cells, or choose Quantity: V in the "
                               "Model panel"));
        return;
    }
    data_ = *axial;
    pointRows_ = std::move(rows);
}

void FitWindow::offerAxesPage() {
    const bool offered = volumeData_.cells.has_value();
    const int at = plotTabs_->indexOf(axesPage_);
    if (offered && at < 0) {
        plotTabs_->addTab(axesPage_, tr("All Axes"));
    } else if (!offered && at >= 0) {
        plotTabs_->removeTab(at);
        axesPage_->hide();
    }
    showAxesAction_->setEnabled(offered);
    showAxesAction_->setChecked(plotTabs_->currentWidget() == axesPage_);
}

void FitWindow::showAxesPage() {
    axesFit_ = AxesFit{};
    if (plotTabs_->currentWidget() != axesPage_) {
        return;
    }
    const FitChoices current = choices();
    std::optional<FitSettings> settings;
    QString why;
    if (!axesProblem_.empty()) {
        why = windowText(axesProblem_);
    } else if (volumeData_.points.empty()) {
        why = windowText(noPointsText);
    } else if (ChoicesProblem problem; !(settings = fitSettingsOf(current, problem))) {
        why = windowText(problem.message) + QStringLiteral(". ") + qtext(problem.remedy);
    } else if (overTemperature_ && temperatureCount(volumeData_, true) < 2) {
        why = tr("The used points are at one temperature: choose Thermal: none in the Model "
                 "panel to fit the axes as isotherms.");
    } else {
        settings->temperature = temperature_;
        axesFit_ = fitEveryAxis(fitKindOf(current), *settings, volumeData_);
    }
    if (why.isEmpty() && !axesFit_.problem.empty()) {
        why = windowText(axesFit_.problem);
    }
    if (!why.isEmpty()) {
        axesPage_->showNoFit(tr("<b>No fit of the axes.</b> ") + why.toHtmlEscaped());
        return;
    }
    // Each fit's warnings after its name, which keeps its case ("c: K′0 = ...").
    QStringList warnings;
    for (std::size_t i = 0; i < axesFit_.rows.size(); ++i) {
        for (const std::string& warning : axesFit_.warningsOf(i)) {
            warnings << (qtext(axesFit_.nameOf(i)) + QStringLiteral(": ") + windowText(warning))
                            .toHtmlEscaped();
        }
    }
    QString failure;
    if (axesFit_.failed) {
        const std::size_t failed = *axesFit_.failed;
        failure = tr("<b>The fit of %1 failed:</b> %2")
                      .arg(qtext(axesFit_.nameOf(failed)),
                           windowText(axesFit_.messageOf(failed)).toHtmlEscaped());
    }
    axesPage_->showAxes(axesFit_, volumeData_, warnings, failure);
}

std::optional<AxialModuli> FitWindow::axialModuli() const {
    if (data_.axis.empty()) {
        return std::nullopt;
    }
    if (overTemperature_) {
        return pvtFit_.converged() ? std::optional(axialModuliOfFit(pvtFit_, data_)) : std::nullopt;
    }
    return fit_.converged() ? std::optional(axialModuliOfFit(fit_, data_)) : std::nullopt;
}

void FitWindow::showGaugeMarks(const SheetPoints& sheet, const SheetOptions& options) {
    std::vector<DataTableModel::GaugeMark> marks(options.gauge ? model_.rows().size() : 0);
    const QString scale = options.gauge ? QString::fromStdString(options.gauge->name()) : QString();
    for (std::size_t p = 0; p < sheet.rows.size() && p < sheet.gaugePressures.size(); ++p) {
        const auto& pressure = sheet.gaugePressures[p];
        if (!pressure || !options.gauge) {
            continue;
        }
        DataTableModel::GaugeMark& mark = marks[static_cast<std::size_t>(sheet.rows[p])];
        mark.P = pressure->P;
        mark.sigP = pressure->sigma;
        mark.made =
            tr("P = %1 GPa from %2").arg(qtext(esdNotation(pressure->P, pressure->sigma)), scale);
        if (pressure->outsideTemperatures && options.gauge->volumeScale != nullptr) {
            const PressureScale& published = *options.gauge->volumeScale;
            mark.outside =
                tr("T = %1 K lies outside %2–%3 K, the temperatures %4 was fitted over: this "
                   "row's pressure is an extrapolation of the scale")
                    .arg(qtext(shortestText(sheet.data.points[p].T)),
                         qtext(shortestText(published.lowestTemperature)),
                         qtext(shortestText(published.highestTemperature)), scale);
        }
    }
    table_->showGaugePressures(options.gauge.has_value());
    model_.setGaugeMarks(std::move(marks), scale);
}

int FitWindow::rowOfPoint(std::size_t pointIndex) const {
    return pointIndex < pointRows_.size() ? pointRows_[pointIndex] : -1;
}

QString FitWindow::noFitText() const {
    const auto& readings = model_.readings();
    const bool anyUsed = std::any_of(data_.points.begin(), data_.points.end(),
                                     [](const PvPoint& point) { return point.use; });
    std::vector<int> badRows;
    for (int r = 0; r < static_cast<int>(readings.size()); ++r) {
        if (readings[static_cast<std::size_t>(r)].status == RowReading::Status::Bad &&
            model_.rows()[static_cast<std::size_t>(r)].use) {
            badRows.push_back(r);
        }
    }
    if (!anyUsed && badRows.empty()) {
        return data_.points.empty()
                   ? tr("<b>No data.</b> Open a data file (File ▸ Open, or drop it here), or type "
                        "or paste points into the table.")
                   : tr("<b>No fit.</b> Every point is left out: tick the points to use in the "
                        "table's first column.");
    }
    if (!anyUsed) {
        // The table holds rows, but none reads as a point: say why, from the rows' own marks.
        QString text =
            tr("<b>No fit.</b> No row can be used (%n row(s) marked in the table):", nullptr,
               static_cast<int>(badRows.size()));
        constexpr std::size_t shown = 3;
        text += QStringLiteral("<ul>");
        for (std::size_t i = 0; i < badRows.size() && i < shown; ++i) {
            const int r = badRows[i];
            text += QStringLiteral("<li>") +
                    tr("row %1: %2")
                        .arg(r + 1)
                        .arg(qtext(readings[static_cast<std::size_t>(r)].reason).toHtmlEscaped()) +
                    QStringLiteral("</li>");
        }
        text += QStringLiteral("</ul>");
        if (badRows.size() > shown) {
            text += tr("and %n more.", nullptr, static_cast<int>(badRows.size() - shown));
        }
        return text;
    }
    const std::string& message = overTemperature_ ? pvtFit_.message : fit_.message;
    const FitRemedy remedy = overTemperature_ ? pvtFit_.remedy : fit_.remedy;
    const Parameter unresolved =
        (overTemperature_ ? pvtFit_.unresolvedParameter : fit_.unresolvedParameter)
            .value_or(Parameter::Kpp0);
    QString text = tr("<b>No fit.</b> ") + windowText(message).toHtmlEscaped();
    // What to do about it in this window.
    if (!choicesRemedy_.empty()) {
        text += QStringLiteral("<p>") + qtext(choicesRemedy_).toHtmlEscaped();
    } else if (!sheetProblem_.empty()) {
        // The reason says what to do already.
    } else {
        // The fit library names the problem; the remedy is this window's.
        switch (remedy) {
        case FitRemedy::HoldParameter:
            text += tr("<p>The data do not resolve %1: untick Refine for %1 in the Model panel to "
                       "hold it at a value, or add points.")
                        .arg(qtext(parameterSymbol(unresolved)));
            break;
        case FitRemedy::OtherStart:
            text += tr("<p>Type start values for the refined parameters in the Model panel, or "
                       "look for a wrong point in the table.");
            break;
        case FitRemedy::SigmasOrUnweighted:
            text += tr("<p>Give the point σP or σV in the table, untick it, or choose Weights: "
                       "none in the Model panel.");
            break;
        case FitRemedy::CheckData:
            text += tr("<p>Look at the table: the volumes should fall as the pressures rise.");
            break;
        case FitRemedy::None:
            break;
        }
    }
    return text;
}

void FitWindow::showFit() {
    showAxesPage();
    resultsDock_->setAxis(axialModuli(), plotLabelsOf(data_));
    resultsDock_->setPressureSource(data_.pressureScale.empty()
                                        ? QString()
                                        : tr("Pressures of %1 of %2 points from the gauge with %3.")
                                              .arg(data_.gaugePressures)
                                              .arg(data_.points.size())
                                              .arg(qtext(data_.pressureScale)));
    if (overTemperature_ && pvtFit_.converged()) {
        QStringList warnings;
        for (const std::string& warning : pvtFit_.warnings) {
            warnings << windowText(warning);
        }
        resultsDock_->showPvtFit(pvtFit_, warnings);
        plots_->drawPvt(pvtFit_, data_);
        enableExports();
        return;
    }
    if (fit_.converged()) {
        QStringList warnings;
        for (const std::string& warning : fit_.warnings) {
            warnings << windowText(warning);
        }
        resultsDock_->showFit(fit_, warnings);
        plots_->draw(fit_, data_, QString());
        enableExports();
        return;
    }
    resultsDock_->showNoFit(noFitText());
    plots_->draw(fit_, data_, qtext(fit_.message));
    enableExports();
}

void FitWindow::enableExports() {
    // Only the plots the fit has are offered: no empty F-f page for a fit over temperature.
    const std::vector<bool> drawn = plots_->plotsDrawn();
    for (std::size_t i = 0; i < exportPlotActions_.size() && i < drawn.size(); ++i) {
        exportPlotActions_[i]->setEnabled(drawn[i]);
    }
    exportAxesAction_->setEnabled(axesFit_.converged() && !axesFit_.rows.empty());
}

void FitWindow::copyResults() {
    if (overTemperature_ ? !pvtFit_.converged() : !fit_.converged()) {
        statusBar()->showMessage(tr("No fit to copy: %1").arg(windowText(fit_.message)), 6000);
        return;
    }
    const PlotLabels labels = plotLabelsOf(data_);
    QApplication::clipboard()->setText(
        overTemperature_ ? ResultsDock::resultsText(pvtFit_, labels, axialModuli())
                         : ResultsDock::resultsText(fit_, labels, axialModuli()));
    statusBar()->showMessage(tr("Results copied"), 3000);
}

// ---- plots and the table ------------------------------------------------------------------

void FitWindow::showHoveredPoint(std::optional<std::size_t> point, QPoint globalPosition) {
    const int row = point ? rowOfPoint(*point) : -1;
    if (row < 0) {
        QToolTip::hideText();
        return;
    }
    const DataRow& hovered = model_.rows()[static_cast<std::size_t>(row)];
    const auto cell = [&hovered](Column column) {
        return QString::fromStdString(hovered.cells[static_cast<std::size_t>(column)]);
    };
    // A pressure the gauge made is the one the fit took, whatever P the row has typed.
    QString pressure = cell(Column::P);
    if (!data_.pressureScale.empty() && model_.reading(row).gauge) {
        pressure =
            tr("%1 GPa (from %2)")
                .arg(qtext(shortestText(data_.points[*point].P)), qtext(data_.pressureScale));
    }
    // The quantity fitted, as the fit took it: the typed V, or the cell's volume or cube.
    const QString quantity =
        data_.axis.empty() && !cell(Column::V).isEmpty()
            ? tr("V = %1").arg(cell(Column::V))
            : tr("%1 = %2").arg(data_.axis.empty() ? tr("V")
                                                   : qtext(data_.axis) + QStringLiteral("³"),
                                qtext(shortestText(data_.points[*point].V)));
    const QString text = tr("row %1: P = %2, %3%4")
                             .arg(row + 1)
                             .arg(pressure, quantity, hovered.use ? QString() : tr(" (left out)"));
    QToolTip::showText(globalPosition, text, plots_);
    statusBar()->showMessage(text, 4000);
}

void FitWindow::selectPoint(std::size_t point) {
    const int row = rowOfPoint(point);
    if (row >= 0) {
        table_->selectRow(row);
        table_->scrollTo(model_.index(row, DataTableModel::firstDataColumn));
    }
}

// ---- the window's events -------------------------------------------------------------------

void FitWindow::closeEvent(QCloseEvent* event) {
    if (!files_->maybeSave()) {
        event->ignore();
        return;
    }
    QSettings stored = settings();
    stored.setValue(QStringLiteral("geometry"), saveGeometry());
    stored.setValue(QStringLiteral("windowState"), saveState());
    std::vector<QSplitter*> splitters = plots_->splitters();
    splitters.push_back(mainSplitter_);
    for (QSplitter* splitter : splitters) {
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
        if (files_->maybeSave()) {
            files_->openPath(path);
        }
    });
}

} // namespace isoberg::fitgui
